// One row per peak: formula, nominal mass, percent of the strongest peak, fraction of all
// peaks.
#include "pattern_report.h"

#include <string>

namespace isotope {

namespace {

using masstools::cli::append_number;

class TsvReport final : public PatternReport {
public:
    explicit TsvReport(std::FILE* out) : out_(out) {}

    void header(Records records) override { std::fputs(delimited_header(records, '	').c_str(), out_); }

    void pattern(std::string_view formula, const masstools::Pattern& pattern) override
    {
        const double sum = intensity_sum(pattern);
        std::string label;
        masstools::cli::append_tsv_field(label, formula);
        std::string text;
        for (const masstools::Peak& peak : pattern.peaks) {
            text += label;
            text += '\t';
            append_number(text, peak.mass);
            text += '\t';
            append_number(text, static_cast<float>(peak.intensity * 100.0));
            text += '\t';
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
        const std::string text = delimited_rows(records, formula, exact, '\t', masstools::cli::append_tsv_field);
        std::fwrite(text.data(), 1, text.size(), out_);
    }

    std::FILE* out_;
};

}  // namespace

std::unique_ptr<PatternReport> make_tsv_report(std::FILE* out)
{
    return std::make_unique<TsvReport>(out);
}

}  // namespace isotope
