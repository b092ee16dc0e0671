// The isotope pattern as data: TSV rows (one per peak) and JSON Lines (one object per
// formula). The intensities are the single-precision values the bar chart shows, printed
// with the fewest digits that read back to the same value.
#pragma once

#include <cstdio>
#include <string_view>

#include "data_text.h"
#include "masstools/pattern.h"

namespace isotope {

// The header row of the TSV format; nothing for the others.
void print_pattern_header(masstools::cli::Format format, std::FILE* out);

// One row per peak (TSV: formula, nominal mass, percent of the strongest peak, fraction of
// all peaks) or one JSON object for the whole pattern, labelled with the formula as given.
void print_pattern_data(masstools::cli::Format format, std::string_view formula, const masstools::Pattern& pattern,
                        std::FILE* out);

}  // namespace isotope
