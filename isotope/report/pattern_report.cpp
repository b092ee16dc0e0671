/*
 * Holds the arithmetic that the text, JSON and delimited printers share, so all of them show the
 * same numbers: intensity sums, not-shown fractions, and a stick's m/z and percent. It also builds
 * the header and row text for TSV and CSV, where the column names in delimited_header must stay in
 * the order delimited_rows writes the fields. make_report chooses the printer for a format.
 */
#include "pattern_report.h"

#include <algorithm>

#include "delimited.h"

namespace isotope {

double intensity_sum(const masstools::Pattern& pattern)
{
    double sum = 0.0;
    for (const masstools::Peak& peak : pattern.peaks)
        sum += peak.intensity;
    return sum;
}

// Coverage is the probability the fine sticks account for. The clamp keeps a coverage slightly
// above 1 from printing a negative share; a coverage of 0.995 gives 0.005.
double fine_not_shown(const ExactPattern& exact)
{
    return std::max(0.0, 1.0 - exact.fine.coverage);
}

// Centroid fractions of 0.7 and 0.29 give 0.01 not shown.
double centroids_not_shown(const ExactPattern& exact)
{
    double shown = 0.0;
    for (const masstools::Centroid& c : exact.resolved.centroids)
        shown += c.fraction;
    return std::max(0.0, 1.0 - shown);
}

double fine_mz(const ExactPattern& exact, std::size_t stick)
{
    return masstools::stick_mz(exact.fine.sticks[stick].mass, exact.charge);
}

double fine_percent(const ExactPattern& exact, std::size_t stick)
{
    // The most probable stick prints 100; every other stick is scaled against it.
    return exact.fine.sticks[stick].probability / exact.fine.highest * 100.0;
}

// The default names serve Records::nominal. The space-separated list turns into separated columns,
// so a comma separator with profile gives "formula,mz,percent\n".
std::string delimited_header(Records records, char separator)
{
    const char* names = "formula mass percent fraction";
    switch (records) {
    case Records::fine: names = "formula mz percent fraction nominal isotopes not_shown"; break;
    case Records::centroids: names = "formula mz percent fraction not_shown"; break;
    case Records::profile: names = "formula mz percent"; break;
    case Records::nominal: break;
    }
    std::string line = names;
    std::replace(line.begin(), line.end(), ' ', separator);
    return line + '\n';
}

std::string delimited_rows(Records records, std::string_view formula, const ExactPattern& exact, char separator,
                           FieldWriter field)
{
    using masstools::cli::append_number;
    // The formula passes through field once, quoted or escaped as the format needs, and is reused
    // as the first column of every row.
    std::string label;
    field(label, formula);
    std::string text;
    // Writes the three columns every record kind begins with. Callers append the remaining fields
    // and the newline.
    const auto row = [&](double mz, double percent) {
        text += label;
        text += separator;
        append_number(text, mz);
        text += separator;
        append_number(text, percent);
    };
    // Records::nominal matches no branch and yields an empty string.
    if (records == Records::fine) {
        // Computed once per formula, so every row of the formula repeats the same value.
        const double not_shown = fine_not_shown(exact);
        for (std::size_t i = 0; i < exact.fine.sticks.size(); ++i) {
            row(fine_mz(exact, i), fine_percent(exact, i));
            text += separator;
            append_number(text, exact.fine.sticks[i].probability);
            text += separator;
            append_number(text, exact.fine.sticks[i].nominal);
            text += separator;
            field(text, masstools::isotope_label(exact.fine, i));
            text += separator;
            append_number(text, not_shown);
            text += '\n';
        }
    } else if (records == Records::centroids) {
        const double not_shown = centroids_not_shown(exact);
        for (const masstools::Centroid& c : exact.resolved.centroids) {
            row(c.mz, c.percent);
            text += separator;
            append_number(text, c.fraction);
            text += separator;
            append_number(text, not_shown);
            text += '\n';
        }
    } else if (records == Records::profile) {
        for (const masstools::ProfilePoint& p : exact.profile) {
            row(p.mz, p.percent);
            text += '\n';
        }
    }
    return text;
}

// Delimited formats are checked first. Any format that is not delimited, json or svg falls back to
// the bar chart, the only printer that reads fractional.
std::unique_ptr<PatternReport> make_report(masstools::cli::Format format, bool fractional, std::FILE* out)
{
    if (const std::optional<masstools::cli::Delimiter> delimiter = masstools::cli::delimiter_of(format))
        return make_delimited_report(out, *delimiter);
    if (format == masstools::cli::Format::json)
        return make_json_report(out);
    if (format == masstools::cli::Format::svg)
        return make_svg_report(out);
    return make_text_report(fractional, out);
}

}  // namespace isotope
