// --explain: for one formula and each measured m/z, what a search with the run's settings
// makes of it, ion type by ion type: listed, or the first thing that excludes it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "ion_report.h"
#include "masstools/comp_elements.h"

namespace emfind {

class ExplainReport {
public:
    virtual ~ExplainReport() = default;
    virtual void set_label(std::string label) = 0;
    // One report of the formula at this m/z, with a part per ion type of the settings.
    virtual void explain(double measured) = 0;
};

// The TSV header row of --explain; nothing for the other formats.
void print_explain_header(masstools::cli::Format format, std::FILE* out);

// settings must outlive the report.
std::unique_ptr<ExplainReport> make_explain_report(masstools::cli::Format format, const masstools::Composition& formula,
                                                   const IonSettings& settings, std::FILE* out);

}  // namespace emfind
