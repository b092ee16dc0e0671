// The printer behind TSV and CSV: the same header row, rows and numbers, with the format's
// separator and quoting of text fields.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "report.h"

namespace emfind {

struct Delimiter {
    char separator;
    // Appends a text field (label, ion name) so that it never splits a row.
    void (*append_field)(std::string& row, std::string_view text);
};

std::unique_ptr<Report> make_delimited_report(const ReportSetup& setup, std::FILE* out, Delimiter delimiter);

}  // namespace emfind
