// Which table a search builds, if any, and building it: the walk's size estimated on a
// grid of masses, weighed against the tables' sizes. Internal to the library.
#pragma once

#include "search/block_table.h"
#include "search/outer_rules.h"
#include "search/search_state.h"

namespace masstools::detail {

// The table of a search and what building it needs; it outlives every walk that reads it.
struct TableSlot {
    InnerBlock block{};
    LeastCarbon least_c;
};

// About how often the walk runs its N loops, its blocks (13C loops) and its H loops: the
// compositions of the rows outside each whose mass still leaves room for the lightest
// choice of the rows inside it, counted on a grid of masses. The early exits make the
// walk visit about these; an estimate only, to weigh the tables' costs.
struct WalkSize {
    double n_loops = 0.0;
    double blocks = 0.0;
    double h_loops = 0.0;
};

WalkSize estimate_walk(const SearchRequest& request, double upper);

// Below this bound on its H loops a search is too small to weigh its tables.
inline constexpr double SMALL_WALK = 1048576.0;

// What a search costs on each way through it, in nanoseconds on the given threads.
struct WalkCosts {
    double reach = 0.0;         // no block of the search sees more room
    double h_loop_bound = 1.0;  // the product of the ranges of the rows outside H
    bool weighed = false;       // false: a small search, nothing below is set
    WalkSize walk;
    double walk_ns = 0.0;       // the walk alone (unweighed: its bound)
    double block_points = 0.0;  // the table of the block alone
    double block_ns = 0.0;
    double folded_points = 0.0;  // the table with the N loop folded in
    double folded_ns = 0.0;
};

WalkCosts weigh_walk(const SearchRequest& request, double upper, int threads, bool always_weigh);

// Builds the table the search is cheapest with, if any, into table, and lets s read it.
// The results are the same whichever is chosen.
void plan_table(const SearchRequest& request, const SearchOptions& options, Search& s, TableSlot& table);

}  // namespace masstools::detail
