// Every record isotope prints, behind one interface with a printer per format (text.cpp:
// the bar chart, delimited.cpp: TSV and CSV, json.cpp, svg.cpp: the plot of a profile).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data_text.h"
#include "exact_run.h"
#include "masstools/pattern.h"

namespace isotope {

// Longest bar, in asterisks, given to the strongest peak.
inline constexpr int BAR_WIDTH = 60;

// The data formats show the single-precision intensities the bar chart shows, printed with
// the fewest digits that read back to the same value.
class PatternReport {
public:
    virtual ~PatternReport() = default;
    // The header row, once before the first pattern; nothing in the text report.
    virtual void header(Records records = Records::nominal) = 0;
    // The pattern of formula, labelled with the formula as given.
    virtual void pattern(std::string_view formula, const masstools::Pattern& pattern) = 0;
    // The records of an exact run: exact.fine's sticks, exact.resolved's centroids, or
    // exact.profile's points.
    virtual void fine(std::string_view formula, const ExactPattern& exact) = 0;
    virtual void centroids(std::string_view formula, const ExactPattern& exact) = 0;
    virtual void profile(std::string_view formula, const ExactPattern& exact) = 0;
};

std::unique_ptr<PatternReport> make_text_report(bool fractional, std::FILE* out);
std::unique_ptr<PatternReport> make_json_report(std::FILE* out);
// The plot of one formula's profile with its centroids; it prints no nominal pattern and no
// fine sticks.
std::unique_ptr<PatternReport> make_svg_report(std::FILE* out);

// The printer of the format; fractional is the bar chart's -f.
std::unique_ptr<PatternReport> make_report(masstools::cli::Format format, bool fractional, std::FILE* out);

// The bar chart: one line per peak (mass, intensity, bar) and an empty line. Intensities
// are percent of the strongest peak, or with fractional set, fractions of the sum of all
// peaks.
void print_pattern(const masstools::Pattern& pattern, bool fractional, std::FILE* out);

// The sum of every peak's intensity, as the chart and the data formats take it.
double intensity_sum(const masstools::Pattern& pattern);

// The probability of all molecules that the records leave out: below the threshold or the
// coverage, or pruned on the way.
double fine_not_shown(const ExactPattern& exact);
double centroids_not_shown(const ExactPattern& exact);

// A fine stick's m/z (the neutral mass at charge 0) and its percent of the most probable
// isotopologue.
double fine_mz(const ExactPattern& exact, std::size_t stick);
double fine_percent(const ExactPattern& exact, std::size_t stick);

// TSV and CSV rows of the exact records: fields joined by separator, text fields as field
// writes them (append_tsv_field, append_csv_field).
using FieldWriter = void (*)(std::string&, std::string_view);
std::string delimited_header(Records records, char separator);
std::string delimited_rows(Records records, std::string_view formula, const ExactPattern& exact, char separator,
                           FieldWriter field);


}  // namespace isotope
