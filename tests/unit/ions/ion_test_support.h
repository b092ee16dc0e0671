// Shared helpers of the ion tests: compositions from text, and searches run to a list.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/explain.h"
#include "masstools/formula_alphabet.h"
#include "masstools/ion_search.h"
#include "masstools/ion_types.h"

// The composition of a formula in the finder's symbols; fails the test when unreadable.
inline masstools::Composition counts_of(const std::string& formula)
{
    const masstools::CompositionResult r = masstools::parse_composition(formula);
    EXPECT_EQ(r.error, masstools::CompositionError::none) << formula;
    return r.counts;
}

// The finder's rows as the alphabet whose counts a composition is.
inline const masstools::Alphabet& rows()
{
    static const masstools::Alphabet alphabet = masstools::rows_alphabet(masstools::default_ranges());
    return alphabet;
}

// A composition as counts over the rows' alphabet, as matches and explanations take them.
inline std::vector<int> row_counts(const masstools::Composition& counts)
{
    return {counts.begin(), counts.end()};
}

inline masstools::IonType ion_of(const std::string& notation)
{
    const masstools::IonTypeResult r = masstools::parse_ion_type(notation);
    EXPECT_EQ(r.error.error, masstools::IonError::none) << notation;
    return r.ion;
}

// Runs the ion search to the end and returns every candidate, in order.
inline std::vector<masstools::IonMatch> ion_matches(const masstools::SearchRequest& base, const masstools::IonType& ion,
                                                    double measured_mz, masstools::Tolerance tolerance,
                                                    masstools::SearchSummary* summary = nullptr)
{
    const masstools::IonSearchPlan plan = masstools::plan_ion_search(base, ion, measured_mz, tolerance);
    EXPECT_EQ(plan.error, masstools::WindowError::none);
    masstools::IonMatchCollector collector;
    const masstools::IonSearchResult r = masstools::find_ion_compositions(plan.search, collector);
    EXPECT_EQ(r.error, masstools::SearchError::none);
    if (summary != nullptr)
        *summary = r.summary;
    return collector.matches;
}

inline std::string formula_of(std::span<const int> counts)
{
    std::string text;
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] != 0)
            text += std::string(masstools::COMP_ELEMENTS[i].symbol) + std::to_string(counts[i]) + ".";
    return text;
}
