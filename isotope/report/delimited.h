// The printer of every format of delimited rows (TSV, CSV): the same header row, rows and
// numbers, with the format's separator and quoting of the formula (its Delimiter).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "pattern_report.h"

namespace isotope {

std::unique_ptr<PatternReport> make_delimited_report(std::FILE* out, masstools::cli::Delimiter delimiter);

}  // namespace isotope
