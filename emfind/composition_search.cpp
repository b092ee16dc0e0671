#include "composition_search.h"

#include <cmath>
#include <cstdint>
#include <ctime>

#include "formula_rules.h"
#include "search_report.h"

// The walk visits the count combinations of every loop but the innermost one exactly as a
// plain nested walk would. The innermost H loop, which evaluates one mass per H count until
// the mass leaves the window, is solved instead: the mass grows with H, so the count at
// which the loop leaves the window, and the counts inside it, follow from a division. Each
// solved boundary is confirmed with the exact mass sum wherever the estimate is too close
// to call, so every comparison, count and printed digit agrees with the plain walk.

namespace {

constexpr int C_LEVEL = COMP_ELEMENT_COUNT - 3;  // C, then D, then H innermost
static_assert(SEARCH_NESTING[C_LEVEL] == ROW_C && SEARCH_NESTING[C_LEVEL + 1] == ROW_D &&
              SEARCH_NESTING[C_LEVEL + 2] == ROW_H && SEARCH_WATCHED[C_LEVEL] == ROW_H);

// Relative distance beyond which the estimate and the exact row-order sum cannot disagree
// on a comparison; both lie within a few units in the last place of the true mass.
constexpr double ESTIMATE_MARGIN = 1e-12;

// The mass window and how far an estimate may stray, copied where a hot loop needs them
// in registers.
struct Window {
    double lower;
    double upper;
    // No estimate of a mass this search evaluates can be this far from the exact sum.
    double margin;
};

struct Search : Window {
    std::FILE* out;
    double measured;
    // True when the last H loop ended at its first count with a mass not below lower: only
    // then can an outer loop's early exit fire, as its watched loop was left at its start.
    bool left_first_at_or_above_lower;
    std::uint64_t found;
    std::uint64_t evaluated;
};

// Sign of mass(h) - bound, where base is the mass of all other rows (charge included) and
// mass(h) is what formula_mass returns with h hydrogens.
int compare_mass(double base, long long h, double bound)
{
    CompElement& hydrogen = comp_elements[ROW_H];
    const double term = static_cast<double>(h) * hydrogen.mass;
    const double estimate = base + term;
    const double margin = ESTIMATE_MARGIN * (std::fabs(base) + std::fabs(term) + std::fabs(bound) + 1.0);
    if (estimate - bound > margin)
        return 1;
    if (bound - estimate > margin)
        return -1;
    hydrogen.count = static_cast<int>(h);
    const double exact = formula_mass();
    return (exact > bound) - (exact < bound);
}

// The first h in [lo, hi + 1] whose mass exceeds bound (strict) or reaches it; hi + 1 when
// none in [lo, hi] does.
long long first_count_past(double base, long long lo, long long hi, double bound, bool strict)
{
    auto past = [&](long long h) {
        const int sign = compare_mass(base, h, bound);
        return strict ? sign > 0 : sign >= 0;
    };
    const double t = (bound - base) / comp_elements[ROW_H].mass;
    long long guess;
    if (!(t >= static_cast<double>(lo)))
        guess = lo;
    else if (!(t < static_cast<double>(hi)))
        guess = hi + 1;
    else
        guess = static_cast<long long>(t) + 1;
    while (guess > lo && past(guess - 1))
        --guess;
    while (guess <= hi && !past(guess))
        ++guess;
    return guess;
}

// What one H loop leaves behind: the count it stopped at (its max + 1 when it ran to its end).
struct HydrogenLoop {
    long long lo;
    long long hi;
    double mass;
    double per_mass;  // 1 / mass: a product is cheaper than a quotient, and only estimates
};

// Most H loops have no count inside the window and no boundary close to a count; these the
// estimate settles alone, returning the count the loop stops at. -1: the exact path decides.
inline long long settle_by_estimate(const Window& s, const HydrogenLoop& h, double base)
{
    const double t = (s.upper - base) * h.per_mass;
    if (!(t >= static_cast<double>(h.lo))) {
        // Above the window at once; as upper >= lower, not below lower either.
        if (base + static_cast<double>(h.lo) * h.mass - s.upper <= s.margin || s.lower > s.upper)
            return -1;
        return h.lo;
    }
    const long long k = t < static_cast<double>(h.hi) ? static_cast<long long>(t) : h.hi;
    // k is the last count not above the window; below the window too, so are all before it.
    const double below = base + static_cast<double>(k) * h.mass;
    if (s.upper - below <= s.margin || s.lower - below <= s.margin)
        return -1;
    if (k < h.hi && below + h.mass - s.upper <= s.margin)
        return -1;
    return k + 1;
}

// The H loop decided with exact mass sums at its boundaries; prints its candidates.
long long search_hydrogen_exactly(Search& s, const HydrogenLoop& h, double base)
{
    CompElement& hydrogen = comp_elements[ROW_H];
    // The plain loop evaluates lo .. exit, where exit is the first count above the window.
    const long long exit = first_count_past(base, h.lo, h.hi, s.upper, true);
    for (long long n = first_count_past(base, h.lo, exit - 1, s.lower, false); n < exit; ++n) {
        hydrogen.count = static_cast<int>(n);
        const double mass = formula_mass();
        if (report_if_accepted(s.out, s.measured, mass))
            ++s.found;
    }
    return exit;
}

// Whether the H loop that stopped at exit was left at its first count with a mass not below
// lower: the condition under which the outer loops' early exits may fire. The counts of
// the other rows are those of that loop.
bool left_first_at_or_above_lower(const Search& s, const HydrogenLoop& h, long long exit)
{
    if (exit != h.lo)
        return false;
    if (s.lower <= s.upper)
        return true;  // above upper, so not below lower
    comp_elements[ROW_H].count = static_cast<int>(h.lo);
    return formula_mass() >= s.lower;
}

// The three innermost loops, where nearly all the time goes, written out.
void search_carbon(Search& s, double base)
{
    CompElement& carbon = comp_elements[ROW_C];
    CompElement& deuterium = comp_elements[ROW_D];
    CompElement& hydrogen = comp_elements[ROW_H];
    const HydrogenLoop h{hydrogen.min, hydrogen.max, hydrogen.mass, 1.0 / hydrogen.mass};
    const double carbon_mass = carbon.mass, deuterium_mass = deuterium.mass;
    const int d_min = deuterium.min, d_max = deuterium.max;
    const Window window = s;
    std::uint64_t evaluated = 0;
    long long exit = h.lo;
    bool left_first = false;
    hydrogen.start_mark = hydrogen.min - 1;
    carbon.start_mark = carbon.min - 1;
    for (carbon.count = carbon.min; carbon.count <= carbon.max; ++carbon.count) {
        const double with_carbon = base + carbon.count * carbon_mass;
        deuterium.start_mark = d_min - 1;
        for (int d = d_min; d <= d_max; ++d) {
            const double with_deuterium = with_carbon + d * deuterium_mass;
            exit = settle_by_estimate(window, h, with_deuterium);
            if (exit < 0) {
                deuterium.count = d;
                exit = search_hydrogen_exactly(s, h, with_deuterium);
            }
            evaluated += static_cast<std::uint64_t>((exit <= h.hi ? exit : h.hi) - h.lo + 1);
        }
        deuterium.count = d_max;
        left_first = left_first_at_or_above_lower(s, h, exit);
        deuterium.count = d_max + 1;
        if (left_first)
            break;
    }
    hydrogen.count = static_cast<int>(exit);
    s.left_first_at_or_above_lower = left_first;
    s.evaluated += evaluated;
}

void search(Search& s, int level, double base)
{
    if (level == C_LEVEL) {
        search_carbon(s, base);
        return;
    }
    CompElement& x = comp_elements[SEARCH_NESTING[level]];
    const int watched = SEARCH_WATCHED[level];
    x.start_mark = x.min - 1;
    for (x.count = x.min; x.count <= x.max; ++x.count) {
        search(s, level + 1, base + x.count * x.mass);
        if (watched >= 0 && comp_elements[watched].count == comp_elements[watched].start_mark + 1 &&
            s.left_first_at_or_above_lower)
            break;
    }
}

}  // namespace

bool report_if_accepted(std::FILE* out, double measured, double mass)
{
    if (!plausible())
        return false;
    const float rdb = formula_rdb();
    const float frac = std::fmod(rdb, 1.0f);
    if (rdb < 0.0f || frac == 0.5f)
        return false;
    if constexpr (LIST_CANDIDATES)
        print_candidate(out, measured, mass, rdb);
    return true;
}

unsigned long long find_compositions(double measured, std::FILE* out)
{
    const std::time_t start = std::time(nullptr);
    Search s{};
    s.out = out;
    s.measured = measured;
    s.lower = measured - settings.tolerance * 0.001;
    s.upper = measured + settings.tolerance * 0.001;
    double heaviest = std::fabs(settings.charge * ELECTRON_MASS) + std::fabs(s.lower) + std::fabs(s.upper) + 1.0;
    for (const auto& row : comp_elements)
        heaviest += (row.max + 1.0) * row.mass;
    s.margin = ESTIMATE_MARGIN * heaviest;
    print_search_header(out, measured);
    search(s, 0, -settings.charge * ELECTRON_MASS);
    const double seconds = std::difftime(std::time(nullptr), start);
    print_search_summary(out, s.found, s.evaluated, seconds);
    return s.found;
}
