/*
 * Formats one ranked spectrum into a caller's string. The text format builds its block here, with
 * column widths fitted to the longest formula and ion, while TSV, CSV and JSON hand off to the
 * library's spectrum rows. spectra_header gives the column row those rows follow, and only the
 * delimited formats have one. Writing into a string instead of the file lets spectra be formatted
 * in any order and printed later.
 */
#include "report/spectra.h"

#include <algorithm>

#include "float_text.h"
#include "number_text.h"
#include "spectrum_rows.h"

namespace emfind {

namespace {

using masstools::cli::Format;

std::string fixed(double value, int precision)
{
    char text[352];
    // fixed_chars returns the end of the text it wrote, which bounds the string built from the
    // buffer.
    return std::string(text, masstools::cli::fixed_chars(text, text + sizeof text, value, precision));
}

// An intensity as a person reads it: one decimal where that shows it, else its shortest
// digits (fixed notation would print 2.5e-07 as 0.0 and 1e300 as three hundred digits).
std::string intensity_text(double value)
{
    // Values from 0.1 up to below 1e15 get one decimal (87.25 rounds to one place), while 0.05 or
    // 2e15 print in their shortest digits.
    return value >= 0.1 && value < 1e15 ? fixed(value, 1) : masstools::cli::shortest_text(value);
}

void pad_left(std::string& line, const std::string& text, std::size_t width)
{
    // A text wider than its width gets no padding and runs over, so a column grows instead of
    // cutting its value.
    line.append(width > text.size() ? width - text.size() : 0, ' ');
    line += text;
}

void pad_right(std::string& line, std::string_view text, std::size_t width)
{
    line += text;
    line.append(width > text.size() ? width - text.size() : 0, ' ');
}

// text with its control characters but tab as '?': an mzML id may hold any (&#10;, &#27;),
// which would break the block or reach the terminal as an escape.
void append_printable(std::string& out, std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // DEL (0x7f) is replaced like the controls below 0x20, while bytes above 0x7f pass
        // unchanged, so UTF-8 titles keep their characters.
        out += (byte < 0x20 && c != '\t') || byte == 0x7f ? '?' : c;
    }
}

// Spectrum 3: caffeine
//   a.mgf line 14, precursor m/z 195.0877 [M+H]+
//   rank  formula    ion     score   explained  intensity  error
//      1  C8H10N4O2  [M+H]+  0.9312  12 of 15   87.2 %     0.41 ppm
void append_text(std::string& out, std::size_t number, const masstools::Spectrum& spectrum,
                 const masstools::SpectrumRanking& ranking, bool annotate)
{
    out += "Spectrum " + std::to_string(number);
    if (!spectrum.title.empty()) {
        out += ": ";
        append_printable(out, spectrum.title);
    }
    out += "\n  " + spectrum.source + " line " + std::to_string(spectrum.line) + ", precursor m/z " +
           fixed(spectrum.precursor_mz, 4);
    if (!spectrum.ion_type.empty())
        out += " " + spectrum.ion_type;
    out += '\n';
    // With no candidates the header row and the candidate lines are skipped, but the --top note
    // and the limit line may still follow.
    if (ranking.candidates.empty())
        out += "  No candidate formula.\n";
    // The widths start at the header words' lengths ("formula" 7, "ion" 3), so a header never
    // overruns its column; a 9-character formula widens the column to 11 with the two gap spaces.
    std::size_t formula_width = 7, ion_width = 3;
    for (const masstools::RankedCandidate& c : ranking.candidates) {
        formula_width = std::max(formula_width, c.formula.size());
        ion_width = std::max(ion_width, c.ion.size());
    }
    if (!ranking.candidates.empty()) {
        std::string head = "  rank  ";
        pad_right(head, "formula", formula_width + 2);
        pad_right(head, "ion", ion_width + 2);
        // These fixed header widths match the pad_left widths below: score 8, explained 11,
        // intensity 11, error 14.
        head += "   score  explained  intensity   error (ppm)\n";
        out += head;
    }
    for (const masstools::RankedCandidate& c : ranking.candidates) {
        std::string line = "  ";
        pad_left(line, std::to_string(c.rank), 4);
        line += "  ";
        pad_right(line, c.formula, formula_width + 2);
        pad_right(line, c.ion, ion_width + 2);
        pad_left(line, fixed(c.score, 4), 8);
        pad_left(line, std::to_string(c.explained_peaks) + " of " + std::to_string(c.peaks), 11);
        // explained_intensity is a fraction and prints as a percentage: 0.872 becomes "87.2 %".
        pad_left(line, fixed(100.0 * c.parts.explained_intensity, 1) + " %", 11);
        pad_left(line, fixed(c.error_ppm, 2), 14);
        out += line + '\n';
        if (!annotate)
            continue;
        for (const masstools::PeakAnnotation& a : c.annotations) {
            out += "        m/z " + fixed(a.mz, 4) + "  intensity " + intensity_text(a.intensity) + "  " + a.fragment;
            if (!a.loss.empty())
                out += " (loss " + a.loss + ")";
            out += "  " + fixed(a.error_ppm, 2) + " ppm\n";
        }
    }
    // found counts the candidates before --top cut the list: found 12 with 5 shown prints "7 more
    // of 12 candidates not shown".
    if (ranking.found > ranking.candidates.size())
        out += "  " + std::to_string(ranking.found - ranking.candidates.size()) + " more of " +
               std::to_string(ranking.found) + " candidates not shown (--top).\n";
    if (!ranking.limit.empty())
        out += "  Limit: " + ranking.limit + "\n";
    out += '\n';
}

}  // namespace

std::string spectra_header(Format format, bool annotate)
{
    const std::optional<masstools::cli::Delimiter> delimiter = masstools::cli::delimiter_of(format);
    // Text and JSON have no column row, so nothing comes before the first spectrum.
    if (!delimiter)
        return {};
    std::string row;
    for (const std::string_view column : masstools::cli::spectrum_columns(annotate)) {
        // The separator goes only between columns, never leading or trailing.
        if (!row.empty())
            row += delimiter->separator;
        row += column;
    }
    return row + '\n';
}

void append_spectrum(std::string& out, Format format, std::size_t number, const masstools::Spectrum& spectrum,
                     const masstools::SpectrumRanking& ranking, bool annotate)
{
    if (format == Format::text)
        append_text(out, number, spectrum, ranking, annotate);
    else
        masstools::cli::append_spectrum_rows(out, format, number, spectrum, ranking, annotate);
}

}  // namespace emfind
