// The state one search changes, shared by the parts of the search: the walk, the table
// lookup, the outer rules and the parallel walk. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "masstools/composition_search.h"
#include "masstools/formula_rules.h"

namespace masstools::detail {

struct InnerBlock;
struct LeastCarbon;

constexpr int C_LEVEL = COMP_ELEMENT_COUNT - 3;  // C, then D, then H innermost
constexpr int BLOCK_LEVEL = C_LEVEL - 1;         // 13C: the block the table settles
static_assert(SEARCH_NESTING[BLOCK_LEVEL] == CompRow::C13 && SEARCH_WATCHED[BLOCK_LEVEL] < 0);
constexpr int N_LEVEL = BLOCK_LEVEL - 1;  // N: the loop the table settles with N folded in
static_assert(SEARCH_NESTING[N_LEVEL] == CompRow::N && SEARCH_WATCHED[N_LEVEL] == static_cast<int>(CompRow::C));
static_assert(SEARCH_NESTING[C_LEVEL] == CompRow::C && SEARCH_NESTING[C_LEVEL + 1] == CompRow::D &&
              SEARCH_NESTING[C_LEVEL + 2] == CompRow::H &&
              SEARCH_WATCHED[C_LEVEL] == static_cast<int>(CompRow::H));

constexpr std::size_t C = row_index(CompRow::C);
constexpr std::size_t C13 = row_index(CompRow::C13);
constexpr std::size_t D = row_index(CompRow::D);
constexpr std::size_t H = row_index(CompRow::H);
constexpr std::size_t N = row_index(CompRow::N);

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

// The rules of the rows outside the table, for the counts they have now: the least C
// count an inner composition needs, and the largest N count the element count rules
// allow. Kept per search, as the rows that decide them change seldom between lookups.
struct OuterRules {
    int key[4] = {-1, -1, -1, -1};  // N (when not folded), O, P, S
    int least_c = 0;
    long long n_limit = 0;
};

// Everything one search changes: the composition being tried, where each loop started,
// and the counters.
struct Search : Window {
    const SearchRequest* request;
    SearchSink* sink;
    bool deliver = true;  // whether the sink wants the candidates, or only their number
    double charge;
    Composition counts{};
    Composition start_marks{};
    // True when the last H loop ended at its first count with a mass not below lower: only
    // then can an outer loop's early exit fire, as its watched loop was left at its start.
    bool left_first_at_or_above_lower = false;
    std::uint64_t found = 0;
    std::uint64_t evaluated = 0;
    const InnerBlock* block = nullptr;
    int table_level = -1;  // the loop the table settles: N's, or 13C's
    OuterRules rules;
    const LeastCarbon* least_c = nullptr;
    // The block's rules decided on integers (exact while every RDB sum fits a float's
    // integers); otherwise formula_rdb decides each candidate.
    bool integer_rdb = false;
    std::uint64_t exact_blocks = 0;
    std::vector<std::uint32_t> accepted;  // walk indexes of one block, reused

    double mass() const { return formula_mass(counts, charge); }
    const ElementRange& range(std::size_t row) const { return request->ranges[row]; }
};

// The early exit of the outer loops. After its inner loops, the loop at a level stops when
// the loop of the row it watches was left at its first count and the last H loop at its
// first count with a mass not below the window: the lightest choice inside already lay
// above the window, and a larger count of this loop only adds mass. A loop was left at its
// first count exactly when its count is one past its start mark (min - 1): one that went
// on has moved past it, and one that ran to its end stands at max + 1. These values are
// all the exit reads, so whatever settles inner loops without walking them (the table
// lookup, the replay of a task) makes it fire where the walk would by leaving the same.
inline bool exit_after_inner(const Search& s, int watched)
{
    if (watched < 0)
        return false;
    const std::size_t w = static_cast<std::size_t>(watched);
    return s.counts[w] == s.start_marks[w] + 1 && s.left_first_at_or_above_lower;
}

// Records that the loop of row started at first and was left at count stopped_at (its
// max + 1 when it ran to its end).
inline void record_loop_left(Search& s, std::size_t row, int first, int stopped_at)
{
    s.start_marks[row] = first - 1;
    s.counts[row] = stopped_at;
}

}  // namespace masstools::detail
