// Comma-separated rows (RFC 4180 quoting, "\n" line ends as in the TSV) with the TSV's
// header row, rows and numbers: only the quoting of text fields differs.
#include <cmath>

#include "fields.h"
#include "masstools/formula_text.h"
#include "report.h"

namespace emfind {

namespace {

using masstools::cli::append_number;
using masstools::cli::append_csv_field;

class CsvReport final : public Report {
public:
    CsvReport(const ReportSetup& setup, std::FILE* out) : Report(setup, out) {}

    void set_label(std::string label) override
    {
        label_.clear();
        append_csv_field(label_, label);
    }

    void header() override { fields::write_text(fields::header_row(setup_, ','), out_); }

    void begin(const masstools::SearchRequest& request) override { begin(request.measured); }

    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate) override
    {
        if (!setup_.list_candidates)
            return;
        row_ = prefix_;
        fields::append_composition(row_, candidate.counts, candidate.rdb, ',');
        row_ += ',';
        append_number(row_, candidate.mass);
        row_ += ',';
        append_number(row_, fields::deviation_mmu(request, candidate));
        row_ += ',';
        double ppm = 0.0;
        if (fields::deviation_ppm(request, candidate, ppm))
            append_number(row_, ppm);
        row_ += '\n';
        fields::write_text(row_, out_);
    }

    void end(const masstools::SearchRequest&, const masstools::SearchSummary& summary) override { end(summary); }

    void begin(double measured) override { prefix_ = fields::row_prefix(label_, measured, ','); }

    void candidate(const masstools::IonMatch& m) override
    {
        if (!setup_.list_candidates)
            return;
        row_ = prefix_;
        if (elements_run())
            fields::append_composition(row_, searched_, m.element_counts, m.rdb, ',');
        else
            fields::append_composition(row_, m.counts, m.rdb, ',');
        row_ += ',';
        append_number(row_, m.mz);
        row_ += ',';
        append_number(row_, m.error_mmu);
        row_ += ',';
        fields::append_optional(row_, m.error_ppm, "");
        row_ += ',';
        append_csv_field(row_, m.ion->name);
        row_ += ',';
        append_number(row_, m.neutral_mass);
        row_ += ',';
        if (settings().scored && m.score >= 0.0)
            append_number(row_, m.score);
        row_ += '\n';
        fields::write_text(row_, out_);
    }

    void end(const masstools::SearchSummary& summary) override
    {
        if (setup_.list_candidates)
            return;
        row_ = prefix_;
        fields::append_counts(row_, summary, ',');
        fields::write_text(row_, out_);
    }

    void explanation(double measured, std::span<const masstools::IonExplanation> parts) override
    {
        for (const masstools::IonExplanation& p : parts) {
            const masstools::Explanation& e = p.explanation;
            row_ = fields::row_prefix(label_, measured, ',');
            row_ += explained_formula();
            row_ += ',';
            append_csv_field(row_, p.ion->name);
            row_ += ',';
            append_number(row_, e.neutral_mass);
            row_ += ',';
            append_number(row_, e.mz);
            row_ += ',';
            append_number(row_, e.error_mmu);
            row_ += ',';
            fields::append_optional(row_, e.error_ppm, "");
            row_ += ',';
            append_number(row_, e.rdb);
            row_ += ',';
            if (p.score >= 0.0)
                append_number(row_, p.score);
            row_ += ',';
            row_ += fields::verdict_key(e.exclusion);
            row_ += ',';
            row_ += reason(p);
            row_ += '\n';
            fields::write_text(row_, out_);
        }
    }

private:
    std::string label_;   // quoted where it must be
    std::string prefix_;  // the label and measured mass fields of the search's rows
    std::string row_;
};

}  // namespace

std::unique_ptr<Report> make_csv_report(const ReportSetup& setup, std::FILE* out)
{
    return std::make_unique<CsvReport>(setup, out);
}

}  // namespace emfind
