// The literal pattern computation that the library's fast one must match bit for bit: every
// atom allocates and clears the whole mass window, and pruning shifts the rest down.
#pragma once

#include "masstools/pattern.h"

// Same result as masstools::compute_pattern.
masstools::PatternResult compute_pattern_reference(const masstools::Formula& formula,
                                                   const masstools::ElementTable& table,
                                                   masstools::PeakAllocator& allocator = masstools::heap_allocator());
