#include "report.h"

#include "fields.h"
#include "masstools/formula_text.h"

namespace emfind {

std::string Report::explained_formula() const
{
    return hill_.text(*setup_.formula);
}

std::string Report::outside_text(const masstools::Explanation& e) const
{
    const auto i = static_cast<std::size_t>(e.outside_row);
    return names_[i] + " " + std::to_string((*setup_.formula)[i]) +
           " not in " + std::to_string(searched_[i].range.min) + "-" + std::to_string(searched_[i].range.max);
}

std::string Report::reason(const masstools::IonExplanation& part) const
{
    using masstools::Exclusion;
    const masstools::Explanation& e = part.explanation;
    std::string text(masstools::exclusion_text(e.exclusion));
    switch (e.exclusion) {
    case Exclusion::listed: return "";
    case Exclusion::outside_range: return text + " (" + outside_text(e) + ")";
    case Exclusion::rule: return text + " (" + std::string(part.rule) + ")";
    default: return text;
    }
}

std::unique_ptr<Report> make_report(masstools::cli::Format format, const ReportSetup& setup, std::FILE* out)
{
    switch (format) {
    case masstools::cli::Format::tsv: return make_tsv_report(setup, out);
    case masstools::cli::Format::json: return make_json_report(setup, out);
    case masstools::cli::Format::csv: return make_csv_report(setup, out);
    case masstools::cli::Format::text:
    case masstools::cli::Format::svg: break;  // not one of emfind's formats
    }
    return make_text_report(setup, out);
}

}  // namespace emfind
