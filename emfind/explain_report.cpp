/*
 * Renders --explain reports. For one fixed formula and each measured m/z, ExplainBase asks the
 * library to explain the formula under every ion type of the settings, optionally scores its
 * isotope pattern, and passes the collected parts to the format's print. The text, TSV and JSON
 * subclasses differ only in set_label, which stores the label raw or escaped, and in print. Ion
 * types for which the library returns a window error are dropped from the parts. The settings are
 * held by reference and must outlive the report, while the formula is held by value.
 */
#include "explain_report.h"

#include <cmath>
#include <vector>

#include "masstools/explain.h"
#include "masstools/formula_text.h"
#include "data_report.h"
#include "search_report.h"

namespace emfind {

namespace {

using masstools::COMP_ELEMENTS;
using masstools::Exclusion;
using masstools::cli::append_json_string;
using masstools::cli::append_number;
using masstools::cli::append_tsv_field;
using masstools::cli::Format;

// One ion type's part of a report.
struct Part {
    const masstools::IonType* ion;
    // The library's verdict for this ion type, with its window, m/z, neutral mass, deviations,
    // RDB, offending row and rule.
    masstools::Explanation e;
    double score = -1.0;  // -1: no pattern, or none could be computed
};

// The word the data formats give for each outcome.
const char* verdict_key(Exclusion exclusion)
{
    // These keys fill the verdict field of TSV and JSON, while the text report shows the words of
    // reason_text.
    switch (exclusion) {
    case Exclusion::listed: return "listed";
    case Exclusion::outside_range: return "outside_ranges";
    case Exclusion::outside_window: return "outside_window";
    case Exclusion::rule: return "rule";
    case Exclusion::negative_rdb: return "negative_rdb";
    case Exclusion::half_rdb: return "half_rdb";
    case Exclusion::ion_not_formable: return "ion_not_formable";
    }
    // Reached only for a value outside the named enumerators, since every named one returns above.
    return "unknown";
}

// "C 50 not in 0-41" for the first row outside its range.
std::string range_text(const masstools::Composition& counts, const masstools::ElementRanges& ranges, int row)
{
    // One index selects the symbol, the count and the range, so all three come from the same table
    // row.
    const auto i = static_cast<std::size_t>(row);
    return std::string(COMP_ELEMENTS[i].symbol) + " " + std::to_string(counts[i]) + " not in " +
           std::to_string(ranges[i].min) + "-" + std::to_string(ranges[i].max);
}

// What excludes the formula, in words; empty when it is listed.
std::string reason_text(const Part& p, const masstools::Composition& counts, const masstools::ElementRanges& ranges)
{
    // Starts from the library's words for the outcome; for outside_range the offending row, and
    // for rule the rule name, are added in parentheses.
    std::string text(masstools::exclusion_text(p.e.exclusion));
    switch (p.e.exclusion) {
    case Exclusion::listed: return "";
    case Exclusion::outside_range: return text + " (" + range_text(counts, ranges, p.e.outside_row) + ")";
    case Exclusion::rule: return text + " (" + std::string(masstools::rule_name(p.e.rule)) + ")";
    // The other exclusions have no detail to add.
    default: return text;
    }
}

std::string printed(const char* format, double value)
{
    char text[400];
    const int n = std::snprintf(text, sizeof text, format, value);
    // snprintf returns the untruncated length, so the copy is capped at the 399 characters the
    // buffer can hold.
    return std::string(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)));
}

class ExplainBase : public ExplainReport {
public:
    ExplainBase(const masstools::Composition& formula, const IonSettings& settings, std::FILE* out)
        : formula_(formula), settings_(settings), out_(out)
    {
        // Only the ranges of the request are set here; the ion, measured value and tolerance go to
        // explain on each call.
        base_.ranges = settings.ranges;
    }

