// The isotope pattern as a text bar chart.
#pragma once

#include <cstdio>

#include "masstools/pattern.h"

namespace isotope {

// Longest bar, in asterisks, given to the strongest peak.
inline constexpr int BAR_WIDTH = 60;

// Prints one line per peak (mass, intensity, bar) and an empty line. Intensities are
// percent of the strongest peak, or with fractional set, fractions of the sum of all peaks.
void print_pattern(const masstools::Pattern& pattern, bool fractional, std::FILE* out);

}  // namespace isotope
