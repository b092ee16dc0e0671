// The printer of every format of delimited rows (TSV, CSV): the same header row, rows and
// numbers, with the format's separator and quoting of text fields (its Delimiter).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "report.h"

namespace emfind {

std::unique_ptr<Report> make_delimited_report(const ReportSetup& setup, std::FILE* out,
                                              masstools::cli::Delimiter delimiter);

}  // namespace emfind
