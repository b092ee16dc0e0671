// The classic text report: a block of header lines per search, a line per candidate and
// the closing counts; the explanation as one line per check.
#include <cmath>

#include "candidate_text.h"
#include "fields.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_text.h"
#include "number_text.h"
#include "report.h"
#include "run_options.h"

namespace emfind {

namespace {

using masstools::cli::append_number;

void append_printf(std::string& line, const char* format, double value)
{
    char text[400];
    const int n = std::snprintf(text, sizeof text, format, value);
    // snprintf returns the length it would have written, which can exceed the buffer; the clamp
    // appends only what was actually stored.
    line.append(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)));
}

std::string printed(const char* format, double value)
{
    std::string text;
    append_printf(text, format, value);
    return text;
}

// A number with at least one decimal, as the header shows it: 5.0, 2.5, 0.25.
std::string decimal_text(double value)
{
    std::string text = masstools::cli::shortest_text(value);
    // Only a plain integer form gets ".0": "5" becomes "5.0", while "2.5" and text with an
    // exponent already show their kind; non-finite values are left as printed.
    if (text.find_first_of(".e") == std::string::npos && std::isfinite(value))
        text += ".0";
    return text;
}

// The percentages of a pattern as read: 9.8, 12, 0.25.
std::string percent_text(double value)
{
    // %.2f rounds to two places, then trailing zeros and a bare point are dropped: 9.80 gives
    // "9.8", 12.00 gives "12", and 0.25 stays.
    std::string shown = printed("%.2f", value);
    if (shown.find('.') != std::string::npos) {
        // The loop stops at the point at the latest, since the check above found one, so the
        // string never empties.
        while (shown.back() == '0')
            shown.pop_back();
        if (shown.back() == '.')
            shown.pop_back();
    }
    return shown;
}

std::string ion_list_text(const std::vector<masstools::IonType>& ions)
{
    std::string text;
    for (const masstools::IonType& ion : ions) {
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
        // The sign goes into the prefix and the offset prints as its absolute value, so -2 reads
        // "M-2" and 1 reads "M+1".
        text += peak.offset < 0 ? "M-" : "M+";
        text += std::to_string(std::abs(peak.offset));
        text += ':';
        text += percent_text(peak.percent);
    }
    return text;
}

// The measured peaks as given: "301.141:100, 302.1443:17.4".
std::string peaks_text(const std::vector<masstools::MeasuredPeak>& peaks)
{
    std::string text;
    for (const masstools::MeasuredPeak& peak : peaks) {
        if (!text.empty())
            text += ", ";
        text += masstools::cli::shortest_text(peak.mz);
        text += ':';
        text += masstools::cli::shortest_text(peak.intensity);
    }
    return text;
}

std::string tolerance_line(const masstools::Tolerance& tolerance)
{
    // The unit picks the label and the value always shows a decimal: 5 ppm prints "Tol
    // (ppm)\t5.0".
    return std::string(tolerance.unit == masstools::ToleranceUnit::ppm ? "Tol (ppm)\t" : "Tol (mmu)\t") +
           decimal_text(tolerance.value) + "\n";
}

// "C8.H10.N4.O2.", as the classic candidate line writes a formula of the rows.
void append_dotted_formula(std::string& line, std::span<const std::string> names, std::span<const int> counts)
{
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Entries with a count of 0 or less are left out, so a formula without S prints no "S0.".
        if (counts[i] <= 0)
            continue;
        line += names[i];
        append_number(line, counts[i]);
        line += '.';
    }
}

// The "Composition" header line: the range of every entry of the alphabet in its order; of
// the finder's rows only those whose upper bound is above 0, as the classic header has it.
void print_composition_line(std::span<const masstools::AlphabetEntry> alphabet, std::span<const std::string> names,
                            bool rows, std::FILE* out)
{
    std::string line = "Composition\t";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        // Only the rows alphabet hides elements whose maximum is 0; any other alphabet shows every
        // entry, even one ranged 0-0.
        if (rows && alphabet[i].range.max <= 0)
            continue;
        line += names[i];
        line += ':';
        line += std::to_string(alphabet[i].range.min);
        line += '-';
        line += std::to_string(alphabet[i].range.max);
        line += ' ';
    }
    line += '\n';
    fields::write_text(line, out);
}

