// The literal pattern computation that the program's fast one must match bit for bit: every
// atom allocates and clears the whole mass window, and pruning shifts the rest down.
#pragma once

#include <cstdio>

#include "pattern.h"

// Same result, output and failure as compute_pattern.
bool compute_pattern_reference(const Formula& f, Pattern& result, std::FILE* out);

// Same result as add_element.
bool add_element_reference(Pattern& pattern, ElementRef element);
