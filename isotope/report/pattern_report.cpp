#include "pattern_report.h"

namespace isotope {

double intensity_sum(const masstools::Pattern& pattern)
{
    double sum = 0.0;
    for (const masstools::Peak& peak : pattern.peaks)
        sum += peak.intensity;
    return sum;
}

std::unique_ptr<PatternReport> make_report(masstools::cli::Format format, bool fractional, std::FILE* out)
{
    switch (format) {
    case masstools::cli::Format::tsv: return make_tsv_report(out);
    case masstools::cli::Format::json: return make_json_report(out);
    case masstools::cli::Format::csv: return make_csv_report(out);
    case masstools::cli::Format::text: break;
    }
    return make_text_report(fractional, out);
}

}  // namespace isotope