// The same for a classic search's ranges.
void print_composition_line(const masstools::ElementRanges& ranges, std::FILE* out)
{
    // Converting the classic ranges to the rows alphabet lets the classic header go through the
    // same printer, with rows set so that zero-maximum elements stay hidden.
    const masstools::Alphabet rows = masstools::rows_alphabet(ranges);
    print_composition_line(rows, masstools::entry_names(rows), true, out);
}

// The closing lines of a search: the counts (or "No matching combination found") and the
// RDB note, which names the valences a run chose.
void print_summary(const masstools::SearchSummary& summary, std::FILE* out, const std::string& valences = {})
{
    // The seconds print with %6.0f, so a short run reads "     0 seconds".
    if (summary.found == 0)
        std::fprintf(out, "No matching combination found in %6.0f seconds.\n", summary.seconds);
    else
        std::fprintf(out, "\n%llu formulas found in %6.0f seconds by evaluating %llu formulae.\n",
                     static_cast<unsigned long long>(summary.found), summary.seconds,
                     static_cast<unsigned long long>(summary.evaluated));
    // An empty valences string keeps the classic note with its fixed valences; otherwise the note
    // names the valences given.
    if (valences.empty())
        std::fputs("RDBs are overloaded to maximum valence values (N=3,P=5,S=6).\n", out);
    else
        std::fprintf(out, "RDBs use the valences %s.\n", valences.c_str());
}

// Without candidate lines it is emfind-count's report: the same header and counts.
class TextReport final : public Report {
public:
    using Report::begin;  // an ion run's, which keeps the alphabet
    TextReport(const ReportSetup& setup, std::FILE* out) : Report(setup, out) {}

    void set_label(std::string label) override { label_ = std::move(label); }
    // The text report has no column row; each block carries its own header lines.
    void header() override {}

