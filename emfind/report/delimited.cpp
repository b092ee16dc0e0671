// Rows of fields under one header row, the layout TSV and CSV share: a row per candidate
// (emfind), per search (emfind-count) or per ion type of an explanation. Only the separator
// and the way a text field is kept from splitting its row differ: the format's Delimiter
// (delimiter_of).
#include <cmath>

#include "delimited.h"
#include "fields.h"
#include "masstools/formula_text.h"

namespace emfind {

namespace {

using masstools::cli::append_number;

// Assembles every row in row_ and writes it with one write_text call. Calls must come in order:
// set_label first, then begin or begin_ion_run, which copy label_ into prefix_, then the
// candidates and end. A label set after begin reaches only the rows of the next search, but
// explanation rows take label_ directly.
class DelimitedReport final : public Report {
public:
    using Report::begin;  // an ion run's, which keeps the alphabet
    DelimitedReport(const ReportSetup& setup, std::FILE* out, masstools::cli::Delimiter delimiter)
        : Report(setup, out), sep_(delimiter.separator), field_(delimiter.append_field)
    {
    }

    // The label passes through field_ once here, so a label holding the separator or a quote is
    // escaped or quoted a single time; row_prefix and the explanation rows then copy label_ as it
    // is.
    void set_label(std::string label) override
    {
        label_.clear();
        field_(label_, label);
    }

    void header() override { fields::write_text(fields::header_row(setup_, sep_), out_); }

    // A classic search opens no record; it only fixes the label and measured fields that start
    // each of its rows.
    void begin(const masstools::SearchRequest& request) override { begin_ion_run(request.measured); }

    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate) override
    {
        // Without candidate lines no row is written per candidate; end writes the search's single
        // found and evaluated row instead.
        if (!setup_.list_candidates)
            return;
        // The fields follow the classic header: formula, a count per element row, rdb, mass,
        // delta_mmu, delta_ppm.
        row_ = prefix_;
        fields::append_composition(row_, candidate.counts, candidate.rdb, sep_);
        row_ += sep_;
        append_number(row_, candidate.mass);
        row_ += sep_;
        append_number(row_, fields::deviation_mmu(request, candidate));
        row_ += sep_;
        // For a calculated mass of 0 the ppm field stays empty, but the row still ends with as
        // many fields as the header has.
        double ppm = 0.0;
        if (fields::deviation_ppm(request, candidate, ppm))
            append_number(row_, ppm);
        row_ += '\n';
        fields::write_text(row_, out_);
    }

    void end(const masstools::SearchRequest&, const masstools::SearchSummary& summary) override { end(summary); }

    void begin_ion_run(double measured) override { prefix_ = fields::row_prefix(label_, measured, sep_); }

    // The order follows the ion header: formula, counts, rdb, mz, delta_mmu, delta_ppm, ion,
    // neutral_mass, score.
    void candidate(const masstools::IonMatch& m) override
    {
        if (!setup_.list_candidates)
            return;
        row_ = prefix_;
        fields::append_composition(row_, hill_, m.counts, m.rdb, sep_);
        row_ += sep_;
        append_number(row_, m.mz);
        row_ += sep_;
        append_number(row_, m.error_mmu);
        row_ += sep_;
        // A NaN or infinite ppm gives an empty field.
        fields::append_optional(row_, m.error_ppm, "");
        row_ += sep_;
        // The ion name is text, so it goes through the format's quoting like the label.
        field_(row_, m.ion->name);
        row_ += sep_;
        append_number(row_, m.neutral_mass);
        row_ += sep_;
        // Unless the run is scored, or when the score is negative, the score field is left empty.
        if (settings().scored && m.score >= 0.0)
            append_number(row_, m.score);
        row_ += '\n';
        fields::write_text(row_, out_);
    }

    void end(const masstools::SearchSummary& summary) override
    {
        // This pairs with the early return in both candidate methods: exactly one of them writes,
        // depending on list_candidates.
        if (setup_.list_candidates)
            return;
        row_ = prefix_;
        fields::append_counts(row_, summary, sep_);
        fields::write_text(row_, out_);
    }

    // Each ion type gets its own row, in the explain header's order. The prefix is built afresh
    // from label_ rather than taken from prefix_, since no begin precedes an explanation. An empty
    // parts writes nothing.
    void explanation(double measured, std::span<const masstools::IonExplanation> parts) override
    {
        for (const masstools::IonExplanation& p : parts) {
            const masstools::Explanation& e = p.explanation;
            row_ = fields::row_prefix(label_, measured, sep_);
            row_ += explained_formula();
            row_ += sep_;
            field_(row_, p.ion->name);
            row_ += sep_;
            append_number(row_, e.neutral_mass);
            row_ += sep_;
            append_number(row_, e.mz);
            row_ += sep_;
            append_number(row_, e.error_mmu);
            row_ += sep_;
            fields::append_optional(row_, e.error_ppm, "");
            row_ += sep_;
            append_number(row_, e.rdb);
            row_ += sep_;
            if (p.score >= 0.0)
                append_number(row_, p.score);
            row_ += sep_;
            row_ += fields::verdict_key(e.exclusion);
            row_ += sep_;
            row_ += reason(p);
            row_ += '\n';
            fields::write_text(row_, out_);
        }
    }

private:
    const char sep_;
    // Quotes or escapes a text field for the format before appending it.
    void (*const field_)(std::string&, std::string_view);
    std::string label_;   // escaped or quoted as the format wants
    // It ends with the separator, so a row's next field can be appended straight after it. It is
    // rebuilt at each begin.
    std::string prefix_;  // the label and measured mass fields of the search's rows
    // Reused for each row so that its buffer is kept between rows.
    std::string row_;
};

}  // namespace

std::unique_ptr<Report> make_delimited_report(const ReportSetup& setup, std::FILE* out, masstools::cli::Delimiter delimiter)
{
    return std::make_unique<DelimitedReport>(setup, out, delimiter);
}

}  // namespace emfind
