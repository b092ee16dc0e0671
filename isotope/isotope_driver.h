// The isotope program: options, then one formula from the command line or many at the prompt.
#pragma once

#include <cstdio>
#include <span>

#include "masstools/pattern.h"
#include "option_table.h"

namespace isotope {

// Runs the whole program on the given streams and returns its exit status: 1 also when out
// could not take the output. The pattern's working arrays come from allocator.
int isotope_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err,
                 masstools::PeakAllocator& allocator = masstools::heap_allocator());

// The options, in the order of the help screen.
std::span<const masstools::cli::OptionEntry> isotope_options();

}  // namespace isotope