    void begin(const masstools::SearchRequest& request) override
    {
        begin_block();
        print_composition_line(request.ranges, out_);
        // The classic tolerance is always printed in mmu with one decimal; an ion run prints its
        // own unit through tolerance_line.
        std::fprintf(out_, "Tol (mmu)\t%.1f\n", request.tolerance_mmu);
        std::fprintf(out_, "Measured\t%.4f\n", request.measured);
        std::fprintf(out_, "Charge  \t%+.1f\n", request.charge);
    }

    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate) override
    {
        // For emfind-count no candidate line is printed, whatever candidate calls arrive;
        // wants_candidates reports the same setting.
        if (!setup_.list_candidates)
            return;
        line_.clear();
        append_candidate_line(line_, candidate.counts, candidate.rdb, candidate.mass,
                              (request.measured - candidate.mass) * 1000);
        fields::write_text(line_, out_);
    }

    void end(const masstools::SearchRequest&, const masstools::SearchSummary& summary) override
    {
        print_summary(summary, out_);
    }

    void begin_ion_run(double measured) override
    {
        // Report::begin calls this after set_searched, so searched_, names_ and rows_ already
        // describe this m/z.
        begin_block();
        print_composition_line(searched_, names_, rows_, out_);
        std::fputs(tolerance_line(settings().tolerance).c_str(), out_);
        std::fprintf(out_, "Measured\t%.4f\n", measured);
        std::fprintf(out_, "Ion       \t%s\n", ion_list_text(settings().ions).c_str());
        // Measured peaks come first: with peaks, the Resolution line follows and no Pattern line
        // is printed, even when the run is scored.
        if (!settings().peaks.empty()) {
            std::fprintf(out_, "Peaks     \t%s\n", peaks_text(settings().peaks).c_str());
            std::fprintf(out_, "Resolution\t%s\n", masstools::cli::resolution_text(settings().resolution).c_str());
        } else if (settings().scored) {
            std::fprintf(out_, "Pattern   \t%s\n", pattern_text(settings().pattern).c_str());
        }
        // The Rules line appears only when the settings carry their own rules.
        if (fields::own_rules(settings()))
            std::fprintf(out_, "Rules     \t%s\n", fields::rules_text(settings()).c_str());
    }

    void candidate(const masstools::IonMatch& m) override
    {
        if (!setup_.list_candidates)
            return;
        line_.clear();
        // The Hill text, which isotope reads with any element or label.
        if (rows_)
            append_dotted_formula(line_, names_, m.counts);
        else
            hill_.append(line_, m.counts);
        line_ += "\t\t";
        append_fixed(line_, static_cast<double>(m.rdb), 1);
        line_ += '\t';
        append_fixed(line_, m.mz, 4);
        line_ += '\t';
        append_fixed(line_, m.error_mmu, 1, true);
        line_ += " mmu\t";
        // A non-finite ppm error prints as "- ppm" in place of a number.
        if (std::isfinite(m.error_ppm)) {
            append_fixed(line_, m.error_ppm, 1, true);
            line_ += " ppm";
        } else {
            line_ += "- ppm";
        }
        line_ += '\t';
        line_ += m.ion->name;
        // The score column appears only in scored runs, and a negative score prints as "-".
        if (settings().scored) {
            line_ += "\tscore ";
            if (m.score >= 0.0)
                append_fixed(line_, m.score, 3);
            else
                line_ += '-';
        }
        line_ += '\n';
        fields::write_text(line_, out_);
    }

    void end(const masstools::SearchSummary& summary) override
    {
        // The rows' own valences are the classic note's.
        if (rows_ && settings().valences.empty())
            print_summary(summary, out_);
        else
            print_summary(summary, out_, fields::valences_text(searched_));
    }

    void explanation(double measured, std::span<const masstools::IonExplanation> parts) override
    {
        // Each explanation opens its own block with the Formula line first, then the same
        // Composition, tolerance and Measured lines an ion run prints.
        begin_block();
        std::fprintf(out_, "Formula   \t%s\n", explained_formula().c_str());
        print_composition_line(searched_, names_, rows_, out_);
        std::fputs(tolerance_line(settings().tolerance).c_str(), out_);
        std::fprintf(out_, "Measured\t%.4f\n", measured);
        // One group of lines is printed per ion type, in the order of parts.
        for (const masstools::IonExplanation& p : parts) {
            const masstools::Explanation& e = p.explanation;
            std::fprintf(out_, "Ion       \t%s\n", p.ion->name.c_str());
            std::fprintf(out_, "Window    \t%.4f-%.4f\n", e.window.lower, e.window.upper);
            std::fprintf(out_, "Ion m/z   \t%.4f\n", e.mz);
            std::fprintf(out_, "Deviation \t%+.1f mmu\t%s ppm\n", e.error_mmu,
                         std::isfinite(e.error_ppm) ? printed("%+.1f", e.error_ppm).c_str() : "-");
            std::fprintf(out_, "RDB       \t%.1f\n", static_cast<double>(e.rdb));
            // An outside_row below 0 means every count lies inside its range.
            if (e.outside_row < 0)
                std::fputs("Ranges    \tinside\n", out_);
            else
                std::fprintf(out_, "Ranges    \toutside: %s\n", outside_text(e).c_str());
            // An empty rule name means no rule failed.
            if (p.rule.empty())
                std::fputs("Rules     \tpassed\n", out_);
            else
                std::fprintf(out_, "Rules     \tfails %s\n", std::string(p.rule).c_str());
            if (settings().scored)
                std::fprintf(out_, "Score     \t%s\n", p.score >= 0.0 ? printed("%.3f", p.score).c_str() : "-");
            // The Verdict restates the exclusion, and reason adds the range or rule detail in
            // parentheses.
            if (e.exclusion == masstools::Exclusion::listed)
                std::fputs("Verdict   \tlisted\n", out_);
            else
                std::fprintf(out_, "Verdict   \texcluded: %s\n", reason(p).c_str());
        }
    }

private:
    // The empty line and the label's "Text" line that open every block.
    void begin_block()
    {
        // The leading empty line separates blocks, so the first block also starts with one.
        std::fputs("\n", out_);
        if (!label_.empty())
            std::fprintf(out_, "Text      \t%s\n", label_.c_str());
    }

    std::string label_;
    std::string line_;  // the candidate line being written, kept to reuse its memory
};

}  // namespace

std::unique_ptr<Report> make_text_report(const ReportSetup& setup, std::FILE* out)
{
    return std::make_unique<TextReport>(setup, out);
}

}  // namespace emfind
