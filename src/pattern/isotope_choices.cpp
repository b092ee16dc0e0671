/*
 * Turns a formula into per-element isotope data and lists, for one element, the ways its atoms
 * split among its isotopes, with their multinomial probabilities. formula_elements merges the
 * terms into ElementAtoms through describe, which renormalises abundances and picks exact masses.
 * mode_log_p finds the most probable split. marginal walks every split above a log-probability
 * floor with Walk and returns them most probable first. A Marginal keeps one row of isotope counts
 * per configuration, parallel to log_p, mass and nominal.
 */
#include "pattern/isotope_choices.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include "masstools/isotope_masses.h"

namespace masstools::detail {

namespace {

// The built-in element behind a label's name "[13C]".
int label_element(std::string_view name)
{
    // Skips the opening character and the mass-number digits; the last character is dropped as
    // well, so "[13C]" leaves "C".
    std::size_t begin = 1;
    while (begin < name.size() && name[begin] >= '0' && name[begin] <= '9')
        ++begin;
    return builtin_atomic_number(name.substr(begin, name.size() - begin - 1));
}

ElementAtoms describe(ElementRef ref, const ElementTable& table)
{
    ElementAtoms atoms;
    atoms.ref = ref;
    const Element element = table.element_by_ref(ref);
    // Refs from 1 up to below EXTRA_REF_BASE are atomic numbers, negative refs are labels named
    // after a built-in element, and all others get z 0.
    int z = ref > 0 && ref < EXTRA_REF_BASE ? ref : 0;
    if (ref < 0)
        z = label_element(element.symbol);
    atoms.symbol = ref < 0 && z > 0 ? std::string(builtin_symbol(z)) : std::string(element.symbol);
    const std::span<const IsotopeMass> exact = builtin_isotope_masses(z);
    // Renormalised over the positive abundances only, so the kept probabilities sum to 1 even if
    // the table's do not.
    double total = 0.0;
    for (const Isotope& isotope : element.isotopes)
        total += isotope.abundance > 0.0f ? static_cast<double>(isotope.abundance) : 0.0;
    for (std::size_t i = 0; i < element.isotopes.size(); ++i) {
        const Isotope& isotope = element.isotopes[i];
        // Zero, negative or NaN abundances get no entry, so these vectors can be shorter than
        // element.isotopes.
        if (!(isotope.abundance > 0.0f))
            continue;
        double mass = isotope.mass;  // extra elements: the nominal mass is all there is
        // Built-in elements take the exact mass at the same position as the table's isotope;
        // labels take the one whose nominal mass matches.
        if (ref > 0 && i < exact.size())
            mass = exact[i].mass;
        else if (ref < 0)
            for (const IsotopeMass& m : exact)
                if (m.nominal == isotope.mass)
                    mass = m.mass;
        atoms.mass.push_back(mass);
        atoms.mass_number.push_back(isotope.mass);
        atoms.log_p.push_back(std::log(static_cast<double>(isotope.abundance) / total));
    }
    // The most abundant kept isotope; on ties the first.
    for (std::size_t i = 1; i < atoms.log_p.size(); ++i)
        if (atoms.log_p[i] > atoms.log_p[static_cast<std::size_t>(atoms.principal)])
            atoms.principal = static_cast<int>(i);
    return atoms;
}

// ln n!, from a table for the counts that most formulas have: the same values as lgamma
// gives, without its cost on every step of the walk.
constexpr std::size_t TABLED_FACTORIALS = 4096;

// Expects a non-negative whole n; the table is built once, on the first call.
double log_factorial(double n)
{
    static const std::vector<double> table = [] {
        std::vector<double> t(TABLED_FACTORIALS);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = std::lgamma(static_cast<double>(i) + 1.0);
        return t;
    }();
    return n < static_cast<double>(TABLED_FACTORIALS) ? table[static_cast<std::size_t>(n)] : std::lgamma(n + 1.0);
}

// log of the sum of exp(log_p[from..]): what the isotopes not yet chosen share.
std::vector<double> tail_logs(const std::vector<double>& log_p)
{
    // With probabilities 0.9 and 0.1, tails is log 1, log 0.1 and -INFINITY for the empty rest.
    std::vector<double> tails(log_p.size() + 1, -INFINITY);
    double sum = 0.0;
    for (std::size_t i = log_p.size(); i-- > 0;) {
        sum += std::exp(log_p[i]);
        tails[i] = std::log(sum);
    }
    return tails;
}

// Depth first over isotopes: current holds the counts chosen so far, and once limit configurations
// are out, overflow stops every loop.
struct Walk {
    const ElementAtoms& element;
    std::vector<double> tails;
    double floor_log_p;
    double log_n_factorial;
    std::size_t limit;
    std::vector<std::int32_t> current;
    Marginal& out;
    bool overflow = false;

