/*
 * Validates a search request, refuses searches that are too large or that cannot get their
 * threads, and otherwise runs the composition search and reports its counts. find_compositions
 * turns the measured mass and tolerance into a mass window and hands over to find_compositions_in.
 * That function fills one Search value with the request, sink, window and a rounding margin.
 * plan_table then optionally attaches a table to it, and the search runs on threads or in this
 * thread. The sink hears begin only once the threads are known to have started, and end after the
 * search.
 */
#include "masstools/composition_search.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

#include "search/parallel_walk.h"
#include "search/search_state.h"
#include "search/table_plan.h"
#include "search/walk.h"
#include "search/window_search.h"

// The search in parts, each in its own file: the walk (walk.cpp), the outer rules it keeps
// for the table (outer_rules.h), the table's lookup and plan (table_lookup.h,
// table_plan.cpp) and the walk shared among threads (parallel_walk.cpp). All of them
// change only the Search value of the call (search_state.h).

namespace masstools {

using detail::ParallelWalk;
using detail::Search;
using detail::TableSlot;

namespace {

SearchError check_ranges(const ElementRanges& ranges)
{
    for (const ElementRange& r : ranges) {
        // Each bound must lie within 0..MAX_ATOM_COUNT; the first failing range decides the error,
        // and bounds are checked before order.
        if (r.min < 0 || r.max < 0 || r.min > MAX_ATOM_COUNT || r.max > MAX_ATOM_COUNT)
            return SearchError::range_out_of_bounds;
        if (r.min > r.max)
            return SearchError::reversed_range;
    }
    return SearchError::none;
}

}  // namespace

SearchError check_request(const SearchRequest& request)
{
    // NaN fails isfinite too, so a NaN field is refused here rather than reaching the window
    // arithmetic.
    if (!std::isfinite(request.measured) || !std::isfinite(request.tolerance_mmu) || !std::isfinite(request.charge))
        return SearchError::not_finite;
    return check_ranges(request.ranges);
}

SearchResult find_compositions(const SearchRequest& request, SearchSink& sink, const SearchOptions& options)
{
    SearchResult result;
    result.error = check_request(request);
    if (result.error != SearchError::none)
        return result;
    return detail::find_compositions_in(request, mmu_window(request.measured, request.tolerance_mmu), sink, options);
}

namespace detail {

SearchResult find_compositions_in(const SearchRequest& request, MassWindow window, SearchSink& sink,
                                  const SearchOptions& options)
{
    SearchResult result;
    // Checked again because callers in detail pass their own window, which can be non-finite even
    // when the measured mass is not.
    if (!std::isfinite(window.lower) || !std::isfinite(window.upper) || !std::isfinite(request.charge))
        result.error = SearchError::not_finite;
    else
        result.error = check_ranges(request.ranges);
    if (result.error != SearchError::none)
        return result;
    // A refused search returns its estimate so the caller sees which limit it exceeds; force skips
    // the estimate entirely.
    if (!options.force) {
        SearchEstimate size = estimate_search_in(request, window);
        if (!size.within_limits()) {
            result.error = SearchError::too_large;
            result.estimate = std::move(size);
            return result;
        }
    }

    const std::time_t start = std::time(nullptr);
    const auto steady_start = std::chrono::steady_clock::now();
    Search s{};
    s.request = &request;
    s.sink = &sink;
    s.deliver = sink.wants_candidates();
    s.charge = request.charge;
    s.lower = window.lower;
    s.upper = window.upper;
    // Bounds any mass the search can sum: the charge's electron mass, both window bounds, and each
    // element at one past its largest count, plus 1. The margin scales with this bound, so
    // rounding allowance grows with the masses involved.
    double heaviest = std::fabs(request.charge * ELECTRON_MASS) + std::fabs(s.lower) + std::fabs(s.upper) + 1.0;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        heaviest += (request.ranges[i].max + 1.0) * COMP_ELEMENTS[i].mass;
    s.margin = detail::ESTIMATE_MARGIN * heaviest;

    TableSlot table;
    // May set s.block, which is read after the search to report whether a table was used.
    detail::plan_table(request, options, s, table);

    // The threads start before the sink hears of the search, so that a search the system
    // gives no threads for is refused as a whole.
    std::optional<ParallelWalk> walk;
    if (ParallelWalk::worthwhile(request, options.threads)) {
        walk.emplace(s, options.threads);
        if (!walk->started()) {
            result.error = SearchError::threads_unavailable;
            return result;
        }
    }
    sink.begin(request);
    if (walk)
        walk->run(s);
    else
        detail::search(s, 0, -request.charge * ELECTRON_MASS);
    result.used_table = s.block != nullptr;
    result.table_folds_n = s.block != nullptr && s.block->folds_n;
    result.summary.found = s.found;
    result.summary.evaluated = s.evaluated;
    result.exact_blocks = s.exact_blocks;
    // Whole seconds of wall-clock time; elapsed_ms comes from the steady clock, which clock
    // adjustments do not move.
    result.summary.seconds = std::difftime(std::time(nullptr), start);
    result.summary.elapsed_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - steady_start).count();
    sink.end(request, result.summary);
    return result;
}

}  // namespace detail

SearchResult find_compositions(const SearchRequest& request, SearchSink& sink)
{
    return find_compositions(request, sink, SearchOptions{});
}

}  // namespace masstools
