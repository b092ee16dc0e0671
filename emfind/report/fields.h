// What the printers share: the columns of the header row, compositions and counts as
// fields, the deviations, and the words of an explanation.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "report.h"

namespace emfind::fields {

// The header row's column names: label and measured, then per mode the formula, a column
// per element row and the candidate's fields, or found and evaluated without candidates.
std::string header_row(const ReportSetup& setup, char separator);

// <Hill>,<count>... (one per row),<rdb> with the separator between.
void append_composition(std::string& row, std::span<const int> counts, float rdb, char separator);
// The same for counts over an alphabet, written by its Hill writer.
void append_composition(std::string& row, const masstools::HillWriter& hill, std::span<const int> counts, float rdb,
                        char separator);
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
void append_json_composition(std::string& line, std::span<const int> counts, float rdb);
// The same for counts over an alphabet, its entries named as names has them.
void append_json_composition(std::string& line, const masstools::HillWriter& hill, std::span<const std::string> names,
                             std::span<const int> counts, float rdb);
// What closes a search's JSON object: the candidates' bracket, the counts, the time.
void append_json_summary(std::string& line, bool list_candidates, const masstools::SearchSummary& summary);
// ,"tolerance":...,"ions":[...],"pattern":...,"order":...,"ranges":{...}, the ranges of
// searched by names, and with a rule set, an RDB mode or valences of their own
// ,"rules":...,"rdb":...,"valences":{...}.
void append_json_settings(std::string& line, const masstools::IonRunSettings& settings,
                          std::span<const masstools::AlphabetEntry> searched, std::span<const std::string> names);

// Whether the run chose its rule set, RDB mode, valences or elements.
bool own_rules(const masstools::IonRunSettings& settings);
// "golden, RDB integer, valences S:2", as the text report's Rules line shows them.
std::string rules_text(const masstools::IonRunSettings& settings);
// "C=4, H=1, Se=2", the valences an RDB was computed with: the alphabet's elements with a
// count above 0 allowed.
std::string valences_text(std::span<const masstools::AlphabetEntry> alphabet);

// The word the data formats give for each outcome of an explanation.
const char* verdict_key(masstools::Exclusion exclusion);

// Writes text to out whole.
void write_text(const std::string& text, std::FILE* out);

}  // namespace emfind::fields
