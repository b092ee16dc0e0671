// The printer behind TSV and CSV: the same header row, rows and numbers, with the format's
// separator and quoting of the formula.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "pattern_report.h"

namespace isotope {

struct Delimiter {
    char separator;
    // Appends a text field (the formula as given) so that it never splits a row.
    void (*append_field)(std::string& row, std::string_view text);
};

std::unique_ptr<PatternReport> make_delimited_report(std::FILE* out, Delimiter delimiter);

}  // namespace isotope
