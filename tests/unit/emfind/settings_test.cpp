#include "settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The range letters of the manual page, each with the element row it sets; every other
// letter sets none.
TEST(RangeLetters, EachLetterSetsItsRow)
{
    const struct Case {
        char letter;
        const char* symbol;
    } cases[] = {
        {'C', "C"},  {'1', "13C"}, {'H', "H"}, {'D', "D"}, {'N', "N"},  {'M', "15N"}, {'O', "O"},
        {'F', "F"},  {'A', "Na"},  {'I', "Si"}, {'P', "P"}, {'S', "S"}, {'L', "Cl"},  {'B', "Br"},
    };
    for (const Case& c : cases) {
        const int row = emfind::range_row(c.letter);
        ASSERT_GE(row, 0) << c.letter;
        EXPECT_EQ(masstools::COMP_ELEMENTS[static_cast<std::size_t>(row)].symbol, c.symbol) << c.letter;
    }
    for (const char letter : std::string("cmhtpnjvx0K2 "))
        EXPECT_EQ(emfind::range_row(letter), -1) << letter;
}

}  // namespace
