#include "report.h"

namespace emfind {

std::unique_ptr<Report> make_report(masstools::cli::Format format, const ReportSetup& setup, std::FILE* out)
{
    switch (format) {
    case masstools::cli::Format::tsv: return make_tsv_report(setup, out);
    case masstools::cli::Format::json: return make_json_report(setup, out);
    case masstools::cli::Format::csv: return make_csv_report(setup, out);
    case masstools::cli::Format::text: break;
    }
    return make_text_report(setup, out);
}

}  // namespace emfind