    void explain(double measured) override
    {
        std::vector<Part> parts;
        // Ion types are explained in settings order, so the parts follow that order in every
        // format.
        for (const masstools::IonType& ion : settings_.ions) {
            const masstools::ExplainResult r =
                masstools::explain(formula_, base_, ion, measured, settings_.tolerance);
            // An ion type that yields a window error is skipped rather than reported.
            if (r.error != masstools::WindowError::none)
                continue;
            Part part{&ion, r.explanation};
            // Scoring runs only when settings_.scored is set; a failed score keeps the default of
            // -1.
            if (settings_.scored) {
                const masstools::PatternScoreResult s = masstools::pattern_score(formula_, ion, settings_.pattern);
                if (s.error == masstools::PatternScoreError::none)
                    part.score = s.score;
            }
            parts.push_back(part);
        }
        print(measured, parts);
    }

protected:
    virtual void print(double measured, const std::vector<Part>& parts) = 0;

    // A copy, so the caller's formula may change after construction without affecting the report.
    const masstools::Composition formula_;
    // A reference, so the settings must outlive the report.
    const IonSettings& settings_;
    std::FILE* out_;
    masstools::SearchRequest base_;
};

class TextExplainReport final : public ExplainBase {
public:
    using ExplainBase::ExplainBase;
    // The text report keeps the label unescaped.
    void set_label(std::string label) override { label_ = std::move(label); }

private:
    void print(double measured, const std::vector<Part>& parts) override
    {
        std::fputs("\n", out_);
        // An empty label prints no Text line.
        if (!label_.empty())
            std::fprintf(out_, "Text      \t%s\n", label_.c_str());
        std::fprintf(out_, "Formula   \t%s\n", masstools::hill_formula(formula_).c_str());
        print_composition_line(settings_.ranges, out_);
        std::fputs(tolerance_line(settings_.tolerance).c_str(), out_);
        std::fprintf(out_, "Measured\t%.4f\n", measured);
        for (const Part& p : parts) {
            std::fprintf(out_, "Ion       \t%s\n", p.ion->name.c_str());
            std::fprintf(out_, "Window    \t%.4f-%.4f\n", p.e.window.lower, p.e.window.upper);
            std::fprintf(out_, "Ion m/z   \t%.4f\n", p.e.mz);
            std::fprintf(out_, "Deviation \t%+.1f mmu\t%s ppm\n", p.e.error_mmu,
                         std::isfinite(p.e.error_ppm) ? printed("%+.1f", p.e.error_ppm).c_str() : "-");
            std::fprintf(out_, "RDB       \t%.1f\n", static_cast<double>(p.e.rdb));
            // A negative outside_row means every count lies inside its range.
            if (p.e.outside_row < 0)
                std::fputs("Ranges    \tinside\n", out_);
            else
                std::fprintf(out_, "Ranges    \toutside: %s\n",
                             range_text(formula_, settings_.ranges, p.e.outside_row).c_str());
            if (p.e.rule == masstools::PlausibilityRule::none)
                std::fputs("Rules     \tpassed\n", out_);
            else
                std::fprintf(out_, "Rules     \tfails %s\n", std::string(masstools::rule_name(p.e.rule)).c_str());
            if (settings_.scored)
                std::fprintf(out_, "Score     \t%s\n", p.score >= 0.0 ? printed("%.3f", p.score).c_str() : "-");
            if (p.e.exclusion == Exclusion::listed)
                std::fputs("Verdict   \tlisted\n", out_);
            else
                std::fprintf(out_, "Verdict   \texcluded: %s\n", reason_text(p, formula_, settings_.ranges).c_str());
        }
    }

    std::string label_;
};

