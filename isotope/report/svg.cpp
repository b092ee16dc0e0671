// The profile of one formula as a standalone SVG plot: axes with ticks, the centroids marked
// and the strongest labelled with their m/z, the formula and the resolution in the title.
#include <algorithm>
#include <cmath>
#include <string>

#include "pattern_report.h"
#include "run_options.h"

namespace isotope {

namespace {

// Sizes in SVG user units; the plot area left inside the margins is 710 by 375. The document
// header below repeats 800 and 480 as literals, so a change to WIDTH or HEIGHT must edit those
// too.
constexpr double WIDTH = 800.0, HEIGHT = 480.0;
constexpr double LEFT = 70.0, RIGHT = 20.0, TOP = 50.0, BOTTOM = 55.0;
// More labels than this overlap on a plot this wide; the strongest centroids get them.
constexpr std::size_t MAX_LABELS = 12;

// Escapes the characters that would break XML text or a double-quoted attribute. Bytes of 0x80 and
// above pass unchanged, since they compare as unsigned, so UTF-8 formulas stay intact.
void append_escaped(std::string& svg, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': svg += "&amp;"; break;
        case '<': svg += "&lt;"; break;
        case '>': svg += "&gt;"; break;
        case '"': svg += "&quot;"; break;
        default:
            // Control bytes are not allowed in XML 1.0 text.
            svg += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        }
    }
}

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// 1, 2 or 5 times a power of ten, giving about five intervals over span.
double tick_step(double span)
{
    // A span of 7.3 gives rough 1.46 and power 1; 1 is too small and 2 fits, so the step is 2.
    const double rough = span / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0})
        if (m * power >= rough)
            return m * power;
    // Reached when rough's leading digits exceed 5: a span of 0.03 gives rough 0.006, and 0.005
    // falls short, so the step is 0.01.
    return 10.0 * power;
}

