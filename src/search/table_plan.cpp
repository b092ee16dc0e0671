#include "search/table_plan.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace masstools::detail {

namespace {

// Every 2 * RDB sum of the search is a whole number a float holds exactly, so parity and
// sign decide the RDB rule as formula_rdb would.
bool rdb_fits_float(const SearchRequest& request)
{
    double largest = 2.0;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        largest += request.ranges[i].max * std::fabs(static_cast<double>(COMP_ELEMENTS[i].rdb_factor));
    return largest < 16777216.0;
}

// Builds a table and lets the walk read it. The walk goes on without one when it cannot
// be built.
void install_table(const SearchRequest& request, double reach, bool fold_n, int threads, Search& s,
                   TableSlot& slot)
{
    try {
        if (!build_inner_block(request.ranges, reach, s.integer_rdb, fold_n, threads, slot.block))
            return;
        if (slot.least_c.build(request, slot.block.c0, slot.block.nc))
            s.least_c = &slot.least_c;
    } catch (const std::bad_alloc&) {
        return;  // the walk needs no memory
    }
    s.block = &slot.block;
    s.table_level = slot.block.folds_n ? N_LEVEL : BLOCK_LEVEL;
}

}  // namespace

WalkSize estimate_walk(const SearchRequest& request, double upper)
{
    double lightest_inside[COMP_ELEMENT_COUNT + 1] = {};
    for (int level = COMP_ELEMENT_COUNT - 1; level >= 0; --level) {
        const std::size_t x = row_index(SEARCH_NESTING[level]);
        lightest_inside[level] = lightest_inside[level + 1] + request.ranges[x].min * COMP_ELEMENTS[x].mass;
    }
    WalkSize size;
    const double top = upper + request.charge * ELECTRON_MASS;  // the most the rows' masses may sum to
    if (!(top >= lightest_inside[0]))
        return size;
    // Bins of half a unit or more, and few enough that the count costs far less than the
    // searches it weighs.
    auto cost = [&](double w) {
        double steps = 0.0;
        for (int level = 0; level <= C_LEVEL + 1; ++level) {
            const std::size_t x = row_index(SEARCH_NESTING[level]);
            const ElementRange r = request.ranges[x];
            steps += (top / w + 1.0) * std::min(r.max - r.min + 1.0, top / (COMP_ELEMENTS[x].mass * w) + 1.0);
        }
        return steps;
    };
    double width = std::max(0.5, top / 8192.0);
    while (cost(width) > 524288.0)
        width *= 2.0;
    const std::size_t bins = static_cast<std::size_t>(top / width) + 1;
    std::vector<double> count(bins, 0.0), next(bins);
    count[0] = 1.0;
    for (int level = 0; level <= C_LEVEL + 1; ++level) {
        const std::size_t x = row_index(SEARCH_NESTING[level]);
        const ElementRange r = request.ranges[x];
        std::fill(next.begin(), next.end(), 0.0);
        for (std::size_t b = 0; b < bins; ++b) {
            if (count[b] == 0.0)
                continue;
            for (long long n = r.min; n <= r.max; ++n) {
                const double to =
                    static_cast<double>(b) + std::round(static_cast<double>(n) * COMP_ELEMENTS[x].mass / width);
                if (to >= static_cast<double>(bins))
                    break;
                next[static_cast<std::size_t>(to)] += count[b];
            }
        }
        count.swap(next);
        // The states of this depth that leave room for the rows inside.
        const double room = top - lightest_inside[level + 1];
        double states = 0.0;
        for (std::size_t b = 0; b < bins && static_cast<double>(b) * width <= room; ++b)
            states += count[b];
        if (level == N_LEVEL - 1)
            size.n_loops = states;
        else if (level == N_LEVEL)
            size.blocks = states;
        else if (level == C_LEVEL + 1)
            size.h_loops = states;
    }
    return size;
}

// What the parts cost, in nanoseconds on one core: an H loop of the walk, a lookup in the
// table of the block alone (less while that table fits the cache), one in the folded
// table (per N loop), and a table's point to build.
namespace {

constexpr double H_LOOP_NS = 6.0;
constexpr double BLOCK_LOOKUP_NS = 70.0;
constexpr double CACHED_BLOCK_LOOKUP_NS = 40.0;
constexpr double CACHED_POINTS = 32768.0;
constexpr double N_LOOP_LOOKUP_NS = 60.0;
constexpr double BUILD_NS_PER_POINT = 200.0;

}  // namespace

// What the walk alone and each table would cost a search whose window ends at upper: the
// walk's H loops are bounded by the product of the ranges of the rows outside H, and a
// search whose bound is small is left unweighed unless always_weigh.
WalkCosts weigh_walk(const SearchRequest& request, double upper, int threads, bool always_weigh)
{
    WalkCosts c;
    // No room a block sees exceeds the window's top less the least mass of the rows
    // outside the block.
    double least_outside = -request.charge * ELECTRON_MASS;
    for (int level = 0; level < C_LEVEL + 2; ++level) {
        const std::size_t x = row_index(SEARCH_NESTING[level]);
        if (level < BLOCK_LEVEL)
            least_outside += request.ranges[x].min * COMP_ELEMENTS[x].mass;
        c.h_loop_bound *= request.ranges[x].max - request.ranges[x].min + 1.0;
    }
    c.reach = upper - least_outside + 1.0;
    // The walk and the lookups share the threads; the build, two at most.
    const double share = 1.0 / threads, build_share = 1.0 / std::min(threads, 2);
    c.walk_ns = c.h_loop_bound * H_LOOP_NS * share;  // at most, for a search left unweighed
    if (!always_weigh && c.h_loop_bound < SMALL_WALK)
        return c;
    c.weighed = true;
    c.walk = estimate_walk(request, upper);
    c.walk_ns = c.walk.h_loops * H_LOOP_NS * share;
    c.block_points = estimate_table_points(request.ranges, c.reach, false);
    c.block_ns = BUILD_NS_PER_POINT * c.block_points * build_share +
                 c.walk.blocks * (c.block_points < CACHED_POINTS ? CACHED_BLOCK_LOOKUP_NS : BLOCK_LOOKUP_NS) * share;
    c.folded_points = estimate_table_points(request.ranges, c.reach, true);
    c.folded_ns = BUILD_NS_PER_POINT * c.folded_points * build_share + c.walk.n_loops * N_LOOP_LOOKUP_NS * share;
    return c;
}

// Which table, if any, the search builds: the cheapest way through its estimated walk.
void plan_table(const SearchRequest& request, const SearchOptions& options, Search& s, TableSlot& table)
{
    // With a negative tolerance the early exits also depend on the lower bound, which the
    // table does not follow.
    if (options.table == BlockTable::never || !(s.lower <= s.upper))
        return;
    const int threads = std::max(1, options.threads);
    const WalkCosts c = weigh_walk(request, s.upper, threads, false);
    s.integer_rdb = rdb_fits_float(request);
    if (options.table == BlockTable::always) {
        install_table(request, c.reach, true, threads, s, table);
        return;
    }
    if (!c.weighed || (c.walk_ns <= c.block_ns && c.walk_ns <= c.folded_ns))
        return;
    install_table(request, c.reach, c.folded_ns < c.block_ns, threads, s, table);
}

}  // namespace masstools::detail