    void emit(double log_p)
    {
        if (out.log_p.size() >= limit) {
            overflow = true;
            return;
        }
        double mass = 0.0;
        std::int64_t nominal = 0;
        for (std::size_t i = 0; i < current.size(); ++i) {
            mass += current[i] * element.mass[i];
            nominal += std::int64_t{current[i]} * element.mass_number[i];
        }
        out.counts.insert(out.counts.end(), current.begin(), current.end());
        out.log_p.push_back(log_p);
        out.mass.push_back(mass);
        out.nominal.push_back(nominal);
    }

    // The choices of isotope j onwards for the m atoms left; partial: the log-probability
    // terms of the isotopes before j.
    void choose(std::size_t j, std::int64_t m, double partial)
    {
        const std::size_t last = element.log_p.size() - 1;
        const double lq = element.log_p[j];
        if (j == last) {
            current[j] = static_cast<std::int32_t>(m);
            // The last isotope takes all m atoms left; the total is ln n! plus, per isotope, c ln
            // p minus ln c!.
            const double lp = log_n_factorial + partial + m * lq - log_factorial(static_cast<double>(m));
            if (lp >= floor_log_p)
                emit(lp);
            return;
        }
        // The probability summed over every choice of the later isotopes: an upper bound of
        // each of them, unimodal in c, so the walk goes out from its mode both ways.
        const double lt = tails[j + 1];
        // By the multinomial theorem the later isotopes act together as one with probability
        // exp(lt), so this is the exact log of the summed probability of every completion.
        auto bound = [&](std::int64_t c) {
            return log_n_factorial + partial + c * lq - log_factorial(static_cast<double>(c)) + (m - c) * lt -
                   log_factorial(static_cast<double>(m - c));
        };
        const double share = std::exp(lq) / (std::exp(lq) + std::exp(lt));
        // The binomial mode, floor((m+1)·share): with m 10 and share 0.9, 9.9 floors to 9.
        const std::int64_t mode = std::clamp<std::int64_t>(static_cast<std::int64_t>((m + 1) * share), 0, m);
        for (std::int64_t c = mode; c <= m && !overflow; ++c) {
            if (bound(c) < floor_log_p)
                break;
            current[j] = static_cast<std::int32_t>(c);
            choose(j + 1, m - c, partial + c * lq - log_factorial(static_cast<double>(c)));
        }
        // Counts below the mode; each side stops at its first count whose bound falls under the
        // floor.
        for (std::int64_t c = mode - 1; c >= 0 && !overflow; --c) {
            if (bound(c) < floor_log_p)
                break;
            current[j] = static_cast<std::int32_t>(c);
            choose(j + 1, m - c, partial + c * lq - log_factorial(static_cast<double>(c)));
        }
    }
};

}  // namespace

// Skips terms whose count is not positive and merges repeated refs in order of first appearance.
// The total is checked after each term, and Walk keeps counts in 32 bits.
FineError formula_elements(const Formula& formula, const ElementTable& table, std::vector<ElementAtoms>& elements)
{
    elements.clear();
    for (const FormulaTerm& term : formula.terms) {
        if (term.count <= 0)
            continue;
        auto same = std::find_if(elements.begin(), elements.end(),
                                 [&](const ElementAtoms& e) { return e.ref == term.element; });
        if (same == elements.end()) {
            elements.push_back(describe(term.element, table));
            same = elements.end() - 1;
        }
        same->atoms += term.count;
        if (same->atoms > INT32_MAX)
            return FineError::too_large;
    }
    return elements.empty() ? FineError::empty_formula : FineError::none;
}

double mode_log_p(const ElementAtoms& element)
{
    const std::size_t k = element.log_p.size();
    const std::int64_t n = element.atoms;
    // From the expected counts, single atoms move to where they raise the probability; the
    // multinomial is log-concave under such moves, so where none helps is the mode.
    std::vector<std::int64_t> c(k);
    std::int64_t placed = 0;
    for (std::size_t i = 0; i < k; ++i) {
        // The expected counts, floored, with the rest given to the principal isotope: one atom at
        // 0.989 and 0.011 floors to 0 and 0, so the principal gets it.
        c[i] = static_cast<std::int64_t>(std::floor(static_cast<double>(n) * std::exp(element.log_p[i])));
        placed += c[i];
    }
    c[static_cast<std::size_t>(element.principal)] += n - placed;
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t a = 0; a < k; ++a)
            for (std::size_t b = 0; b < k; ++b) {
                if (a == b || c[a] == 0)
                    continue;
                // Log of c_a·p_b / ((c_b+1)·p_a), the probability ratio after moving one atom from
                // a to b; the 1e-12 margin keeps equal-probability moves from cycling.
                const double gain = std::log(static_cast<double>(c[a])) - std::log(static_cast<double>(c[b] + 1)) +
                                    element.log_p[b] - element.log_p[a];
                if (gain > 1e-12) {
                    --c[a];
                    ++c[b];
                    moved = true;
                }
            }
    }
    double lp = log_factorial(static_cast<double>(n));
    for (std::size_t i = 0; i < k; ++i)
        lp += c[i] * element.log_p[i] - log_factorial(static_cast<double>(c[i]));
    return lp;
}

