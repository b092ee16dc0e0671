// What every search of an ion run shares, read from the options; the reports show it in
// their headers.
#pragma once

#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/ion_search.h"
#include "masstools/ion_types.h"
#include "masstools/pattern_score.h"

namespace emfind {

struct IonSettings {
    masstools::ElementRanges ranges = masstools::default_ranges();
    masstools::Tolerance tolerance;
    std::vector<masstools::IonType> ions;          // searched in this order
    bool scored = false;                           // a measured pattern was given
    std::vector<masstools::RelativePeak> pattern;  // its peaks, M left out
    masstools::CandidateOrder order = masstools::CandidateOrder::search;
};

}  // namespace emfind