// Each centroids or profile call writes a whole standalone SVG document. Both calls draw the
// profile and the centroids from the same ExactPattern.
class SvgReport final : public PatternReport {
public:
    explicit SvgReport(std::FILE* out) : out_(out) {}
    void header(Records) override {}
    // The driver lets only the profile and the centroids reach this printer.
    void pattern(std::string_view, const masstools::Pattern&) override {}
    void fine(std::string_view, const ExactPattern&) override {}
    void centroids(std::string_view formula, const ExactPattern& exact) override { plot(formula, exact); }
    void profile(std::string_view formula, const ExactPattern& exact) override { plot(formula, exact); }

private:
    void plot(std::string_view formula, const ExactPattern& exact)
    {
        const std::vector<masstools::ProfilePoint>& points = exact.profile;
        const std::vector<masstools::Centroid>& centroids = exact.resolved.centroids;
        // The centroids shown set the range; the profile's far tails of pruned sticks do not.
        double low = points.empty() ? 0.0 : points.front().mz;
        double high = points.empty() ? 1.0 : points.back().mz;
        // The pad is the largest of 5% of the centroid span, four peak widths at either end, and
        // 0.2. Centroids at 500 and 502 with FWHM 0.01 give max(0.1, 0.04, 0.04, 0.2) = 0.2, so
        // the range is 499.8 to 502.2.
        if (!centroids.empty()) {
            const double first = centroids.front().mz, last = centroids.back().mz;
            const double pad = std::max({0.05 * (last - first), 4.0 * masstools::fwhm_at(exact.model, first),
                                         4.0 * masstools::fwhm_at(exact.model, last), 0.2});
            low = first - pad;
            high = last + pad;
        }
        // A single profile point with no centroids leaves low equal to high, and NaN also fails
        // the comparison. Widening by 1 keeps the division in x finite.
        if (!(high > low))
            high = low + 1.0;
        const double step = tick_step(high - low);
        // Enough decimals to tell ticks apart: a step of 0.002 gives ceil(2.7) = 3, and a step of
        // 2 gives 0.
        const int decimals = std::max(0, static_cast<int>(std::ceil(-std::log10(step))));
        const double plot_w = WIDTH - LEFT - RIGHT, plot_h = HEIGHT - TOP - BOTTOM;
        const auto x = [&](double mz) { return LEFT + (mz - low) / (high - low) * plot_w; };
        // SVG y grows downward, so 0% lies on the bottom edge (425) and 50% at 237.5.
        const auto y = [&](double percent) { return TOP + plot_h - percent / 100.0 * plot_h; };

        std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"800\" height=\"480\" "
                          "viewBox=\"0 0 800 480\" font-family=\"sans-serif\" font-size=\"12\">\n"
                          "<rect width=\"800\" height=\"480\" fill=\"white\"/>\n";
        svg += "<text x=\"400\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">";
        append_escaped(svg, formula);
        // The ion name takes precedence; a nonzero charge is shown only when no ion is given, and
        // a neutral run shows neither.
        if (!exact.ion.empty()) {
            svg += ' ';
            append_escaped(svg, exact.ion);
        } else if (exact.charge != 0) {
            svg += ", charge " + std::to_string(exact.charge);
        }
        svg += " \xE2\x80\x94 ";  // an em dash
        append_escaped(svg, masstools::cli::resolution_text(exact.model));
        svg += "</text>\n";

        // Axes, ticks and grid.
        svg += "<g stroke=\"black\" stroke-width=\"1\" fill=\"none\">\n<path d=\"M" + fixed(LEFT, 1) + ' ' +
               fixed(TOP, 1) + " V" + fixed(TOP + plot_h, 1) + " H" + fixed(LEFT + plot_w, 1) + "\"/>\n</g>\n";
        svg += "<g font-size=\"11\">\n";
        // Starts at the first multiple of step at or above low. The step*1e-9 slack keeps a tick
        // that lands on high despite the rounding that repeated additions build up.
        for (double tick = std::ceil(low / step) * step; tick <= high + step * 1e-9; tick += step) {
            const std::string px = fixed(x(tick), 1);
            svg += "<line x1=\"" + px + "\" y1=\"" + fixed(TOP + plot_h, 1) + "\" x2=\"" + px + "\" y2=\"" +
                   fixed(TOP + plot_h + 5, 1) + "\" stroke=\"black\"/>\n";
            svg += "<text x=\"" + px + "\" y=\"" + fixed(TOP + plot_h + 18, 1) + "\" text-anchor=\"middle\">" +
                   fixed(tick, decimals) + "</text>\n";
        }
        // Gridlines every 20%; the 0% line is drawn black as the x axis.
        for (int percent = 0; percent <= 100; percent += 20) {
            const std::string py = fixed(y(percent), 1);
            svg += "<line x1=\"" + fixed(LEFT - 5, 1) + "\" y1=\"" + py + "\" x2=\"" + fixed(LEFT + plot_w, 1) +
                   "\" y2=\"" + py + "\" stroke=\"" + (percent == 0 ? "black" : "#dddddd") + "\"/>\n";
            svg += "<text x=\"" + fixed(LEFT - 8, 1) + "\" y=\"" + fixed(y(percent) + 4, 1) +
                   "\" text-anchor=\"end\">" + std::to_string(percent) + "</text>\n";
        }
        svg += "</g>\n";
        // At charge 0 the x values are neutral masses, so the axis reads mass (u).
        svg += "<text x=\"" + fixed(LEFT + plot_w / 2, 1) + "\" y=\"" + fixed(HEIGHT - 12, 1) +
               "\" text-anchor=\"middle\">" + (exact.charge == 0 ? "mass (u)" : "m/z") + "</text>\n";
        svg += "<text transform=\"translate(18 " + fixed(TOP + plot_h / 2, 1) +
               ") rotate(-90)\" text-anchor=\"middle\">relative intensity (%)</text>\n";

        // The profile, then the centroids over it.
        svg += "<polyline fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.2\" points=\"";
        // Points outside the range are dropped, which clips profile tails beyond the pad around
        // the centroids.
        for (const masstools::ProfilePoint& p : points)
            if (p.mz >= low && p.mz <= high)
                svg += fixed(x(p.mz), 2) + ',' + fixed(y(p.percent), 2) + ' ';
        svg += "\"/>\n<g stroke=\"#c0392b\" stroke-width=\"1.5\">\n";
        for (const masstools::Centroid& c : centroids)
            if (c.mz >= low && c.mz <= high)
                svg += "<line x1=\"" + fixed(x(c.mz), 2) + "\" y1=\"" + fixed(y(0), 2) + "\" x2=\"" +
                       fixed(x(c.mz), 2) + "\" y2=\"" + fixed(y(c.percent), 2) + "\"/>\n";
        svg += "</g>\n<g font-size=\"10\" fill=\"#c0392b\" text-anchor=\"middle\">\n";
        // Sorts pointers so the centroids keep their order. stable_sort makes equal heights keep
        // their original order, which makes the choice of labels repeatable.
        std::vector<const masstools::Centroid*> strongest;
        for (const masstools::Centroid& c : centroids)
            strongest.push_back(&c);
        std::stable_sort(strongest.begin(), strongest.end(),
                         [](const masstools::Centroid* a, const masstools::Centroid* b) { return a->percent > b->percent; });
        strongest.resize(std::min(strongest.size(), MAX_LABELS));
        for (const masstools::Centroid* c : strongest)
            if (c->mz >= low && c->mz <= high)
                svg += "<text x=\"" + fixed(x(c->mz), 2) + "\" y=\"" + fixed(y(c->percent) - 4, 2) + "\">" +
                       fixed(c->mz, 4) + "</text>\n";
        svg += "</g>\n</svg>\n";
        // The document is built in memory and written in one fwrite.
        std::fwrite(svg.data(), 1, svg.size(), out_);
    }

    std::FILE* out_;
};

}  // namespace

std::unique_ptr<PatternReport> make_svg_report(std::FILE* out)
{
    return std::make_unique<SvgReport>(out);
}

}  // namespace isotope