// False only on overflow, and then out holds the unsorted configurations found before the limit.
bool marginal(const ElementAtoms& element, double floor_log_p, std::size_t limit, Marginal& out)
{
    out = Marginal{};
    out.isotopes = element.log_p.size();
    out.mode_log_p = mode_log_p(element);
    Walk walk{element, tail_logs(element.log_p), floor_log_p, log_factorial(static_cast<double>(element.atoms)),
              limit, std::vector<std::int32_t>(element.log_p.size()), out};
    walk.choose(0, element.atoms, 0.0);
    if (walk.overflow)
        return false;
    // Most probable first, so that a product with other elements can stop at the first
    // configuration too weak to matter.
    const std::size_t n = out.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Stable, so configurations of equal log-probability keep the walk's order; each row of counts
    // moves with its configuration.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return out.log_p[a] > out.log_p[b]; });
    Marginal sorted;
    sorted.isotopes = out.isotopes;
    sorted.mode_log_p = out.mode_log_p;
    sorted.counts.resize(out.counts.size());
    sorted.log_p.resize(n);
    sorted.mass.resize(n);
    sorted.nominal.resize(n);
    for (std::size_t r = 0; r < n; ++r) {
        const std::size_t i = order[r];
        std::copy_n(out.counts.begin() + static_cast<std::ptrdiff_t>(i * out.isotopes), out.isotopes,
                    sorted.counts.begin() + static_cast<std::ptrdiff_t>(r * out.isotopes));
        sorted.log_p[r] = out.log_p[i];
        sorted.mass[r] = out.mass[i];
        sorted.nominal[r] = out.nominal[i];
    }
    out = std::move(sorted);
    return true;
}

}  // namespace masstools::detail
