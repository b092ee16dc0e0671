// Comma-separated rows (RFC 4180 quoting, "\n" line ends as in the TSV) with the TSV's
// header row, rows and numbers: only the quoting of text fields differs.
#include "delimited.h"

namespace emfind {

std::unique_ptr<Report> make_csv_report(const ReportSetup& setup, std::FILE* out)
{
    return make_delimited_report(setup, out, Delimiter{',', masstools::cli::append_csv_field});
}

}  // namespace emfind
