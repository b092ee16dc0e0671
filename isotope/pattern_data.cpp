/*
 * Writes patterns as TSV or JSON Lines: print_pattern_header once, for TSV only, then
 * print_pattern_data once per formula. Each call builds its whole text in a string and hands it to
 * out in one fwrite.
 */
#include "pattern_data.h"

#include <string>

namespace isotope {

using masstools::cli::append_json_string;
using masstools::cli::append_number;
using masstools::cli::Format;

void print_pattern_header(Format format, std::FILE* out)
{
    if (format == Format::tsv)
        std::fputs("formula\tmass\tpercent\tfraction\n", out);
}

void print_pattern_data(Format format, std::string_view formula, const masstools::Pattern& pattern, std::FILE* out)
{
    // The same sum and roundings as the bar chart, so each figure is the one it shows.
    double sum = 0.0;
    // The fraction's divisor is the sum of all listed intensities, taken in double.
    for (const masstools::Peak& peak : pattern.peaks)
        sum += peak.intensity;
    std::string text;
    std::string label;
    if (format == Format::json) {
        text = "{\"formula\":";
        append_json_string(text, formula);
        text += ",\"peaks\":[";
    } else {
        // The TSV label is escaped once and repeated at the head of each row.
        masstools::cli::append_tsv_field(label, formula);
    }
    bool first = true;
    for (const masstools::Peak& peak : pattern.peaks) {
        // Both figures are rounded to float before printing, so JSON and TSV print the same
        // digits.
        const float percent = static_cast<float>(peak.intensity * 100.0);
        const float fraction = static_cast<float>(peak.intensity / sum);
        if (format == Format::json) {
            // first keeps commas only between objects; a pattern without peaks gives "peaks":[] in
            // JSON and no rows in TSV.
            text += first ? "{\"mass\":" : ",{\"mass\":";
            append_number(text, peak.mass);
            text += ",\"percent\":";
            append_number(text, percent);
            text += ",\"fraction\":";
            append_number(text, fraction);
            text += '}';
        } else {
            text += label;
            text += '\t';
            append_number(text, peak.mass);
            text += '\t';
            append_number(text, percent);
            text += '\t';
            append_number(text, fraction);
            text += '\n';
        }
        first = false;
    }
    if (format == Format::json)
        text += "]}\n";
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace isotope
