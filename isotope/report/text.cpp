// The bar chart.
#include "pattern_report.h"

namespace isotope {

namespace {

class TextReport final : public PatternReport {
public:
    TextReport(bool fractional, std::FILE* out) : fractional_(fractional), out_(out) {}
    void header() override {}
    void pattern(std::string_view, const masstools::Pattern& pattern) override
    {
        print_pattern(pattern, fractional_, out_);
    }

private:
    bool fractional_;
    std::FILE* out_;
};

}  // namespace

void print_pattern(const masstools::Pattern& pattern, bool fractional, std::FILE* out)
{
    float max = 0.0f;
    for (const masstools::Peak& peak : pattern.peaks)
        if (peak.intensity > max)
            max = peak.intensity;
    const double sum = intensity_sum(pattern);

    // The shown values are rounded to single precision, and the bars are measured from
    // those rounded values.
    const double scale = fractional ? max / sum : max * 100.0;
    char bar[BAR_WIDTH + 1];
    for (const masstools::Peak& peak : pattern.peaks) {
        const float shown = static_cast<float>(fractional ? peak.intensity / sum : peak.intensity * 100.0);
        const double length = shown * 60.0 / scale + 0.5;
        // Truncation toward zero rounds half up; the bound only guards the buffer.
        const int stars = length >= BAR_WIDTH ? BAR_WIDTH : length > 0.0 ? static_cast<int>(length) : 0;
        for (int s = 0; s < stars; ++s)
            bar[s] = '*';
        bar[stars] = '\0';
        std::fprintf(out, fractional ? "%5d%8.4f  |%s\n" : "%5d%8.2f  |%s\n", peak.mass, static_cast<double>(shown),
                     bar);
    }
    std::fputs("\n", out);
}

std::unique_ptr<PatternReport> make_text_report(bool fractional, std::FILE* out)
{
    return std::make_unique<TextReport>(fractional, out);
}

}  // namespace isotope
