// The walk over the count combinations, loop by loop from the outermost row in.
// Internal to the library.
#pragma once

#include "search/search_state.h"

namespace masstools::detail {

// Walks the loops from `level` in, with base the mass of the rows outside it (charge
// included), and leaves what the early exits of the loops outside it read.
void search(Search& s, int level, double base);

}  // namespace masstools::detail
