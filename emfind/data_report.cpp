/*
 * Builds the TSV and JSON Lines reports of mass searches. Each sink turns the begin, candidate and
 * end calls of one search into text and writes it with write_text. begin must come first in each
 * search, because it sets the row prefix (TSV) or opens the object (JSON) that later calls extend,
 * and set_label must come before begin for the label to show. The TSV sink writes a row per
 * candidate when candidates are listed, otherwise one counts row at end, while the JSON sink holds
 * the whole object in line_ and writes it only at end. The append helpers are shared with the ion
 * reports.
 */
#include "data_report.h"

#include "masstools/formula_text.h"

namespace emfind {

namespace {

using masstools::COMP_ELEMENTS;
using masstools::cli::append_json_string;
using masstools::cli::append_number;
using masstools::cli::append_tsv_field;
using masstools::cli::Format;

// Measured minus calculated mass, scaled from u to millimass units: 500.0012 measured against
// 500.0000 gives about +1.2.
double deviation_mmu(const masstools::SearchRequest& request, const masstools::Candidate& candidate)
{
    return (request.measured - candidate.mass) * 1000;
}

// Parts per million of the calculated mass; none for a calculated mass of 0.
bool deviation_ppm(const masstools::SearchRequest& request, const masstools::Candidate& candidate, double& ppm)
{
    if (candidate.mass == 0.0)
        return false;
    // Example: 500.001 measured against 500.000 gives 0.001 / 500 × 1e6 = 2 ppm.
    ppm = (request.measured - candidate.mass) / candidate.mass * 1e6;
    return true;
}

}  // namespace

void write_text(const std::string& text, std::FILE* out)
{
    // Writes the bytes unformatted, so a % sign in a label is never read as a conversion.
    std::fwrite(text.data(), 1, text.size(), out);
}

void print_tsv_header(const char* candidate_fields, bool list_candidates, std::FILE* out)
{
    std::string header = "label\tmeasured";
    if (list_candidates) {
        header += "\tformula";
        // One column per composition table row, in table order, matching the count fields that
        // append_tsv_composition writes.
        for (const auto& row : COMP_ELEMENTS) {
            header += '\t';
            header += row.symbol;
        }
        // candidate_fields starts with its own tab, as the strings of both callers do.
        header += candidate_fields;
    } else {
        header += "\tfound\tevaluated";
    }
    header += '\n';
    write_text(header, out);
}

std::string tsv_row_prefix(const std::string& label, double measured)
{
    std::string prefix = label;
    prefix += '\t';
    append_number(prefix, measured);
    prefix += '\t';
    return prefix;
}

void append_tsv_counts(std::string& row, const masstools::SearchSummary& summary)
{
    append_number(row, summary.found);
    row += '\t';
    append_number(row, summary.evaluated);
    row += '\n';
}

void append_json_summary(std::string& line, bool list_candidates, const masstools::SearchSummary& summary)
{
    // The candidates array is opened in begin only when listing, so it is closed only then.
    if (list_candidates)
        line += ']';
    line += ",\"found\":";
    append_number(line, summary.found);
    line += ",\"evaluated\":";
    append_number(line, summary.evaluated);
    line += ",\"elapsed_ms\":";
    append_number(line, summary.elapsed_ms);
    line += "}\n";
}

void append_json_ranges(std::string& line, const masstools::ElementRanges& ranges)
{
    line += ",\"ranges\":{";
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i) {
        // The first key gets no leading comma, giving an object such as {"C":[0,41],"H":[0,80]}.
        line += i == 0 ? "\"" : ",\"";
        line += COMP_ELEMENTS[i].symbol;
        line += "\":[";
        append_number(line, ranges[i].min);
        line += ',';
        append_number(line, ranges[i].max);
        line += ']';
    }
    line += '}';
}

void append_json_composition(std::string& line, const masstools::Composition& counts, float rdb)
{
    line += "\"formula\":\"";
    line += masstools::hill_formula(counts);
    line += "\",\"counts\":{";
    bool first = true;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i) {
        // Zero counts are left out of the JSON object, while the TSV columns keep every row.
        if (counts[i] == 0)
            continue;
        line += first ? "\"" : ",\"";
        first = false;
        line += COMP_ELEMENTS[i].symbol;
        line += "\":";
        append_number(line, counts[i]);
    }
    line += "},\"rdb\":";
    append_number(line, rdb);
}

