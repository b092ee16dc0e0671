// The candidate lines of the text report, written without printf: a wide search lists
// millions of them, and formatting was most of the time they took.
#pragma once

#include <span>
#include <string>

#include "masstools/comp_elements.h"

namespace emfind {

// Appends exactly what printf gives for "%s%d." per row with a count above 0, then
// "\t\t%.1f\t%.4f\t%+.1f mmu \n" with the RDB, the mass and the deviation in mmu.
void append_candidate_line(std::string& out, std::span<const int> counts, float rdb, double mass,
                           double deviation_mmu);

// Appends exactly what printf gives for "%.<precision>f", or with sign for "%+.<precision>f".
void append_fixed(std::string& out, double value, int precision, bool sign = false);

}  // namespace emfind
