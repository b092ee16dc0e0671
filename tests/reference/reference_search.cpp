// The composition search walked literally: 14 nested loops, one mass evaluation per
// count of the innermost loop. It defines the right candidates and evaluated count for the
// fast search of the library.
#include "reference_search.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

#include "masstools/formula_rules.h"
#include "range_letters.h"

namespace {

using namespace masstools;

// The last nesting level is the innermost loop; walk hands it to walk_innermost instead of
// recursing.
constexpr int H_LEVEL = COMP_ELEMENT_COUNT - 1;

// counts is the composition being built and is shared by every level. start_marks holds each row's
// min - 1. last_mass is the most recent innermost mass, which outer levels read after their inner
// walk returns.
struct Walk {
    const SearchRequest& request;
    SearchSink& sink;
    double lower;
    double upper;
    Composition counts{};
    Composition start_marks{};
    double last_mass = 0.0;
    std::uint64_t found = 0;
    std::uint64_t evaluated = 0;
};

void walk_innermost(Walk& w)
{
    // evaluated counts every computed mass, including the one that passes upper and ends this
    // loop. A mass under lower, an implausible composition or an unacceptable RDB is skipped but
    // still counted.
    const std::size_t x = row_index(SEARCH_NESTING[H_LEVEL]);
    w.start_marks[x] = w.request.ranges[x].min - 1;
    for (w.counts[x] = w.request.ranges[x].min; w.counts[x] <= w.request.ranges[x].max; ++w.counts[x]) {
        const double mass = formula_mass(w.counts, w.request.charge);
        w.last_mass = mass;
        ++w.evaluated;
        if (mass > w.upper)
            break;
        if (mass < w.lower || !plausible(w.counts))
            continue;
        const float rdb = formula_rdb(w.counts);
        if (!acceptable_rdb(rdb))
            continue;
        ++w.found;
        w.sink.candidate(w.request, Candidate{w.counts, mass, rdb});
    }
}

void walk(Walk& w, int level)
{
    if (level == H_LEVEL) {
        walk_innermost(w);
        return;
    }
    const std::size_t x = row_index(SEARCH_NESTING[level]);
    const int watched = SEARCH_WATCHED[level];
    w.start_marks[x] = w.request.ranges[x].min - 1;
    for (w.counts[x] = w.request.ranges[x].min; w.counts[x] <= w.request.ranges[x].max; ++w.counts[x]) {
        walk(w, level + 1);
        // After the inner walk this level stops trying further counts when two things hold: the
        // last evaluated mass had reached lower, and the watched row is at start_marks + 1, its
        // minimum. With a watched minimum of 0, a watched count of 0 meets the second condition.
        if (watched >= 0 && w.last_mass >= w.lower &&
            w.counts[static_cast<std::size_t>(watched)] == w.start_marks[static_cast<std::size_t>(watched)] + 1)
            break;
    }
}

}  // namespace

SearchResult find_compositions_reference(const SearchRequest& request, SearchSink& sink)
{
    SearchResult result;
    result.error = check_request(request);
    if (result.error != SearchError::none)
        return result;
    // seconds comes from the wall clock at one-second resolution, elapsed_ms from the steady
    // clock.
    const std::time_t start = std::time(nullptr);
    const auto steady_start = std::chrono::steady_clock::now();
    // A tolerance in mmu times 0.001 gives daltons: 180.0634 with 5 mmu searches 180.0584 to
    // 180.0684.
    Walk w{request, sink, request.measured - request.tolerance_mmu * 0.001,
           request.measured + request.tolerance_mmu * 0.001};
    // The sink sees begin, then candidates in walk order, then end with the filled summary.
    sink.begin(request);
    walk(w, 0);
    result.summary.found = w.found;
    result.summary.evaluated = w.evaluated;
    result.summary.seconds = std::difftime(std::time(nullptr), start);
    result.summary.elapsed_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - steady_start).count();
    sink.end(request, result.summary);
    return result;
}

bool set_ranges_from_text(const char* ranges, SearchRequest& request)
{
    for (const char* r = ranges; *r != '\0';) {
        int min = 0, max = 0, used = 0;
        char key = 0;
        // %n stores the characters consumed, including the trailing spaces, only when all three
        // fields matched. "C:0-5 H:0-12" advances 6 characters, then 6 more.
        if (std::sscanf(r, "%c:%d-%d %n", &key, &min, &max, &used) != 3 || emfind::range_row(key) < 0)
            return false;
        // Reversed bounds are swapped, so "C:5-0" means 0 to 5.
        if (min > max)
            std::swap(min, max);
        request.ranges[static_cast<std::size_t>(emfind::range_row(key))] = ElementRange{min, max};
        r += used;
    }
    return true;
}
