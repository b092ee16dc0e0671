// The rules of the rows outside the table, kept per search: the least C count the ratio
// rules leave an inner composition, and the N counts the element count rules allow.
// Internal to the library.
#pragma once

#include <algorithm>
#include <vector>

#include "search/block_table.h"
#include "search/search_state.h"

namespace masstools::detail {

// The smallest C count in [c0, c0 + nc] for which the ratio rule of one outer element
// (N, O, P or S) passes with `count` atoms of it, as plausible() decides it; c0 + nc when
// none does. The ratio rules only ease as C grows.
[[gnu::always_inline]] inline int least_carbon_for(CompRow row, int count, int c0, int nc)
{
    int lo = c0, hi = c0 + nc;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        Composition counts{};
        counts[C] = mid;
        counts[row_index(row)] = count;
        if (plausible(counts))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Per outer element, its least C count for each count in its range.
struct LeastCarbon {
    static constexpr CompRow ROWS[4] = {CompRow::N, CompRow::O, CompRow::P, CompRow::S};
    std::vector<int> least[4];
    int first[4] = {};

    // False when a range is too long to tabulate.
    bool build(const SearchRequest& request, int c0, int nc)
    {
        for (int r = 0; r < 4; ++r) {
            const ElementRange range = request.ranges[row_index(ROWS[r])];
            if (range.max - range.min >= 65536)
                return false;
            first[r] = range.min;
            for (int n = range.min; n <= range.max; ++n)
                least[r].push_back(least_carbon_for(ROWS[r], n, c0, nc));
        }
        return true;
    }
};

// The element count rules on whole counts, as plausible() decides them.
bool count_rules_ok(int n, int o, int p, int s);

[[gnu::always_inline]] inline void update_outer_rules(const Search& s, const InnerBlock& b, OuterRules& rules)
{
    const Composition& counts = s.counts;
    const int n = b.folds_n ? -1 : counts[row_index(CompRow::N)], o = counts[row_index(CompRow::O)],
              p = counts[row_index(CompRow::P)], sulphur = counts[row_index(CompRow::S)];
    if (rules.key[0] == n && rules.key[1] == o && rules.key[2] == p && rules.key[3] == sulphur)
        return;
    rules.key[0] = n;
    rules.key[1] = o;
    rules.key[2] = p;
    rules.key[3] = sulphur;
    int least = b.c0;
    for (int r = b.folds_n ? 1 : 0; r < 4; ++r) {
        const int count = counts[row_index(LeastCarbon::ROWS[r])];
        const int c = s.least_c != nullptr ? s.least_c->least[r][static_cast<std::size_t>(count - s.least_c->first[r])]
                                           : least_carbon_for(LeastCarbon::ROWS[r], count, b.c0, b.nc);
        least = std::max(least, c);
    }
    rules.least_c = least;
    if (!b.folds_n) {
        // One N count: the count rules pass or fail the whole block.
        if (!count_rules_ok(n, o, p, sulphur))
            rules.least_c = b.c0 + b.nc;
        rules.n_limit = n;
        return;
    }
    // More N only makes a count rule fire: the allowed N counts are those up to a limit.
    long long lo = b.n0 - 1, hi = static_cast<long long>(b.n0) + b.nn - 1;
    while (lo < hi) {
        const long long mid = lo + (hi - lo + 1) / 2;
        if (count_rules_ok(static_cast<int>(mid), o, p, sulphur))
            lo = mid;
        else
            hi = mid - 1;
    }
    rules.n_limit = lo;
}

}  // namespace masstools::detail
