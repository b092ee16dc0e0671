// Tab-separated rows: a backslash, tab, line feed or carriage return in the formula is
// written \\, \t, \n or \r.
#include "delimited.h"

namespace isotope {

std::unique_ptr<PatternReport> make_tsv_report(std::FILE* out)
{
    return make_delimited_report(out, Delimiter{'\t', masstools::cli::append_tsv_field});
}

}  // namespace isotope
