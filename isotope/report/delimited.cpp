// Rows of fields under one header row, the layout TSV and CSV share: one row per peak
// (formula, nominal mass, percent of the strongest peak, fraction of all peaks), per
// isotopologue, centroid or profile point. Only the separator and the way the formula is
// kept from splitting its row differ: the format's Delimiter (delimiter_of).
#include "delimited.h"

#include <string>

namespace isotope {

namespace {

using masstools::cli::append_number;

class DelimitedReport final : public PatternReport {
public:
    DelimitedReport(std::FILE* out, masstools::cli::Delimiter delimiter)
        : out_(out), sep_(delimiter.separator), field_(delimiter.append_field)
    {
    }

    void header(Records records) override { std::fputs(delimited_header(records, sep_).c_str(), out_); }

    void pattern(std::string_view formula, const masstools::Pattern& pattern) override
    {
        const double sum = intensity_sum(pattern);
        std::string label;
        field_(label, formula);
        std::string text;
        for (const masstools::Peak& peak : pattern.peaks) {
            text += label;
            text += sep_;
            append_number(text, peak.mass);
            text += sep_;
            append_number(text, static_cast<float>(peak.intensity * 100.0));
            text += sep_;
            append_number(text, static_cast<float>(peak.intensity / sum));
            text += '\n';
        }
        std::fwrite(text.data(), 1, text.size(), out_);
    }

    void fine(std::string_view formula, const ExactPattern& exact) override { rows(Records::fine, formula, exact); }
    void centroids(std::string_view formula, const ExactPattern& exact) override
    {
        rows(Records::centroids, formula, exact);
    }
    void profile(std::string_view formula, const ExactPattern& exact) override
    {
        rows(Records::profile, formula, exact);
    }

private:
    void rows(Records records, std::string_view formula, const ExactPattern& exact)
    {
        const std::string text = delimited_rows(records, formula, exact, sep_, field_);
        std::fwrite(text.data(), 1, text.size(), out_);
    }

    std::FILE* out_;
    const char sep_;
    void (*const field_)(std::string&, std::string_view);
};

}  // namespace

std::unique_ptr<PatternReport> make_delimited_report(std::FILE* out, masstools::cli::Delimiter delimiter)
{
    return std::make_unique<DelimitedReport>(out, delimiter);
}

}  // namespace isotope
