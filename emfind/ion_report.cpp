/*
 * Renders ion-type searches as text, TSV or JSON, following the same set_label, begin, candidate
 * and end sequence as the classic sinks but fed with IonMatch records. Each report holds the run's
 * IonSettings by reference to print the settings block, the ion list and, when scored, the
 * pattern. The TSV and JSON reports reuse the data_report helpers for prefixes, compositions,
 * counts and summaries, and the JSON report keeps the object in line_ until end. The free
 * functions turn settings into header text or JSON and pick the report for a format.
 */
#include "ion_report.h"

#include <cmath>

#include "masstools/formula_text.h"
#include "number_text.h"
#include "data_report.h"
#include "search_report.h"

namespace emfind {

namespace {

using masstools::COMP_ELEMENTS;
using masstools::cli::append_json_string;
using masstools::cli::append_number;
using masstools::cli::append_tsv_field;
using masstools::cli::Format;

void append_printf(std::string& line, const char* format, double value)
{
    char text[400];
    const int n = std::snprintf(text, sizeof text, format, value);
    // snprintf returns the full length, so the append stops at the 399 characters the buffer
    // holds.
    line.append(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)));
}

// A number with at least one decimal, as the header shows it: 5.0, 2.5, 0.25.
std::string decimal_text(double value)
{
    // shortest_text may give "5"; ".0" is added unless a point or an exponent is already present,
    // and never to an infinity or NaN.
    std::string text = masstools::cli::shortest_text(value);
    if (text.find_first_of(".e") == std::string::npos && std::isfinite(value))
        text += ".0";
    return text;
}

// The percentages of a pattern as read: 9.8, 12, 0.25.
std::string percent_text(double value)
{
    char text[400];
    // Two decimals, then trimmed: 9.80 becomes 9.8, 12.00 becomes 12, and 0.25 stays.
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string shown = text;
    // Trims only when there is a decimal point, so a whole number such as 120 keeps its zeros.
    if (shown.find('.') != std::string::npos) {
        while (shown.back() == '0')
            shown.pop_back();
        if (shown.back() == '.')
            shown.pop_back();
    }
    return shown;
}

// "C8.H10.N4.O2.", as the classic candidate line writes a formula.
void append_dotted_formula(std::string& line, const masstools::Composition& counts)
{
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Rows with zero or negative counts are left out, and each row that is kept ends with a
        // dot.
        if (counts[i] <= 0)
            continue;
        line += COMP_ELEMENTS[i].symbol;
        append_number(line, counts[i]);
        line += '.';
    }
}

void append_optional(std::string& line, double value, const char* none)
{
    // A value that is not finite writes the caller's placeholder: an empty field for TSV, null for
    // JSON.
    if (std::isfinite(value))
        append_number(line, value);
    else
        line += none;
}

class TextIonReport final : public IonReport {
public:
    TextIonReport(std::FILE* out, bool list_candidates, const IonSettings& settings)
        : out_(out), list_candidates_(list_candidates), settings_(settings)
    {
    }

    // The text report keeps the label unescaped.
    void set_label(std::string label) override { label_ = std::move(label); }

    void begin(double measured) override
    {
        // A blank line separates one search from the next.
        std::fputs("\n", out_);
        if (!label_.empty())
            std::fprintf(out_, "Text      \t%s\n", label_.c_str());
        print_composition_line(settings_.ranges, out_);
        std::fputs(tolerance_line(settings_.tolerance).c_str(), out_);
        std::fprintf(out_, "Measured\t%.4f\n", measured);
        std::fprintf(out_, "Ion       \t%s\n", ion_list_text(settings_.ions).c_str());
        if (settings_.scored)
            std::fprintf(out_, "Pattern   \t%s\n", pattern_text(settings_.pattern).c_str());
    }

    void candidate(const masstools::IonMatch& m) override
    {
        if (!list_candidates_)
            return;
        line_.clear();
        append_dotted_formula(line_, m.counts);
        // Two tabs separate the formula from the RDB.
        append_printf(line_, "\t\t%.1f", static_cast<double>(m.rdb));
        append_printf(line_, "\t%.4f", m.mz);
        append_printf(line_, "\t%+.1f mmu", m.error_mmu);
        // A ppm value that is not finite shows as "- ppm".
        if (std::isfinite(m.error_ppm))
            append_printf(line_, "\t%+.1f ppm", m.error_ppm);
        else
            line_ += "\t- ppm";
        line_ += '\t';
        line_ += m.ion->name;
        // The score column appears only in scored runs; a negative score prints "score -".
        if (settings_.scored) {
            if (m.score >= 0.0)
                append_printf(line_, "\tscore %.3f", m.score);
            else
                line_ += "\tscore -";
        }
        line_ += '\n';
        write_text(line_, out_);
    }

