// Alphabets the formula tests build: the finder's 14 rows in row order, and single entries.
#pragma once

#include <gtest/gtest.h>

#include "masstools/comp_elements.h"
#include "masstools/formula_alphabet.h"

namespace formula_test {

inline masstools::AlphabetEntry entry(int z, int a, int lo, int hi)
{
    const auto e = masstools::make_formula_element(z, a);
    EXPECT_TRUE(e.has_value()) << "Z=" << z << " A=" << a;
    return masstools::AlphabetEntry{e.value_or(masstools::FormulaElement{}), masstools::ElementRange{lo, hi}};
}

// The rows of COMP_ELEMENTS as (atomic number, mass number), in row order.
inline constexpr int CLASSIC_ROWS[masstools::COMP_ELEMENT_COUNT][2] = {
    {6, 0}, {6, 13}, {1, 0}, {1, 2}, {7, 0}, {7, 15}, {8, 0}, {9, 0}, {11, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {35, 0}};

// The rows as an alphabet, with the rows' own masses (as the ion run's rows_alphabet gives
// them), so that sums agree with the classic search to the bit.
inline masstools::Alphabet classic_alphabet(const masstools::ElementRanges& ranges = masstools::default_ranges())
{
    masstools::Alphabet a;
    for (std::size_t i = 0; i < masstools::COMP_ELEMENT_COUNT; ++i) {
        a.push_back(entry(CLASSIC_ROWS[i][0], CLASSIC_ROWS[i][1], ranges[i].min, ranges[i].max));
        a.back().element.mass = masstools::COMP_ELEMENTS[i].mass;
    }
    return a;
}

}  // namespace formula_test
