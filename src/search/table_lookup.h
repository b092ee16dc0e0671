// The loops a search's table holds (block_table.h), settled by one lookup instead of
// walked. Internal to the library. The walk calls the lookup from one place in its loops
// and has it inlined there, as when the walk was one file: a plain inline function with
// external linkage is left out of line, hence always_inline here and in outer_rules.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "search/block_table.h"
#include "search/outer_rules.h"
#include "search/search_state.h"

namespace masstools::detail {

// Whether the nearest table values on either side of x lie so close to it that the
// table's sum and the exact row-order sum could fall on different sides.
[[gnu::always_inline]] inline bool too_close(const SortedIndex::Place& place, double x, double margin)
{
    return x - place.below <= margin || place.above - x <= margin;
}

// How many of the ascending values, about `step` apart, lie at or below x; -1 when one
// lies too close to call. The spacing only guesses the place; the values decide it.
long long count_at_or_below(const std::vector<double>& values, double x, double margin, double step);

// The loops the table holds, settled from it: what they evaluate, their candidates in
// walk order, and the state they leave for the outer loops' early exits. False when a
// mass lies too close to a bound to be decided from the table; nothing is changed then.
[[gnu::always_inline]] inline bool search_block_from_table(Search& s, double base)
{
    const InnerBlock& b = *s.block;
    const double room = s.upper - base;
    const double floor = s.lower - base;

    const SortedIndex::Place evaluated = b.evaluated_index.find(room, false);
    if (too_close(evaluated, room, s.margin))
        return false;
    // With N folded: the N counts the loop runs through without ending.
    long long passed = 0;
    if (b.folds_n && (passed = count_at_or_below(b.breaks, room, s.margin, COMP_ELEMENTS[N].mass)) < 0)
        return false;
    const bool ended_early = b.folds_n && passed < b.nn;
    long long stops = 0;  // C counts the last 13C count's C loop runs past, in the last block
    if (!ended_early && (stops = count_at_or_below(b.last_stops, room, s.margin, COMP_ELEMENTS[C].mass)) < 0)
        return false;

    int part = 0;
    int outer_rdb = 0;
    if (s.integer_rdb) {
        for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
            outer_rdb += s.counts[i] * b.outer_rdb_factor[i];
        // 2 * RDB = 2 + outer_rdb + the entry's share: whole only with shares of its parity.
        part = outer_rdb & 1;
    }
    const TableVector<double>& masses = b.entry_mass[part];
    const SortedIndex::Place first = b.entry_index[part].find(floor, true);
    if (too_close(first, floor, s.margin))
        return false;
    // The inner compositions inside the window follow the first one not below it.
    std::size_t end = first.position;
    while (end < masses.size() && masses[end] <= room)
        ++end;
    if ((end > first.position && room - masses[end - 1] <= s.margin) ||
        (end < masses.size() && masses[end] - room <= s.margin))
        return false;

    const std::uint64_t blocks = b.folds_n ? static_cast<std::uint64_t>(ended_early ? passed + 1 : b.nn) : 1;
    s.evaluated += b.always * blocks + evaluated.position;
    if (first.position < end) {
        update_outer_rules(s, b, s.rules);
        const TableVector<InnerBlock::Entry>& entries = b.entries[part];
        s.accepted.clear();
        for (std::size_t i = first.position; i < end; ++i) {
            const InnerBlock::Entry& e = entries[i];
            if (!(e.open_from <= room) || e.c < s.rules.least_c || e.n > s.rules.n_limit)
                continue;
            if (s.integer_rdb && 2 + outer_rdb + e.rdb < 0)
                continue;
            s.accepted.push_back(e.walk);
        }
        if (!s.deliver && s.integer_rdb) {
            s.found += s.accepted.size();  // every one of them passes: nothing more to work out
            s.accepted.clear();
        }
        std::sort(s.accepted.begin(), s.accepted.end());
        for (const std::uint32_t walk : s.accepted) {
            b.counts_of(walk, s.counts);
            const double mass = s.mass();
            const float rdb = formula_rdb(s.counts);
            if (!s.integer_rdb && !acceptable_rdb(rdb))
                continue;
            if (s.deliver)
                s.sink->candidate(*s.request, Candidate{s.counts, mass, rdb});
            ++s.found;
        }
    }

    // What the loops leave: the N loop ends where its block's C loop of the last 13C
    // count stopped at its first count, or runs to its end; that C loop stopped where its
    // first choice passed the window, or ran to its end.
    if (b.folds_n)
        record_loop_left(s, N, b.n0, b.n0 + static_cast<int>(passed));
    record_loop_left(s, C13, b.k0, b.k0 + b.nk);
    record_loop_left(s, C, b.c0, b.c0 + static_cast<int>(stops));
    record_loop_left(s, D, b.d0, b.d0 + b.nd);
    s.start_marks[H] = b.h0 - 1;
    s.left_first_at_or_above_lower = stops < static_cast<long long>(b.nc);
    return true;
}

}  // namespace masstools::detail