    // Uses the shared print_summary, so the ending matches the classic text report.
    void end(const masstools::SearchSummary& summary) override { print_summary(summary, out_); }

private:
    std::FILE* out_;
    bool list_candidates_;
    const IonSettings& settings_;
    std::string label_;
    std::string line_;
};

class TsvIonReport final : public IonReport {
public:
    TsvIonReport(std::FILE* out, bool list_candidates, const IonSettings& settings)
        : out_(out), list_candidates_(list_candidates), settings_(settings)
    {
    }

    void set_label(std::string label) override
    {
        label_.clear();
        append_tsv_field(label_, label);
    }

    // Built once per search; each candidate row copies it.
    void begin(double measured) override { prefix_ = tsv_row_prefix(label_, measured); }

    void candidate(const masstools::IonMatch& m) override
    {
        if (!list_candidates_)
            return;
        // row_ is reused, and assigning the prefix discards the previous row.
        row_ = prefix_;
        append_tsv_composition(row_, m.counts, m.rdb);
        row_ += '\t';
        append_number(row_, m.mz);
        row_ += '\t';
        append_number(row_, m.error_mmu);
        row_ += '\t';
        append_optional(row_, m.error_ppm, "");
        row_ += '\t';
        append_tsv_field(row_, m.ion->name);
        row_ += '\t';
        append_number(row_, m.neutral_mass);
        row_ += '\t';
        // The score field stays empty unless the run is scored and this match has a score, which
        // keeps the column count fixed.
        if (settings_.scored && m.score >= 0.0)
            append_number(row_, m.score);
        row_ += '\n';
        write_text(row_, out_);
    }

    void end(const masstools::SearchSummary& summary) override
    {
        // When candidates are listed no counts row follows, so every row has the candidate columns
        // of the header.
        if (list_candidates_)
            return;
        row_ = prefix_;
        append_tsv_counts(row_, summary);
        write_text(row_, out_);
    }

private:
    std::FILE* out_;
    bool list_candidates_;
    const IonSettings& settings_;
    std::string label_;
    std::string prefix_;
    std::string row_;
};

class JsonIonReport final : public IonReport {
public:
    JsonIonReport(std::FILE* out, bool list_candidates, const IonSettings& settings)
        : out_(out), list_candidates_(list_candidates), settings_(settings)
    {
    }

    void set_label(std::string label) override
    {
        label_.clear();
        append_json_string(label_, label);
    }

    void begin(double measured) override
    {
        line_ = "{\"label\":";
        line_ += label_;
        line_ += ",\"measured\":";
        append_number(line_, measured);
        // Each object repeats the settings block of the run.
        append_json_settings(line_, settings_);
        if (list_candidates_)
            line_ += ",\"candidates\":[";
        // Reset per search so the first candidate gets no leading comma.
        first_candidate_ = true;
    }

    void candidate(const masstools::IonMatch& m) override
    {
        if (!list_candidates_)
            return;
        line_ += first_candidate_ ? "{" : ",{";
        first_candidate_ = false;
        append_json_composition(line_, m.counts, m.rdb);
        line_ += ",\"ion\":";
        // Ion names are escaped as JSON strings.
        append_json_string(line_, m.ion->name);
        line_ += ",\"neutral_mass\":";
        append_number(line_, m.neutral_mass);
        line_ += ",\"mz\":";
        append_number(line_, m.mz);
        line_ += ",\"delta_mmu\":";
        append_number(line_, m.error_mmu);
        line_ += ",\"delta_ppm\":";
        append_optional(line_, m.error_ppm, "null");
        line_ += ",\"score\":";
        // Unscored runs and failed scores both give null.
        if (settings_.scored && m.score >= 0.0)
            append_number(line_, m.score);
        else
            line_ += "null";
        line_ += '}';
    }

