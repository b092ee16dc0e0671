/*
 * Holds the explanation texts that every printer shares, and picks the printer for a format. The
 * texts read the alphabet, names and Hill writer that set_searched stored, so they describe an m/z
 * only after set_searched has run for it. make_report tries the delimited formats first, then
 * JSON, and falls back to the text report.
 */
#include "report.h"

#include "delimited.h"
#include "fields.h"
#include "masstools/formula_text.h"

namespace emfind {

std::string Report::explained_formula() const
{
    return hill_.text(*setup_.formula);
}

std::string Report::outside_text(const masstools::Explanation& e) const
{
    // outside_row is signed and is cast to index names_, the formula and searched_ together;
    // callers reach this only with a row at or above 0 (the outside_range case in reason, a
    // nonnegative row in the text report).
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
    // A listed formula has no reason, so the printers get an empty string for it.
    case Exclusion::listed: return "";
    case Exclusion::outside_range: return text + " (" + outside_text(e) + ")";
    case Exclusion::rule: return text + " (" + std::string(part.rule) + ")";
    default: return text;
    }
}

std::unique_ptr<Report> make_report(masstools::cli::Format format, const ReportSetup& setup, std::FILE* out)
{
    if (const std::optional<masstools::cli::Delimiter> delimiter = masstools::cli::delimiter_of(format))
        return make_delimited_report(setup, out, *delimiter);
    if (format == masstools::cli::Format::json)
        return make_json_report(setup, out);
    return make_text_report(setup, out);
}

}  // namespace emfind
