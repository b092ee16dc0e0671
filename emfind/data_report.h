// The searches as data: TSV with one row per candidate (emfind) or per search
// (emfind-count), and JSON Lines with one object per search. Each search is written whole
// when it ends.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "data_text.h"
#include "search_report.h"

namespace emfind {

// TSV rows; the header row comes once per run, from print_tsv_header.
class TsvReportSink final : public LabelledSink {
public:
    TsvReportSink(std::FILE* out, bool list_candidates) : out_(out), list_candidates_(list_candidates) {}

    void set_label(std::string label) override;
    void begin(const masstools::SearchRequest& request) override;
    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate) override;
    bool wants_candidates() const override { return list_candidates_; }
    void end(const masstools::SearchRequest& request, const masstools::SearchSummary& summary) override;

private:
    std::FILE* out_;
    bool list_candidates_;
    std::string label_;   // escaped
    std::string prefix_;  // the label and measured mass fields of the search's rows
    std::string row_;
};

// One JSON object per search, on one line.
class JsonReportSink final : public LabelledSink {
public:
    JsonReportSink(std::FILE* out, bool list_candidates) : out_(out), list_candidates_(list_candidates) {}

    void set_label(std::string label) override;
    void begin(const masstools::SearchRequest& request) override;
    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate) override;
    bool wants_candidates() const override { return list_candidates_; }
    void end(const masstools::SearchRequest& request, const masstools::SearchSummary& summary) override;

private:
    std::FILE* out_;
    bool list_candidates_;
    std::string label_;  // as a JSON string
    std::string line_;
    bool first_candidate_ = true;
};

// Fields that the classic and the ion reports write alike.
// ,"ranges":{"C":[min,max],...} in table order.
void append_json_ranges(std::string& line, const masstools::ElementRanges& ranges);
// "formula":"<Hill>","counts":{<symbol>:<count>,...},"rdb":<rdb>, non-zero counts only.
void append_json_composition(std::string& line, const masstools::Composition& counts, float rdb);
// <Hill>\t<count>... (one per row)\t<rdb>.
void append_tsv_composition(std::string& row, const masstools::Composition& counts, float rdb);
// label\tmeasured\t, with which every TSV row of a search starts (label escaped already).
std::string tsv_row_prefix(const std::string& label, double measured);
// found\tevaluated and the line end: the TSV row of a search without candidate lines.
void append_tsv_counts(std::string& row, const masstools::SearchSummary& summary);
// What closes a search's JSON object: the candidates' bracket, the counts, the time.
void append_json_summary(std::string& line, bool list_candidates, const masstools::SearchSummary& summary);
// The TSV header row: label and measured, then formula, a column per row and
// candidate_fields with candidate lines, or found and evaluated without.
void print_tsv_header(const char* candidate_fields, bool list_candidates, std::FILE* out);
// Writes text to out whole.
void write_text(const std::string& text, std::FILE* out);

// The header row of the TSV format; nothing for the others.
void print_header(masstools::cli::Format format, bool list_candidates, std::FILE* out);

// The report of the format, writing to out.
std::unique_ptr<LabelledSink> make_report_sink(masstools::cli::Format format, bool list_candidates, std::FILE* out);

}  // namespace emfind