    void end(const masstools::SearchSummary& summary) override
    {
        append_json_summary(line_, list_candidates_, summary);
        write_text(line_, out_);
        // Cleared so that nothing of this search carries into the next begin.
        line_.clear();
    }

private:
    std::FILE* out_;
    bool list_candidates_;
    const IonSettings& settings_;
    std::string label_;
    std::string line_;
    bool first_candidate_ = true;
};

}  // namespace

std::string ion_list_text(const std::vector<masstools::IonType>& ions)
{
    std::string text;
    for (const masstools::IonType& ion : ions) {
        // Names are joined by a comma and a space; no ion types give an empty string.
        if (!text.empty())
            text += ", ";
        text += ion.name;
    }
    return text;
}

std::string pattern_text(const std::vector<masstools::RelativePeak>& peaks)
{
    std::string text;
    for (const masstools::RelativePeak& peak : peaks) {
        if (!text.empty())
            text += ", ";
        // A negative offset prints M- with its magnitude: offset -2 at 9.8 gives "M-2:9.8", offset
        // 1 at 12 gives "M+1:12", and offset 0 gives "M+0".
        text += peak.offset < 0 ? "M-" : "M+";
        text += std::to_string(std::abs(peak.offset));
        text += ':';
        text += percent_text(peak.percent);
    }
    return text;
}

std::string tolerance_line(const masstools::Tolerance& tolerance)
{
    // Example: a tolerance of 5 ppm gives "Tol (ppm)", a tab, "5.0" and a line end.
    return std::string(tolerance.unit == masstools::ToleranceUnit::ppm ? "Tol (ppm)\t" : "Tol (mmu)\t") +
           decimal_text(tolerance.value) + "\n";
}

const char* order_name(masstools::CandidateOrder order)
{
    switch (order) {
    case masstools::CandidateOrder::score: return "score";
    case masstools::CandidateOrder::error: return "error";
    case masstools::CandidateOrder::mass: return "mass";
    // search, and any value the switch does not name, give "search".
    case masstools::CandidateOrder::search: break;
    }
    return "search";
}

// Every member starts with a comma, so the block can follow any earlier member of the object.
void append_json_settings(std::string& line, const IonSettings& settings)
{
    line += ",\"tolerance\":";
    append_number(line, settings.tolerance.value);
    line += ",\"tolerance_unit\":\"";
    line += settings.tolerance.unit == masstools::ToleranceUnit::ppm ? "ppm" : "mmu";
    line += "\",\"ions\":[";
    for (std::size_t i = 0; i < settings.ions.size(); ++i) {
        // Each ion type becomes an object holding its name and charge.
        line += i == 0 ? "{\"name\":" : ",{\"name\":";
        append_json_string(line, settings.ions[i].name);
        line += ",\"charge\":";
        append_number(line, settings.ions[i].charge);
        line += '}';
    }
    line += "],\"pattern\":";
    // Unscored runs write null for the pattern rather than an empty array.
    if (settings.scored) {
        line += '[';
        for (std::size_t i = 0; i < settings.pattern.size(); ++i) {
            line += i == 0 ? "{\"offset\":" : ",{\"offset\":";
            append_number(line, settings.pattern[i].offset);
            line += ",\"percent\":";
            append_number(line, settings.pattern[i].percent);
            line += '}';
        }
        line += ']';
    } else {
        line += "null";
    }
    line += ",\"order\":\"";
    line += order_name(settings.order);
    line += '"';
    // The ranges come last, after the order.
    append_json_ranges(line, settings.ranges);
}

void print_ion_header(Format format, bool list_candidates, std::FILE* out)
{
    // The candidate columns follow what TsvIonReport::candidate writes: rdb, mz, the deviations,
    // ion, neutral mass and score.
    if (format == Format::tsv)
        print_tsv_header("\trdb\tmz\tdelta_mmu\tdelta_ppm\tion\tneutral_mass\tscore", list_candidates, out);
}

std::unique_ptr<IonReport> make_ion_report(Format format, bool list_candidates, const IonSettings& settings,
                                           std::FILE* out)
{
    switch (format) {
    case Format::tsv:
        return std::make_unique<TsvIonReport>(out, list_candidates, settings);
    case Format::json:
        return std::make_unique<JsonIonReport>(out, list_candidates, settings);
    // Text, and any value the switch does not name, fall through to the text report.
    case Format::text:
        break;
    }
    return std::make_unique<TextIonReport>(out, list_candidates, settings);
}

}  // namespace emfind
