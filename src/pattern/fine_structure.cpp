/*
 * Lists a formula's isotopologues whose probability reaches a threshold times the most probable
 * one, or, in coverage mode, the fewest most probable ones whose probabilities add up to a target.
 * Each element's atom configurations come from detail::marginal, most probable first. Combiner
 * walks their products depth first and prunes with the best that the remaining elements could
 * still add. Every stick keeps one configuration index per element in a flat choices array, row by
 * row. fine_structure reorders that array together with the sticks, and isotope_label reads it
 * back against the per-element counts.
 */
#include "masstools/fine_structure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "pattern/isotope_choices.h"

namespace masstools {

namespace {

using detail::ElementAtoms;
using detail::Marginal;

// Sticks in the order found; choices holds one row of elements.size() configuration indices per
// stick, and overflow is set once the stick limit is hit.
struct Enumeration {
    std::vector<FineStick> sticks;
    std::vector<std::uint32_t> choices;
    bool overflow = false;
};

// Every combination of the elements' configurations whose probability reaches floor_log_p.
// Each element's configurations are most probable first and the later elements can at best
// reach their modes, so a loop stops at its first configuration that cannot make it.
class Combiner {
public:
    Combiner(const std::vector<Marginal>& marginals, double floor_log_p, std::size_t limit, Enumeration& out)
        : marginals_(marginals), floor_(floor_log_p), limit_(limit), out_(out), path_(marginals.size())
    {
        // Elements with few configurations outside, the one with most innermost.
        order_.resize(marginals.size());
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        // Sorting changes only the walk's order: path_ is indexed by element, so rows of choices
        // stay in element order.
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::size_t a, std::size_t b) { return marginals[a].size() < marginals[b].size(); });
        // best_rest_[d] is the sum of the modes of the elements at depth d and after, 0 past the
        // last: the most they can still add to a log-probability.
        best_rest_.assign(marginals.size() + 1, 0.0);
        for (std::size_t d = marginals.size(); d-- > 0;)
            best_rest_[d] = best_rest_[d + 1] + marginals[order_[d]].mode_log_p;
    }

    void run() { walk(0, 0.0, 0.0, 0); }

private:
    // log_p, mass and nominal are sums over the elements at depths below depth, whose
    // configuration indices are in path_.
    void walk(std::size_t depth, double log_p, double mass, std::int64_t nominal)
    {
        if (depth == order_.size()) {
            // Hitting the limit ends the whole enumeration, not just this branch, since every loop
            // above checks overflow.
            if (out_.sticks.size() >= limit_) {
                out_.overflow = true;
                return;
            }
            out_.sticks.push_back(FineStick{mass, std::exp(log_p), nominal});
            out_.choices.insert(out_.choices.end(), path_.begin(), path_.end());
            return;
        }
        const std::size_t e = order_[depth];
        const Marginal& m = marginals_[e];
        for (std::size_t c = 0; c < m.size() && !out_.overflow; ++c) {
            // Configurations are most probable first, so once this one plus the best of the rest
            // falls below the floor, every later one does too.
            if (log_p + m.log_p[c] + best_rest_[depth + 1] < floor_)
                break;
            path_[e] = static_cast<std::uint32_t>(c);
            walk(depth + 1, log_p + m.log_p[c], mass + m.mass[c], nominal + m.nominal[c]);
        }
    }

    const std::vector<Marginal>& marginals_;
    double floor_;
    std::size_t limit_;
    Enumeration& out_;
    std::vector<std::uint32_t> path_;
    std::vector<std::size_t> order_;
    std::vector<double> best_rest_;
};

constexpr double LOG_SLACK = 1e-9;

// Sticks at or above threshold times the mode.
FineError enumerate(const std::vector<ElementAtoms>& elements, double threshold, std::size_t limit,
                    std::vector<Marginal>& marginals, Enumeration& out, double& highest_log_p)
{
    // A stick exactly at the threshold (the mode itself at threshold 1) must not be lost to
    // the rounding of a sum of logarithms taken in another order.
    const double log_threshold = std::log(threshold) - LOG_SLACK;
    marginals.assign(elements.size(), Marginal{});
    highest_log_p = 0.0;
    for (std::size_t e = 0; e < elements.size(); ++e) {
        // No configuration below the element's mode times threshold can take part: the
        // other elements can at most multiply it by their modes.
        const double mode = detail::mode_log_p(elements[e]);
        if (!detail::marginal(elements[e], mode + log_threshold, limit, marginals[e]))
            return FineError::too_many_sticks;
        // Independent elements peak together at their modes, so this sum is the log-probability of
        // the most probable isotopologue.
        highest_log_p += marginals[e].mode_log_p;
    }
    // Reset because the coverage loop calls this again with the same Enumeration.
    out = Enumeration{};
    Combiner(marginals, highest_log_p + log_threshold, limit, out).run();
    return out.overflow ? FineError::too_many_sticks : FineError::none;
}

}  // namespace

