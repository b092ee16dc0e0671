// One JSON object per formula, its peaks in an array.
#include "pattern_report.h"

#include <string>

namespace isotope {

namespace {

using masstools::cli::append_number;

class JsonReport final : public PatternReport {
public:
    explicit JsonReport(std::FILE* out) : out_(out) {}

    void header() override {}

    void pattern(std::string_view formula, const masstools::Pattern& pattern) override
    {
        const double sum = intensity_sum(pattern);
        std::string text = "{\"formula\":";
        masstools::cli::append_json_string(text, formula);
        text += ",\"peaks\":[";
        bool first = true;
        for (const masstools::Peak& peak : pattern.peaks) {
            text += first ? "{\"mass\":" : ",{\"mass\":";
            first = false;
            append_number(text, peak.mass);
            text += ",\"percent\":";
            append_number(text, static_cast<float>(peak.intensity * 100.0));
            text += ",\"fraction\":";
            append_number(text, static_cast<float>(peak.intensity / sum));
            text += '}';
        }
        text += "]}\n";
        std::fwrite(text.data(), 1, text.size(), out_);
    }

private:
    std::FILE* out_;
};

}  // namespace

std::unique_ptr<PatternReport> make_json_report(std::FILE* out)
{
    return std::make_unique<JsonReport>(out);
}

}  // namespace isotope
