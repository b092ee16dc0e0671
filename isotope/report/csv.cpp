// The TSV's rows, comma-separated: the formula is quoted where it must be (RFC 4180), and
// rows end with "\n" as in the TSV.
#include "delimited.h"

namespace isotope {

std::unique_ptr<PatternReport> make_csv_report(std::FILE* out)
{
    return make_delimited_report(out, Delimiter{',', masstools::cli::append_csv_field});
}

}  // namespace isotope
