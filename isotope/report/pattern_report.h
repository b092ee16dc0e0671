// Every record isotope prints, behind one interface with a printer per format (text.cpp:
// the bar chart, tsv.cpp, json.cpp, csv.cpp).
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "data_text.h"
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
    virtual void header() = 0;
    // The pattern of formula, labelled with the formula as given.
    virtual void pattern(std::string_view formula, const masstools::Pattern& pattern) = 0;
};

std::unique_ptr<PatternReport> make_text_report(bool fractional, std::FILE* out);
std::unique_ptr<PatternReport> make_tsv_report(std::FILE* out);
std::unique_ptr<PatternReport> make_json_report(std::FILE* out);
std::unique_ptr<PatternReport> make_csv_report(std::FILE* out);

// The printer of the format; fractional is the bar chart's -f.
std::unique_ptr<PatternReport> make_report(masstools::cli::Format format, bool fractional, std::FILE* out);

// The bar chart: one line per peak (mass, intensity, bar) and an empty line. Intensities
// are percent of the strongest peak, or with fractional set, fractions of the sum of all
// peaks.
void print_pattern(const masstools::Pattern& pattern, bool fractional, std::FILE* out);

// The sum of every peak's intensity, as the chart and the data formats take it.
double intensity_sum(const masstools::Pattern& pattern);

}  // namespace isotope
