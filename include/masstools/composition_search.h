// The composition search: every count combination inside the ranges whose ion mass lies in
// the window around the measured mass and that passes the plausibility and RDB rules.
// The search never prints: accepted candidates and the closing summary go to a sink.
#pragma once

#include <cstdint>
#include <span>

#include "masstools/comp_elements.h"
#include "masstools/search_estimate.h"

namespace masstools {

// What to search. Read only: a search keeps its counters in the call, so one request may
// be searched on several threads at once.
struct SearchRequest {
    ElementRanges ranges = default_ranges();
    double measured = 0.0;       // u
    double tolerance_mmu = 5.0;  // the window is measured +- tolerance
    double charge = 0.0;         // 0 neutral, +1 positive ion, -1 negative ion
};

enum class SearchError {
    none,
    range_out_of_bounds,  // a bound outside 0..MAX_ATOM_COUNT
    reversed_range,       // min above max
    not_finite,           // measured mass, tolerance or charge is NaN or infinite
    threads_unavailable,  // the system refused a thread of SearchOptions::threads
    too_large,            // estimated beyond MAX_SEARCH_SECONDS or MAX_SEARCH_BYTES (SearchResult::estimate)
};

// One accepted composition, from either engine: the classic walk (counts over the finder's
// rows) or find_formulas (counts over the request's alphabet).
struct Candidate {
    std::span<const int> counts;  // one per row or alphabet entry
    // u: the classic walk's ion mass, its request's charge applied; find_formulas' neutral
    // mass, the sum of count * mass in alphabet order from 0.0
    double mass;
    float rdb;  // of the neutral molecule
};

struct SearchSummary {
    std::uint64_t found = 0;
    std::uint64_t evaluated = 0;  // compositions whose mass was calculated
    double seconds = 0.0;         // difference of two whole-second wall-clock readings
    double elapsed_ms = 0.0;      // the same span on a steady clock
};

// Receives one search: begin, every accepted candidate in walk order, end.
class SearchSink {
public:
    virtual ~SearchSink() = default;
    virtual void begin(const SearchRequest& request) { (void)request; }
    virtual void candidate(const SearchRequest& request, const Candidate& candidate) = 0;
    // False for a sink that ignores candidates: the search then counts them without
    // handing them over, and spares itself their mass and RDB where it can.
    virtual bool wants_candidates() const { return true; }
    virtual void end(const SearchRequest& request, const SearchSummary& summary)
    {
        (void)request;
        (void)summary;
    }
};

// A sink that keeps nothing: the counts alone come back from find_compositions.
class CountingSink final : public SearchSink {
public:
    void candidate(const SearchRequest&, const Candidate&) override {}
    bool wants_candidates() const override { return false; }
};

// Loops from the outermost in. H is innermost, so a mass above the window ends it.
inline constexpr CompRow SEARCH_NESTING[COMP_ELEMENT_COUNT] = {
    CompRow::Br, CompRow::Cl, CompRow::S,   CompRow::P,   CompRow::Si, CompRow::Na, CompRow::F,
    CompRow::O,  CompRow::N15, CompRow::N,  CompRow::C13, CompRow::C,  CompRow::D,  CompRow::H};

// After its inner loop, the loop at the same position stops once this element's loop was
// left at its first value, i.e. the lightest remaining choice already lay above the window.
// -1: the loop runs to its end.
inline constexpr int SEARCH_WATCHED[COMP_ELEMENT_COUNT] = {
    static_cast<int>(CompRow::Cl), static_cast<int>(CompRow::S), static_cast<int>(CompRow::P),
    static_cast<int>(CompRow::Si), static_cast<int>(CompRow::F), -1,
    static_cast<int>(CompRow::O),  static_cast<int>(CompRow::N), -1,
    static_cast<int>(CompRow::C),  -1,                           static_cast<int>(CompRow::H),
    -1,                            -1};

namespace detail {

// Each row is nested exactly once.
constexpr bool nesting_holds_every_row_once()
{
    for (int row = 0; row < COMP_ELEMENT_COUNT; ++row) {
        int seen = 0;
        for (const CompRow r : SEARCH_NESTING)
            seen += static_cast<int>(r) == row;
        if (seen != 1)
            return false;
    }
    return true;
}

// A loop watches a row nested inside it, and the innermost watches none: its exit is the
// mass leaving the window.
constexpr bool watched_rows_lie_inside()
{
    for (int level = 0; level < COMP_ELEMENT_COUNT; ++level) {
        const int watched = SEARCH_WATCHED[level];
        if (watched < 0)
            continue;
        bool inside = false;
        for (int deeper = level + 1; deeper < COMP_ELEMENT_COUNT; ++deeper)
            inside = inside || static_cast<int>(SEARCH_NESTING[deeper]) == watched;
        if (!inside)
            return false;
    }
    return SEARCH_WATCHED[COMP_ELEMENT_COUNT - 1] < 0;
}

}  // namespace detail

static_assert(detail::nesting_holds_every_row_once());
static_assert(detail::watched_rows_lie_inside());

// Whether find_compositions lists every composition of these ranges: a loop's early exit
// reads its watched row, which is exact only when every row nested between the two (the
// labels 13C, D, 15N and Na) can take a single count; a loop of one count skips nothing.
// Otherwise find_formulas over the same rows is the complete search (run_ion_search
// switches to it).
constexpr bool classic_walk_complete(const ElementRanges& ranges)
{
    for (int level = 0; level < COMP_ELEMENT_COUNT; ++level) {
        const int watched = SEARCH_WATCHED[level];
        const ElementRange& own = ranges[row_index(SEARCH_NESTING[level])];
        if (watched < 0 || own.min == own.max)
            continue;
        for (int deeper = level + 1; static_cast<int>(SEARCH_NESTING[deeper]) != watched; ++deeper) {
            const ElementRange& r = ranges[row_index(SEARCH_NESTING[deeper])];
            if (r.min != r.max)
                return false;
        }
    }
    return true;
}
static_assert(classic_walk_complete(default_ranges()));

// The reason a request cannot be searched, or none.
SearchError check_request(const SearchRequest& request);

// Whether the innermost loops (N, 13C, C, D, H) are settled from a table built for the search.
// The results are the same either way; the table pays only for large searches.
enum class BlockTable {
    automatic,  // built when the search is large enough and the table small enough
    never,
    always,     // built whenever it can be (not for a negative tolerance or a huge table)
};

struct SearchOptions {
    BlockTable table = BlockTable::automatic;
    // Threads that share one search. The candidates still reach the sink in walk order,
    // from the calling thread, and every count is the same as on one thread.
    int threads = 1;
    // Runs a search however large its estimate (estimate_search); else one beyond the
    // limits is refused as too_large before it starts.
    bool force = false;
};

struct SearchResult {
    SearchError error = SearchError::none;
    SearchSummary summary;  // also handed to sink.end
    bool used_table = false;
    // Whether the table settles whole N loops (else one N count's block at a time, when
    // the N loop with its blocks would make the table too large).
    bool table_folds_n = false;
    // Loops the table left to the exact walk (N loops, or blocks when it does not fold N
    // in), because a mass lay too close to a bound to be decided from the table's sums.
    std::uint64_t exact_blocks = 0;
    SearchEstimate estimate;  // of a search refused as too_large
};

// The size of find_compositions(request, ...) on one thread, before it runs: empty for a
// request check_request refuses. Candidates are counted only where they may be many.
SearchEstimate estimate_search(const SearchRequest& request);

// Walks the counts and hands every accepted composition to sink. Nothing reaches the sink
// when the request is refused.
SearchResult find_compositions(const SearchRequest& request, SearchSink& sink, const SearchOptions& options);
SearchResult find_compositions(const SearchRequest& request, SearchSink& sink);

}  // namespace masstools
