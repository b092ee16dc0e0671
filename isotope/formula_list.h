// Formulas outside the prompt: one operand in a data format, or a list on standard input,
// one a line. Each formula that cannot be reported is named on err and left out.
#pragma once

#include <cstdio>
#include <string>

#include "masstools/element_tables.h"
#include "masstools/pattern.h"
#include "exact_run.h"
#include "output_check.h"
#include "report/pattern_report.h"

namespace isotope {

struct FormulaList {
    const char* program;
    PatternReport& printer;
    const masstools::ElementTable& table;
    masstools::PeakAllocator& allocator;
    OutputCheck& check;
    std::FILE* err;
    // The run's records: the nominal pattern, or an exact run's.
    const ExactSettings& settings;

    // False when the formula was left out; where names its line, or is empty for an operand.
    // With header set the header row comes first, and only when the formula is reported.
    bool report(const std::string& formula, const std::string& where, bool header = false) const;

    // Every formula of in, one a line; blank lines are passed over, and so is a first line
    // "formula", the header of a TSV column. 1 when a formula was left out or in could not
    // be read.
    int report_list(std::FILE* in) const;
};

}  // namespace isotope
