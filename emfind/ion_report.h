// The report of a run with ion types, a ppm window or a measured pattern: one merged list
// of candidates per measured m/z, each with the ion type that explains it, in the three
// formats. The classic report (search_report.h, data_report.h) stays as it is for runs
// without those options.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data_text.h"
#include "masstools/comp_elements.h"
#include "masstools/ion_search.h"
#include "masstools/ion_types.h"
#include "masstools/pattern_score.h"

namespace emfind {

// What every search of an ion run shares; the reports show it in their headers.
struct IonSettings {
    masstools::ElementRanges ranges = masstools::default_ranges();
    masstools::Tolerance tolerance;
    std::vector<masstools::IonType> ions;          // searched in this order
    bool scored = false;                           // a measured pattern was given
    std::vector<masstools::RelativePeak> pattern;  // its peaks, M left out
    masstools::CandidateOrder order = masstools::CandidateOrder::search;
};

// Receives each search of a run: begin, its candidates in the order they are listed, end.
class IonReport {
public:
    virtual ~IonReport() = default;
    // The label of the next searches; empty for none.
    virtual void set_label(std::string label) = 0;
    virtual void begin(double measured) = 0;
    virtual void candidate(const masstools::IonMatch& match) = 0;
    // found: the candidates listed; evaluated: those of every ion type's search together.
    virtual void end(const masstools::SearchSummary& summary) = 0;
};

// The TSV header row of an ion run; nothing for the other formats.
void print_ion_header(masstools::cli::Format format, bool list_candidates, std::FILE* out);

// The report of the format; settings must outlive it.
std::unique_ptr<IonReport> make_ion_report(masstools::cli::Format format, bool list_candidates,
                                           const IonSettings& settings, std::FILE* out);

// Text shared by the ion and explain reports.
std::string ion_list_text(const std::vector<masstools::IonType>& ions);
std::string pattern_text(const std::vector<masstools::RelativePeak>& peaks);
std::string tolerance_line(const masstools::Tolerance& tolerance);
const char* order_name(masstools::CandidateOrder order);
void append_json_settings(std::string& line, const IonSettings& settings);

}  // namespace emfind
