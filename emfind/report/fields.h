// What the printers share: the columns of the header row, compositions and counts as
// fields, the deviations, and the words of an explanation.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "report.h"

namespace emfind::fields {

// The header row's column names: label and measured, then per mode the formula, a column
// per element row and the candidate's fields, or found and evaluated without candidates.
std::string header_row(const ReportSetup& setup, char separator);

// <Hill>,<count>... (one per row),<rdb> with the separator between.
void append_composition(std::string& row, const masstools::Composition& counts, float rdb, char separator);
// label,measured, with which every row of a search starts (the label escaped already).
std::string row_prefix(const std::string& label, double measured, char separator);
// found,evaluated and the line end: the row of a search without candidate lines.
void append_counts(std::string& row, const masstools::SearchSummary& summary, char separator);
// A number, or none when it is NaN or an infinity.
void append_optional(std::string& row, double value, std::string_view none);

double deviation_mmu(const masstools::SearchRequest& request, const masstools::Candidate& candidate);
// Parts per million of the calculated mass; none for a calculated mass of 0.
bool deviation_ppm(const masstools::SearchRequest& request, const masstools::Candidate& candidate, double& ppm);

// The JSON fields of the classic and the ion records alike.
// ,"ranges":{"C":[min,max],...} in table order.
void append_json_ranges(std::string& line, const masstools::ElementRanges& ranges);
// "formula":"<Hill>","counts":{<symbol>:<count>,...},"rdb":<rdb>, non-zero counts only.
void append_json_composition(std::string& line, const masstools::Composition& counts, float rdb);
// What closes a search's JSON object: the candidates' bracket, the counts, the time.
void append_json_summary(std::string& line, bool list_candidates, const masstools::SearchSummary& summary);
// ,"tolerance":...,"ions":[...],"pattern":...,"order":...,"ranges":{...}
void append_json_settings(std::string& line, const masstools::IonRunSettings& settings);

// "tof", "orbitrap" or "fticr", as --analyzer takes it.
const char* analyser_name(masstools::Analyser analyser);

// The word the data formats give for each outcome of an explanation.
const char* verdict_key(masstools::Exclusion exclusion);
// "C 50 not in 0-41" for the first row outside its range.
std::string range_text(const masstools::Composition& counts, const masstools::ElementRanges& ranges, int row);
// What excludes the formula, in words; empty when it is listed.
std::string reason_text(const masstools::IonExplanation& part, const masstools::Composition& counts,
                        const masstools::ElementRanges& ranges);

// Writes text to out whole.
void write_text(const std::string& text, std::FILE* out);

}  // namespace emfind::fields
