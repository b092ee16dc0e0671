#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "masstools/composition_search.h"
#include "search/block_table.h"
#include "search/size_estimate.h"
#include "search/table_plan.h"
#include "search/window_search.h"

namespace masstools {

namespace detail {

namespace {

// Bins of the grid on which the compositions of a window are counted: enough to see the
// density near the window, few enough to cost milliseconds.
constexpr std::size_t WINDOW_BINS = 256;
// Below this many compositions in all, they are not counted: the bound is small enough.
constexpr double SMALL_BOUND = 1048576.0;

}  // namespace

void add_level_to_grid(const std::vector<double>& from, std::vector<double>& to, long long lo, long long hi,
                       double mass, double width, std::vector<std::pair<std::size_t, double>>& shifts)
{
    const std::size_t top = from.size() - 1;
    const auto bin = [&](long long n) { return std::round(static_cast<double>(n) * mass / width); };
    shifts.clear();
    // The bins of n = lo, lo + 1, ... never fall: each bin's run of counts is found by
    // galloping and halving, so that a mass of many bins' worth of counts (a precursor of
    // 1e12 has some 1e12 hydrogen counts) costs the bins, not the counts.
    for (long long n = lo; n <= hi;) {
        const double at = bin(n);
        if (at > static_cast<double>(top))
            break;
        long long same = n;     // the last count known to be in this bin
        long long beyond = -1;  // a count known to be past it, if any
        for (long long step = 1; same < hi; step = std::min(step * 2, hi - same)) {
            if (bin(same + step) != at) {
                beyond = same + step;
                break;
            }
            same += step;
            if (same == hi)
                break;
        }
        while (beyond > same + 1) {
            const long long mid = same + (beyond - same) / 2;
            (bin(mid) == at ? same : beyond) = mid;
        }
        shifts.emplace_back(static_cast<std::size_t>(at), static_cast<double>(same - n + 1));
        if (same == hi)
            break;
        n = same + 1;
    }
    to.assign(from.size(), 0.0);
    for (std::size_t b = 0; b <= top; ++b) {
        if (from[b] == 0.0)
            continue;
        for (const auto& [k, times] : shifts) {
            if (b + k > top)
                break;
            to[b + k] += from[b] * times;
        }
    }
}

double composition_bound(std::span<const GridLevel> levels)
{
    double bound = 1.0;
    for (const GridLevel& l : levels)
        bound *= static_cast<double>(l.hi - l.lo) + 1.0;
    return bound;
}

double compositions_in_window(std::span<const GridLevel> levels, double lower, double upper)
{
    if (!(lower <= upper) || !(upper > 0.0))
        return 0.0;
    const double bound = composition_bound(levels);
    if (bound < SMALL_BOUND)
        return bound;
    const double width = upper / static_cast<double>(WINDOW_BINS);
    const std::size_t top = WINDOW_BINS + levels.size();  // rounding adds at most half a bin per level
    std::vector<double> count(top + 1, 0.0), next(top + 1);
    count[0] = 1.0;
    std::vector<std::pair<std::size_t, double>> shifts;
    for (const GridLevel& l : levels) {
        add_level_to_grid(count, next, l.lo, l.hi, l.mass, width, shifts);
        count.swap(next);
    }
    // The rounding spreads a mass over some bins: the density is read over them.
    const double spread = static_cast<double>(levels.size()) / 2.0 + 1.0;
    const double first = std::max(0.0, std::floor(lower / width) - spread);
    const double last = std::min(static_cast<double>(top), std::ceil(upper / width) + spread);
    double near = 0.0;
    for (double b = first; b <= last; ++b)
        near += count[static_cast<std::size_t>(b)];
    return std::min(bound, near / ((last - first + 1.0) * width) * (upper - lower));
}

void name_drivers(std::span<const GridLevel> levels, SearchEstimate& estimate)
{
    double widest = 1.0;
    for (const GridLevel& l : levels)
        widest = std::max(widest, static_cast<double>(l.hi - l.lo) + 1.0);
    // A level of r counts drives the size when r is on the scale of the widest (r * r at
    // least its counts): those are the ranges worth narrowing.
    for (const GridLevel& l : levels) {
        const double counts = static_cast<double>(l.hi - l.lo) + 1.0;
        if (counts > 1.0 && counts * counts >= widest) {
            estimate.drivers.emplace_back(l.symbol);
            estimate.default_ranges = estimate.default_ranges || l.default_range;
        }
    }
}

}  // namespace detail

namespace {

// Bytes of a table point of the block table: its entry, mass and index.
constexpr double TABLE_POINT_BYTES = sizeof(detail::InnerBlock::Entry) + sizeof(double) + sizeof(std::uint32_t);

}  // namespace

SearchEstimate estimate_search(const SearchRequest& request)
{
    if (check_request(request) != SearchError::none)
        return SearchEstimate{};
    return detail::estimate_search_in(request, mmu_window(request.measured, request.tolerance_mmu));
}

SearchEstimate detail::estimate_search_in(const SearchRequest& request, MassWindow window)
{
    SearchEstimate e;
    const double lower = window.lower;
    const double upper = window.upper;
    const detail::WalkCosts c = detail::weigh_walk(request, upper, 1, false);
    e.steps = c.weighed ? c.walk.h_loops : c.h_loop_bound;
    e.seconds = c.walk_ns * 1e-9;
    if (!c.weighed) {
        // A walk of milliseconds at most, as every search of the default ranges: it hands
        // over at most the H counts of the window per H loop, and names no row to narrow.
        const double h_mass = COMP_ELEMENTS[row_index(CompRow::H)].mass;
        e.candidates = c.h_loop_bound * ((upper - lower) / h_mass + 1.0);
        return e;
    }
    const double top = upper + request.charge * ELECTRON_MASS;  // the most the rows' masses sum to
    double least = 0.0;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        least += request.ranges[i].min * COMP_ELEMENTS[i].mass;
    if (!(top >= least))
        return e;
    // Each row's counts that fit under the window with the least of the others.
    std::vector<detail::GridLevel> levels;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i) {
        const ElementRange r = request.ranges[i];
        const double mass = COMP_ELEMENTS[i].mass;
        const double fit = std::floor((top - (least - r.min * mass)) / mass);
        levels.push_back(detail::GridLevel{std::string(COMP_ELEMENTS[i].symbol), mass, r.min,
                                           std::min<long long>(r.max, static_cast<long long>(fit))});
    }
    detail::name_drivers(levels, e);

    double ns = c.walk_ns;
    double points = 0.0;
    // A table beyond its size limit is not built: the walk goes on without it.
    if (c.block_points <= static_cast<double>(detail::MAX_BLOCK_ENTRIES) && c.block_ns < ns) {
        ns = c.block_ns;
        points = c.block_points;
    }
    if (c.folded_points <= static_cast<double>(detail::MAX_BLOCK_ENTRIES) && c.folded_ns < ns) {
        ns = c.folded_ns;
        points = c.folded_points;
    }
    e.seconds = ns * 1e-9;
    e.bytes = points * TABLE_POINT_BYTES;
    e.candidates = detail::compositions_in_window(levels, lower + request.charge * ELECTRON_MASS, top);
    return e;
}

}  // namespace masstools
