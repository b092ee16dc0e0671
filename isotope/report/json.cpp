// One JSON object per formula, its peaks in an array.
#include "pattern_report.h"

#include <string>

namespace isotope {

namespace {

using masstools::cli::append_json_number;

// Builds each record as one complete JSON object in a string and writes it with a single fwrite,
// so every formula is exactly one line. The header writes nothing because each object carries its
// own keys.
class JsonReport final : public PatternReport {
public:
    explicit JsonReport(std::FILE* out) : out_(out) {}

    void header(Records) override {}

    // Percent is intensity times 100 and fraction is intensity over intensity_sum; both are
    // narrowed to float before printing. For intensities 0.6 and 0.3 the first peak prints percent
    // 60 and fraction about 0.6667.
    void pattern(std::string_view formula, const masstools::Pattern& pattern) override
    {
        const double sum = intensity_sum(pattern);
        std::string text = "{\"formula\":";
        masstools::cli::append_json_string(text, formula);
        text += ",\"peaks\":[";
        // Puts a comma before every peak object but the first, so an empty pattern gives
        // "peaks":[].
        bool first = true;
        for (const masstools::Peak& peak : pattern.peaks) {
            text += first ? "{\"mass\":" : ",{\"mass\":";
            first = false;
            append_json_number(text, peak.mass);
            text += ",\"percent\":";
            append_json_number(text, static_cast<float>(peak.intensity * 100.0));
            text += ",\"fraction\":";
            append_json_number(text, static_cast<float>(peak.intensity / sum));
            text += '}';
        }
        // Closes the array and the object here rather than through write(), because begin() opened
        // neither.
        text += "]}\n";
        std::fwrite(text.data(), 1, text.size(), out_);
    }

    // The object that begin() opens stays open through the sticks array and not_shown, and write()
    // closes it. Percent is measured against exact.fine.highest, so a stick of probability 0.3
    // where the highest is 0.6 prints 50.
    void fine(std::string_view formula, const ExactPattern& exact) override
    {
        std::string text = begin(formula, exact);
        text += ",\"sticks\":[";
        for (std::size_t i = 0; i < exact.fine.sticks.size(); ++i) {
            text += i == 0 ? "{\"mz\":" : ",{\"mz\":";
            append_json_number(text, fine_mz(exact, i));
            text += ",\"percent\":";
            append_json_number(text, fine_percent(exact, i));
            text += ",\"fraction\":";
            append_json_number(text, exact.fine.sticks[i].probability);
            text += ",\"nominal\":";
            append_json_number(text, exact.fine.sticks[i].nominal);
            text += ",\"isotopes\":";
            masstools::cli::append_json_string(text, masstools::isotope_label(exact.fine, i));
            text += '}';
        }
        text += "],\"not_shown\":";
        append_json_number(text, fine_not_shown(exact));
        write(text);
    }

    // The resolution object comes before the centroids. not_shown is one minus the sum of the
    // centroid fractions, never below 0.
    void centroids(std::string_view formula, const ExactPattern& exact) override
    {
        std::string text = begin(formula, exact);
        append_resolution(text, exact.model);
        text += ",\"centroids\":[";
        bool first = true;
        for (const masstools::Centroid& c : exact.resolved.centroids) {
            text += first ? "{\"mz\":" : ",{\"mz\":";
            first = false;
            append_json_number(text, c.mz);
            text += ",\"percent\":";
            append_json_number(text, c.percent);
            text += ",\"fraction\":";
            append_json_number(text, c.fraction);
            text += '}';
        }
        text += "],\"not_shown\":";
        append_json_number(text, centroids_not_shown(exact));
        write(text);
    }

    // Profile points have no fraction and no not_shown key; the record ends with the array.
    void profile(std::string_view formula, const ExactPattern& exact) override
    {
        std::string text = begin(formula, exact);
        append_resolution(text, exact.model);
        text += ",\"points\":[";
        bool first = true;
        for (const masstools::ProfilePoint& p : exact.profile) {
            text += first ? "{\"mz\":" : ",{\"mz\":";
            first = false;
            append_json_number(text, p.mz);
            text += ",\"percent\":";
            append_json_number(text, p.percent);
            text += '}';
        }
        text += ']';
        write(text);
    }

private:
    // Returns an object that is still open; callers append fields with leading commas and finish
    // it through write(). An empty ion becomes JSON null rather than "".
    static std::string begin(std::string_view formula, const ExactPattern& exact)
    {
        std::string text = "{\"formula\":";
        masstools::cli::append_json_string(text, formula);
        text += ",\"charge\":";
        append_json_number(text, exact.charge);
        text += ",\"ion\":";
        if (exact.ion.empty())
            text += "null";
        else
            masstools::cli::append_json_string(text, exact.ion);
        return text;
    }

    // A positive fixed_fwhm selects the fixed-width form and leaves out the analyzer. Any other
    // value writes resolving power, reference m/z and analyzer. The leading comma means a field
    // must already precede it.
    static void append_resolution(std::string& text, const masstools::ResolutionModel& model)
    {
        if (model.fixed_fwhm > 0.0) {
            text += ",\"resolution\":{\"fwhm\":";
            append_json_number(text, model.fixed_fwhm);
        } else {
            text += ",\"resolution\":{\"resolving_power\":";
            append_json_number(text, model.resolving_power);
            text += ",\"reference_mz\":";
            append_json_number(text, model.reference_mz);
            text += ",\"analyzer\":";
            masstools::cli::append_json_string(text, masstools::analyser_name(model.analyser));
        }
        text += '}';
    }

    // Adds the brace that closes the object from begin() and the newline that ends the record.
    void write(std::string& text)
    {
        text += "}\n";
        std::fwrite(text.data(), 1, text.size(), out_);
    }

    std::FILE* out_;
};

}  // namespace

std::unique_ptr<PatternReport> make_json_report(std::FILE* out)
{
    return std::make_unique<JsonReport>(out);
}

}  // namespace isotope
