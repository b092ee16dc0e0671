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

// Builds the table the search is cheapest with, if any, into table, and lets s read it.
// The results are the same whichever is chosen.
void plan_table(const SearchRequest& request, const SearchOptions& options, Search& s, TableSlot& table);

}  // namespace masstools::detail