FineStructure fine_structure(const Formula& formula, const ElementTable& table, const FineOptions& options)
{
    FineStructure result;
    // The negated ranges also refuse NaN; coverage 0 selects threshold mode, and coverage mode
    // ignores options.threshold.
    if (!(options.threshold > 0.0 && options.threshold <= 1.0) || !(options.coverage >= 0.0 && options.coverage < 1.0) ||
        options.max_sticks == 0) {
        result.error = FineError::bad_option;
        return result;
    }
    std::vector<ElementAtoms> elements;
    result.error = detail::formula_elements(formula, table, elements);
    if (result.error != FineError::none)
        return result;

    std::vector<Marginal> marginals;
    Enumeration found;
    double highest_log_p = 0.0;
    if (options.coverage > 0.0) {
        // Lower the threshold until what it keeps reaches the coverage, then keep the most
        // probable sticks of those. Each round finds at least everything the last one did.
        for (double threshold = 1e-3;; threshold *= 1e-3) {
            // Rounds run at 1e-3, 1e-6, 1e-9 and so on; the stop below 1e-290 ends them even if
            // the coverage is never met, and then all found is kept. Any too_many_sticks fails the
            // whole call.
            const FineError error = enumerate(elements, threshold, options.max_sticks, marginals, found, highest_log_p);
            if (error != FineError::none) {
                result.error = error;
                return result;
            }
            double total = 0.0;
            for (const FineStick& s : found.sticks)
                total += s.probability;
            if (total >= options.coverage || threshold < 1e-290)
                break;
        }
        const std::size_t n_elements = elements.size();
        std::vector<std::size_t> order(found.sticks.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return found.sticks[a].probability > found.sticks[b].probability;
        });
        double total = 0.0;
        std::size_t keep = 0;
        // The stick that crosses the coverage stays: with 0.5, 0.3, 0.15 and 0.05 at coverage 0.9,
        // the first three are kept, totalling 0.95.
        while (keep < order.size() && total < options.coverage)
            total += found.sticks[order[keep++]].probability;
        order.resize(keep);
        // Back in the order found, so the stable sort by mass below keeps equal masses in that
        // order.
        std::sort(order.begin(), order.end());
        Enumeration kept;
        // Each kept stick's row of choices moves with it.
        for (const std::size_t i : order) {
            kept.sticks.push_back(found.sticks[i]);
            kept.choices.insert(kept.choices.end(), found.choices.begin() + static_cast<std::ptrdiff_t>(i * n_elements),
                                found.choices.begin() + static_cast<std::ptrdiff_t>((i + 1) * n_elements));
        }
        found = std::move(kept);
    } else {
        const FineError error =
            enumerate(elements, options.threshold, options.max_sticks, marginals, found, highest_log_p);
        if (error != FineError::none) {
            result.error = error;
            return result;
        }
    }

    // Ascending mass; equal masses (isotopologues of one composition cannot have them,
    // extra elements' nominal masses can) in the order found.
    const std::size_t n_elements = elements.size();
    std::vector<std::size_t> order(found.sticks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return found.sticks[a].mass < found.sticks[b].mass; });
    result.sticks.reserve(order.size());
    result.choices.reserve(found.choices.size());
    for (const std::size_t i : order) {
        result.sticks.push_back(found.sticks[i]);
        result.coverage += found.sticks[i].probability;
        result.choices.insert(result.choices.end(), found.choices.begin() + static_cast<std::ptrdiff_t>(i * n_elements),
                              found.choices.begin() + static_cast<std::ptrdiff_t>((i + 1) * n_elements));
    }
    // Taken from the element modes, not from the sticks kept.
    result.highest = std::exp(highest_log_p);
    for (std::size_t e = 0; e < n_elements; ++e) {
        FineElement element;
        element.symbol = elements[e].symbol;
        element.mass_numbers = elements[e].mass_number;
        element.principal = elements[e].principal;
        // The counts leave marginals here; the rows of choices copied above index these
        // configurations.
        element.counts = std::move(marginals[e].counts);
        result.elements.push_back(std::move(element));
    }
    return result;
}

// Names the non-principal isotopes of one stick, element by element, such as "13C2 15N" for two
// carbon-13 atoms and one nitrogen-15; the all-principal isotopologue gives an empty string.
std::string isotope_label(const FineStructure& structure, std::size_t stick)
{
    std::string label;
    const std::size_t n_elements = structure.elements.size();
    for (std::size_t e = 0; e < n_elements; ++e) {
        const FineElement& element = structure.elements[e];
        const std::size_t isotopes = element.mass_numbers.size();
        // The configuration picks one row of isotopes counts in element.counts.
        const std::size_t config = structure.choices[stick * n_elements + e];
        for (std::size_t i = 0; i < isotopes; ++i) {
            const std::int32_t count = element.counts[config * isotopes + i];
            if (static_cast<int>(i) == element.principal || count == 0)
                continue;
            if (!label.empty())
                label += ' ';
            label += std::to_string(element.mass_numbers[i]);
            label += element.symbol;
            if (count > 1)
                label += std::to_string(count);
        }
    }
    return label;
}

// Takes charge electron masses off the neutral mass, so a negative charge adds them, then divides
// by the charge's size; for charge −2 that is (mass + 2·ELECTRON_MASS) / 2, and charge 0 leaves
// the neutral mass.
double stick_mz(double mass, int charge)
{
    const double ion_mass = mass - charge * ELECTRON_MASS;
    return charge == 0 ? ion_mass : ion_mass / std::abs(charge);
}

}  // namespace masstools
