#include "search/walk.h"

#include <cmath>
#include <cstdint>

#include "search/block_table.h"
#include "search/table_lookup.h"

// The walk visits the count combinations of every loop but the innermost one exactly as a
// plain nested walk would. The innermost H loop, which evaluates one mass per H count until
// the mass leaves the window, is solved instead: the mass grows with H, so the count at
// which the loop leaves the window, and the counts inside it, follow from a division. Each
// solved boundary is confirmed with the exact mass sum wherever the estimate is too close
// to call, so every comparison, count and printed digit agrees with the plain walk. Large
// searches settle the N loop and the loops inside it from a table instead (block_table.h),
// under the same rule: a table value too close to a bound sends that loop back here.

namespace masstools::detail {

namespace {

// The rules after the mass window. Hands the composition to the sink when accepted.
bool accept(Search& s, double mass)
{
    if (!plausible(s.counts))
        return false;
    const float rdb = formula_rdb(s.counts);
    if (!acceptable_rdb(rdb))
        return false;
    if (s.deliver)
        s.sink->candidate(*s.request, Candidate{s.counts, mass, rdb});
    return true;
}

// What one H loop leaves behind: the count it stopped at (its max + 1 when it ran to its end).
struct HydrogenLoop {
    long long lo;
    long long hi;
    double mass;
    double per_mass;  // 1 / mass: a product is cheaper than a quotient, and only estimates
};

// Sign of mass(h) - bound, where base is the mass of all other rows (charge included) and
// mass(h) is what formula_mass returns with h hydrogens.
int compare_mass(Search& s, double base, long long h, double bound)
{
    const double term = static_cast<double>(h) * COMP_ELEMENTS[H].mass;
    const double estimate = base + term;
    const double margin = ESTIMATE_MARGIN * (std::fabs(base) + std::fabs(term) + std::fabs(bound) + 1.0);
    if (estimate - bound > margin)
        return 1;
    if (bound - estimate > margin)
        return -1;
    s.counts[H] = static_cast<int>(h);
    const double exact = s.mass();
    return (exact > bound) - (exact < bound);
}

// The first h in [lo, hi + 1] whose mass exceeds bound (strict) or reaches it; hi + 1 when
// none in [lo, hi] does.
long long first_count_past(Search& s, double base, long long lo, long long hi, double bound, bool strict)
{
    auto past = [&](long long h) {
        const int sign = compare_mass(s, base, h, bound);
        return strict ? sign > 0 : sign >= 0;
    };
    const double t = (bound - base) / COMP_ELEMENTS[H].mass;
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

// The H loop decided with exact mass sums at its boundaries; accepts its candidates.
long long search_hydrogen_exactly(Search& s, const HydrogenLoop& h, double base)
{
    // The plain loop evaluates lo .. exit, where exit is the first count above the window.
    const long long exit = first_count_past(s, base, h.lo, h.hi, s.upper, true);
    for (long long n = first_count_past(s, base, h.lo, exit - 1, s.lower, false); n < exit; ++n) {
        s.counts[H] = static_cast<int>(n);
        if (accept(s, s.mass()))
            ++s.found;
    }
    return exit;
}

// Whether the H loop that stopped at exit was left at its first count with a mass not below
// lower: the condition under which the outer loops' early exits may fire. The counts of
// the other rows are those of that loop.
bool left_first_at_or_above_lower(Search& s, const HydrogenLoop& h, long long exit)
{
    if (exit != h.lo)
        return false;
    if (s.lower <= s.upper)
        return true;  // above upper, so not below lower
    s.counts[H] = static_cast<int>(h.lo);
    return s.mass() >= s.lower;
}

// The three innermost loops, where nearly all the time goes, written out.
void search_carbon(Search& s, double base)
{
    const ElementRange carbon = s.range(C), deuterium = s.range(D), hydrogen = s.range(H);
    const HydrogenLoop h{hydrogen.min, hydrogen.max, COMP_ELEMENTS[H].mass, 1.0 / COMP_ELEMENTS[H].mass};
    const double carbon_mass = COMP_ELEMENTS[C].mass, deuterium_mass = COMP_ELEMENTS[D].mass;
    const int d_min = deuterium.min, d_max = deuterium.max;
    const Window window = s;
    std::uint64_t evaluated = 0;
    long long exit = h.lo;
    bool left_first = false;
    s.start_marks[H] = hydrogen.min - 1;
    s.start_marks[C] = carbon.min - 1;
    int& c = s.counts[C];
    for (c = carbon.min; c <= carbon.max; ++c) {
        const double with_carbon = base + c * carbon_mass;
        s.start_marks[D] = d_min - 1;
        for (int d = d_min; d <= d_max; ++d) {
            const double with_deuterium = with_carbon + d * deuterium_mass;
            exit = settle_by_estimate(window, h, with_deuterium);
            if (exit < 0) {
                s.counts[D] = d;
                exit = search_hydrogen_exactly(s, h, with_deuterium);
            }
            evaluated += static_cast<std::uint64_t>((exit <= h.hi ? exit : h.hi) - h.lo + 1);
        }
        s.counts[D] = d_max;
        left_first = left_first_at_or_above_lower(s, h, exit);
        s.counts[D] = d_max + 1;
        if (left_first)
            break;
    }
    s.counts[H] = static_cast<int>(exit);
    s.left_first_at_or_above_lower = left_first;
    s.evaluated += evaluated;
}

}  // namespace

void search(Search& s, int level, double base)
{
    if (level == s.table_level) {
        if (search_block_from_table(s, base))
            return;
        ++s.exact_blocks;
    }
    if (level == C_LEVEL) {
        search_carbon(s, base);
        return;
    }
    const std::size_t x = row_index(SEARCH_NESTING[level]);
    const double x_mass = COMP_ELEMENTS[x].mass;
    const ElementRange range = s.range(x);
    const int watched = SEARCH_WATCHED[level];
    if (level == s.table_level - 1) {
        // The blocks of this loop read the table at places far apart: asking for all of
        // them first lets the memory fetch them side by side.
        for (long long n = range.min; n <= range.max && n < range.min + 64LL; ++n) {
            const double inner_base = base + static_cast<int>(n) * x_mass;
            s.block->evaluated_index.prefetch(s.upper - inner_base);
            for (const SortedIndex& part : s.block->entry_index)
                part.prefetch(s.lower - inner_base);
        }
    }
    s.start_marks[x] = range.min - 1;
    for (s.counts[x] = range.min; s.counts[x] <= range.max; ++s.counts[x]) {
        search(s, level + 1, base + s.counts[x] * x_mass);
        if (exit_after_inner(s, watched))
            break;
    }
}

}  // namespace masstools::detail
