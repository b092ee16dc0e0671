// JSON Lines: one object per search or explanation, written whole when it ends.
#include <cmath>

#include "fields.h"
#include "masstools/formula_text.h"
#include "report.h"

namespace emfind {

namespace {

using masstools::cli::append_json_string;
using masstools::cli::append_json_number;

// Each object is built in line_ and written at one of two points: in end for a search, or within
// explanation, which makes a whole object by itself. A search needs begin or begin_ion_run to open
// the object, candidate calls to add to its array, and end to close, write and clear it. A label
// set mid-search reaches only the next object.
class JsonReport final : public Report {
public:
    using Report::begin;  // an ion run's, which keeps the alphabet
    JsonReport(const ReportSetup& setup, std::FILE* out) : Report(setup, out) {}

    // The label is stored already as a quoted JSON string, so open pastes it in unchanged.
    void set_label(std::string label) override
    {
        label_.clear();
        append_json_string(label_, label);
    }

    // JSON Lines has no header row.
    void header() override {}

    // A classic record carries the search's tolerance, charge and element ranges before its
    // candidates.
    void begin(const masstools::SearchRequest& request) override
    {
        open(request.measured);
        line_ += ",\"tolerance_mmu\":";
        append_json_number(line_, request.tolerance_mmu);
        line_ += ",\"charge\":";
        append_json_number(line_, request.charge);
        fields::append_json_ranges(line_, request.ranges);
        open_candidates();
    }

    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate) override
    {
        if (!setup_.list_candidates)
            return;
        // This adds the comma between candidates; the closing brace comes at the end of this
        // method.
        next_candidate();
        fields::append_json_composition(line_, candidate.counts, candidate.rdb);
        line_ += ",\"mass\":";
        append_json_number(line_, candidate.mass);
        line_ += ",\"delta_mmu\":";
        append_json_number(line_, fields::deviation_mmu(request, candidate));
        line_ += ",\"delta_ppm\":";
        double ppm = 0.0;
        // When the calculated mass is 0, delta_ppm becomes JSON null instead of a division by
        // zero.
        if (fields::deviation_ppm(request, candidate, ppm))
            append_json_number(line_, ppm);
        else
            line_ += "null";
        line_ += '}';
    }

    void end(const masstools::SearchRequest&, const masstools::SearchSummary& summary) override { end(summary); }

    // An ion run's record carries its settings and searched ranges in place of the classic
    // tolerance, charge and ranges.
    void begin_ion_run(double measured) override
    {
        open(measured);
        fields::append_json_settings(line_, settings(), searched_, names_);
        open_candidates();
    }

    void candidate(const masstools::IonMatch& m) override
    {
        if (!setup_.list_candidates)
            return;
        next_candidate();
        fields::append_json_composition(line_, hill_, names_, m.counts, m.rdb);
        line_ += ",\"ion\":";
        append_json_string(line_, m.ion->name);
        line_ += ",\"neutral_mass\":";
        append_json_number(line_, m.neutral_mass);
        line_ += ",\"mz\":";
        append_json_number(line_, m.mz);
        line_ += ",\"delta_mmu\":";
        append_json_number(line_, m.error_mmu);
        line_ += ",\"delta_ppm\":";
        append_json_number(line_, m.error_ppm);
        line_ += ",\"score\":";
        // When the run is unscored, or the score is negative, the score is null, so the key is
        // always present.
        if (settings().scored && m.score >= 0.0)
            append_json_number(line_, m.score);
        else
            line_ += "null";
        line_ += '}';
    }

    void end(const masstools::SearchSummary& summary) override
    {
        fields::append_json_summary(line_, setup_.list_candidates, summary);
        fields::write_text(line_, out_);
        // Clearing line_ releases the finished object; open overwrites line_ in any case.
        line_.clear();
    }

    void explanation(double measured, std::span<const masstools::IonExplanation> parts) override
    {
        // An explanation builds a complete object and writes it here, independent of any search in
        // progress. It also overwrites line_, so it must not come between a search's begin and
        // end.
        open(measured);
        line_ += ",\"formula\":\"";
        line_ += explained_formula();
        line_ += '"';
        fields::append_json_settings(line_, settings(), searched_, names_);
        line_ += ",\"explanations\":[";
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const masstools::IonExplanation& p = parts[k];
            const masstools::Explanation& e = p.explanation;
            line_ += k == 0 ? "{\"ion\":" : ",{\"ion\":";
            append_json_string(line_, p.ion->name);
            line_ += ",\"neutral_mass\":";
            append_json_number(line_, e.neutral_mass);
            line_ += ",\"mz\":";
            append_json_number(line_, e.mz);
            line_ += ",\"delta_mmu\":";
            // measured - mz in mmu overflows for a measured m/z near the largest double.
            append_json_number(line_, e.error_mmu);
            line_ += ",\"delta_ppm\":";
            append_json_number(line_, e.error_ppm);
            line_ += ",\"rdb\":";
            append_json_number(line_, e.rdb);
            line_ += ",\"window\":[";
            append_json_number(line_, e.window.lower);
            line_ += ',';
            append_json_number(line_, e.window.upper);
            line_ += "],\"inside_ranges\":";
            // A negative outside_row means no element row fell outside its range.
            line_ += e.outside_row < 0 ? "true" : "false";
            line_ += ",\"rule\":";
            // An empty rule name is written as null, not as "".
            if (p.rule.empty())
                line_ += "null";
            else
                append_json_string(line_, p.rule);
            line_ += ",\"score\":";
            if (p.score >= 0.0)
                append_json_number(line_, p.score);
            else
                line_ += "null";
            line_ += ",\"verdict\":\"";
            line_ += fields::verdict_key(e.exclusion);
            line_ += "\",\"reason\":";
            append_json_string(line_, reason(p));
            line_ += '}';
        }
        line_ += "]}\n";
        fields::write_text(line_, out_);
        line_.clear();
    }

private:
    void open(double measured)
    {
        // Assigning rather than appending discards anything left in line_ and starts a fresh
        // object.
        line_ = "{\"label\":";
        line_ += label_;
        line_ += ",\"measured\":";
        append_json_number(line_, measured);
    }

    void open_candidates()
    {
        // Without candidate lines no array is opened, and append_json_summary then closes none.
        if (setup_.list_candidates)
            line_ += ",\"candidates\":[";
        first_candidate_ = true;
    }

    void next_candidate()
    {
        // The first candidate opens with "{" and each later one with ",{"; open_candidates resets
        // the flag for each search.
        line_ += first_candidate_ ? "{" : ",{";
        first_candidate_ = false;
    }

    std::string label_;  // as a JSON string
    std::string line_;
    bool first_candidate_ = true;
};

}  // namespace

std::unique_ptr<Report> make_json_report(const ReportSetup& setup, std::FILE* out)
{
    return std::make_unique<JsonReport>(setup, out);
}

}  // namespace emfind