void append_tsv_composition(std::string& row, const masstools::Composition& counts, float rdb)
{
    row += masstools::hill_formula(counts);
    // Every count is written, zeros included, so the columns line up with the header.
    for (const int count : counts) {
        row += '\t';
        append_number(row, count);
    }
    row += '\t';
    append_number(row, rdb);
}

void TsvReportSink::set_label(std::string label)
{
    // Escaped once here and reused for every row of the following searches.
    label_.clear();
    append_tsv_field(label_, label);
}

void TsvReportSink::begin(const masstools::SearchRequest& request)
{
    // Built once per search, so each candidate row only copies it.
    prefix_ = tsv_row_prefix(label_, request.measured);
}

void TsvReportSink::candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate)
{
    if (!list_candidates_)
        return;
    // row_ is reused across calls, and assigning the prefix discards the previous row.
    row_ = prefix_;
    append_tsv_composition(row_, candidate.counts, candidate.rdb);
    row_ += '\t';
    append_number(row_, candidate.mass);
    row_ += '\t';
    append_number(row_, deviation_mmu(request, candidate));
    row_ += '\t';
    double ppm = 0.0;
    // Without a ppm value the field stays empty, but its tab is already written, so the row keeps
    // its column count.
    if (deviation_ppm(request, candidate, ppm))
        append_number(row_, ppm);
    row_ += '\n';
    write_text(row_, out_);
}

void TsvReportSink::end(const masstools::SearchRequest&, const masstools::SearchSummary& summary)
{
    // When candidates are listed their rows are already out, and no counts row follows.
    if (list_candidates_)
        return;
    row_ = prefix_;
    append_tsv_counts(row_, summary);
    write_text(row_, out_);
}

void JsonReportSink::set_label(std::string label)
{
    label_.clear();
    // Stored as a complete JSON string literal with its quotes, so begin can paste it straight
    // after the key.
    append_json_string(label_, label);
}

void JsonReportSink::begin(const masstools::SearchRequest& request)
{
    line_ = "{\"label\":";
    line_ += label_;
    line_ += ",\"measured\":";
    append_number(line_, request.measured);
    line_ += ",\"tolerance_mmu\":";
    append_number(line_, request.tolerance_mmu);
    line_ += ",\"charge\":";
    append_number(line_, request.charge);
    append_json_ranges(line_, request.ranges);
    if (list_candidates_)
        line_ += ",\"candidates\":[";
    // Reset so that the first candidate of each search gets no leading comma.
    first_candidate_ = true;
}

void JsonReportSink::candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate)
{
    if (!list_candidates_)
        return;
    line_ += first_candidate_ ? "{" : ",{";
    first_candidate_ = false;
    append_json_composition(line_, candidate.counts, candidate.rdb);
    line_ += ",\"mass\":";
    append_number(line_, candidate.mass);
    line_ += ",\"delta_mmu\":";
    append_number(line_, deviation_mmu(request, candidate));
    line_ += ",\"delta_ppm\":";
    double ppm = 0.0;
    if (deviation_ppm(request, candidate, ppm))
        append_number(line_, ppm);
    else
        line_ += "null";
    line_ += '}';
}

void JsonReportSink::end(const masstools::SearchRequest&, const masstools::SearchSummary& summary)
{
    append_json_summary(line_, list_candidates_, summary);
    write_text(line_, out_);
    // Cleared so that nothing of this search carries into the next begin.
    line_.clear();
}

void print_header(Format format, bool list_candidates, std::FILE* out)
{
    if (format == Format::tsv)
        print_tsv_header("\trdb\tmass\tdelta_mmu\tdelta_ppm", list_candidates, out);
}

std::unique_ptr<LabelledSink> make_report_sink(Format format, bool list_candidates, std::FILE* out)
{
    switch (format) {
    case Format::tsv:
        return std::make_unique<TsvReportSink>(out, list_candidates);
    case Format::json:
        return std::make_unique<JsonReportSink>(out, list_candidates);
    // Text, and any value the switch does not name, fall through to the text sink.
    case Format::text:
        break;
    }
    return std::make_unique<TextReportSink>(out, list_candidates);
}

}  // namespace emfind
