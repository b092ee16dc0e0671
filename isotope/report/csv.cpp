// The TSV's rows, comma-separated: the formula is quoted where it must be (RFC 4180), and
// rows end with "\n" as in the TSV.
#include "pattern_report.h"

#include <string>

namespace isotope {

namespace {

using masstools::cli::append_number;

class CsvReport final : public PatternReport {
public:
    explicit CsvReport(std::FILE* out) : out_(out) {}

    void header(Records records) override { std::fputs(delimited_header(records, ',').c_str(), out_); }

    void pattern(std::string_view formula, const masstools::Pattern& pattern) override
    {
        const double sum = intensity_sum(pattern);
        std::string label;
        masstools::cli::append_csv_field(label, formula);
        std::string text;
        for (const masstools::Peak& peak : pattern.peaks) {
            text += label;
            text += ',';
            append_number(text, peak.mass);
            text += ',';
            append_number(text, static_cast<float>(peak.intensity * 100.0));
            text += ',';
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
        const std::string text = delimited_rows(records, formula, exact, ',', masstools::cli::append_csv_field);
        std::fwrite(text.data(), 1, text.size(), out_);
    }

    std::FILE* out_;
};

}  // namespace

std::unique_ptr<PatternReport> make_csv_report(std::FILE* out)
{
    return std::make_unique<CsvReport>(out);
}

}  // namespace isotope
