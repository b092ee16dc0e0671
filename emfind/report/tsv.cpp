// Tab-separated rows: a backslash, tab, line feed or carriage return in a text field is
// written \\, \t, \n or \r.
#include "delimited.h"

namespace emfind {

std::unique_ptr<Report> make_tsv_report(const ReportSetup& setup, std::FILE* out)
{
    return make_delimited_report(setup, out, Delimiter{'\t', masstools::cli::append_tsv_field});
}

}  // namespace emfind