class TsvExplainReport final : public ExplainBase {
public:
    using ExplainBase::ExplainBase;
    void set_label(std::string label) override
    {
        // Escaped once per label, so each row only copies it.
        label_.clear();
        append_tsv_field(label_, label);
    }

private:
    void print(double measured, const std::vector<Part>& parts) override
    {
        // One row per ion type, each starting with the label and measured fields.
        for (const Part& p : parts) {
            std::string row = tsv_row_prefix(label_, measured);
            row += masstools::hill_formula(formula_);
            row += '\t';
            append_tsv_field(row, p.ion->name);
            row += '\t';
            append_number(row, p.e.neutral_mass);
            row += '\t';
            append_number(row, p.e.mz);
            row += '\t';
            append_number(row, p.e.error_mmu);
            row += '\t';
            // An undefined ppm leaves an empty field between its tabs.
            if (std::isfinite(p.e.error_ppm))
                append_number(row, p.e.error_ppm);
            row += '\t';
            append_number(row, p.e.rdb);
            row += '\t';
            if (p.score >= 0.0)
                append_number(row, p.score);
            row += '\t';
            row += verdict_key(p.e.exclusion);
            row += '\t';
            // reason_text is empty for a listed formula, which leaves the last field blank.
            row += reason_text(p, formula_, settings_.ranges);
            row += '\n';
            write_text(row, out_);
        }
    }

    std::string label_;
};

class JsonExplainReport final : public ExplainBase {
public:
    using ExplainBase::ExplainBase;
    void set_label(std::string label) override
    {
        label_.clear();
        append_json_string(label_, label);
    }

private:
    void print(double measured, const std::vector<Part>& parts) override
    {
        std::string line = "{\"label\":";
        line += label_;
        line += ",\"measured\":";
        append_number(line, measured);
        line += ",\"formula\":\"";
        line += masstools::hill_formula(formula_);
        line += '"';
        // Each object repeats the run's tolerance, ions, pattern, order and ranges.
        append_json_settings(line, settings_);
        line += ",\"explanations\":[";
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const Part& p = parts[k];
            // With no parts the array stays empty, as "explanations":[].
            line += k == 0 ? "{\"ion\":" : ",{\"ion\":";
            append_json_string(line, p.ion->name);
            line += ",\"neutral_mass\":";
            append_number(line, p.e.neutral_mass);
            line += ",\"mz\":";
            append_number(line, p.e.mz);
            line += ",\"delta_mmu\":";
            append_number(line, p.e.error_mmu);
            line += ",\"delta_ppm\":";
            if (std::isfinite(p.e.error_ppm))
                append_number(line, p.e.error_ppm);
            else
                line += "null";
            line += ",\"rdb\":";
            append_number(line, p.e.rdb);
            line += ",\"window\":[";
            append_number(line, p.e.window.lower);
            line += ',';
            append_number(line, p.e.window.upper);
            line += "],\"inside_ranges\":";
            // Only a flag here; the offending row is named in the reason text.
            line += p.e.outside_row < 0 ? "true" : "false";
            line += ",\"rule\":";
            if (p.e.rule == masstools::PlausibilityRule::none)
                line += "null";
            else
                append_json_string(line, masstools::rule_name(p.e.rule));
            line += ",\"score\":";
            // A score of -1 becomes null, as in the other formats.
            if (p.score >= 0.0)
                append_number(line, p.score);
            else
                line += "null";
            line += ",\"verdict\":\"";
            line += verdict_key(p.e.exclusion);
            line += "\",\"reason\":";
            append_json_string(line, reason_text(p, formula_, settings_.ranges));
            line += '}';
        }
        line += "]}\n";
        write_text(line, out_);
    }

    std::string label_;
};

}  // namespace

void print_explain_header(Format format, std::FILE* out)
{
    // The column order matches the fields that TsvExplainReport writes per row.
    if (format == Format::tsv)
        std::fputs("label\tmeasured\tformula\tion\tneutral_mass\tmz\tdelta_mmu\tdelta_ppm\trdb\tscore\tverdict"
                   "\treason\n",
                   out);
}

std::unique_ptr<ExplainReport> make_explain_report(Format format, const masstools::Composition& formula,
                                                   const IonSettings& settings, std::FILE* out)
{
    switch (format) {
    case Format::tsv:
        return std::make_unique<TsvExplainReport>(formula, settings, out);
    case Format::json:
        return std::make_unique<JsonExplainReport>(formula, settings, out);
    // Text, and any value the switch does not name, fall through to the text report.
    case Format::text:
        break;
    }
    return std::make_unique<TextExplainReport>(formula, settings, out);
}

}  // namespace emfind
