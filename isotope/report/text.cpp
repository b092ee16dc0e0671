// The bar chart.
#include "pattern_report.h"

#include <string>

namespace isotope {

namespace {

// The bar chart printer ignores the formula and writes no header. Each fine or centroid block ends
// with a not-shown line and a blank line.
class TextReport final : public PatternReport {
public:
    TextReport(bool fractional, std::FILE* out) : fractional_(fractional), out_(out) {}
    void header(Records) override {}
    void pattern(std::string_view, const masstools::Pattern& pattern) override
    {
        print_pattern(pattern, fractional_, out_);
    }

    // m/z with six decimals: the sticks of one nominal mass lie a few mDa apart.
    void fine(std::string_view, const ExactPattern& exact) override
    {
        for (std::size_t i = 0; i < exact.fine.sticks.size(); ++i) {
            // The fractional form prints the stick's raw probability with eight decimals;
            // otherwise it prints percent of the highest stick with four.
            const double value = fractional_ ? exact.fine.sticks[i].probability : fine_percent(exact, i);
            const std::string label = masstools::isotope_label(exact.fine, i);
            // Two spaces separate the isotope label only when it is non-empty, so unlabelled lines
            // carry no trailing blanks.
            std::fprintf(out_, fractional_ ? "%14.6f%12.8f%s%s\n" : "%14.6f%10.4f%s%s\n", fine_mz(exact, i), value,
                         label.empty() ? "" : "  ", label.c_str());
        }
        not_shown(fine_not_shown(exact));
    }

    void centroids(std::string_view, const ExactPattern& exact) override
    {
        for (const masstools::Centroid& c : exact.resolved.centroids)
            std::fprintf(out_, fractional_ ? "%12.4f%10.6f\n" : "%12.4f%8.2f\n", c.mz,
                         fractional_ ? c.fraction : c.percent);
        not_shown(centroids_not_shown(exact));
    }

    void profile(std::string_view, const ExactPattern& exact) override
    {
        // Profile points print percent whether or not fractional is set, and get no not-shown
        // line.
        for (const masstools::ProfilePoint& p : exact.profile)
            std::fprintf(out_, "%14.6f%10.4f\n", p.mz, p.percent);
        std::fputs("\n", out_);
    }

private:
    void not_shown(double fraction)
    {
        // %.3g keeps three significant digits: 0.00123 prints as 0.123%.
        std::fprintf(out_, "Not shown: %.3g%% of all molecules.\n\n", fraction * 100.0);
    }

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
        // The literal 60.0 is BAR_WIDTH.
        const double length = shown * 60.0 / scale + 0.5;
        // Truncation toward zero rounds half up; the bound only guards the buffer.
        const int stars = length >= BAR_WIDTH ? BAR_WIDTH : length > 0.0 ? static_cast<int>(length) : 0;
        for (int s = 0; s < stars; ++s)
            bar[s] = '*';
        // The 61-byte buffer holds up to 60 stars and the terminator, so %s prints exactly this
        // peak's bar.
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
