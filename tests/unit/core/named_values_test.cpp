/*
 * Tests the name tables: a constexpr array of Named pairs maps each name to its value and back.
 * choice_list joins the names in array order into the phrase that refusals quote, with commas
 * between them and "or" before the last.
 */
#include "masstools/named_values.h"

#include <gtest/gtest.h>

#include "masstools/formula_rule_sets.h"
#include "masstools/ion_run.h"
#include "masstools/resolution.h"

namespace {

// A local enum and table, so the lookups are tested apart from the library's own tables.
enum class Colour { red, green, blue };
constexpr masstools::Named<Colour> COLOURS[] = {{"red", Colour::red}, {"green", Colour::green}, {"blue", Colour::blue}};

TEST(NamedValues, ReadNameAndList)
{
    // These run as static_asserts, so value_named and name_of must be usable at compile time. The
    // match is exact: "Green" finds nothing.
    static_assert(masstools::value_named<Colour>(COLOURS, "green") == Colour::green);
    static_assert(!masstools::value_named<Colour>(COLOURS, "Green"));
    static_assert(masstools::name_of<Colour>(COLOURS, Colour::blue) == "blue");
    // Three names get a comma and then "or", two names get "or" alone, and one name stands bare.
    EXPECT_EQ(masstools::choice_list(COLOURS), "red, green or blue");
    constexpr masstools::Named<Colour> TWO[] = {{"red", Colour::red}, {"blue", Colour::blue}};
    EXPECT_EQ(masstools::choice_list(TWO), "red or blue");
    constexpr masstools::Named<Colour> ONE[] = {{"red", Colour::red}};
    EXPECT_EQ(masstools::choice_list(ONE), "red");
}

// The lists the refusals quote, in the order the documentation gives them.
TEST(NamedValues, ListsOfTheLibrarysChoices)
{
    // The list is held as a std::string, so EXPECT_EQ compares its text with the expected literal,
    // not pointers.
    struct Case {
        std::string list;
        const char* expected;
    } cases[] = {
        {masstools::choice_list(masstools::RULE_SET_NAMES), "classic, senior, golden, golden-extended or none"},
        {masstools::choice_list(masstools::RDB_MODE_NAMES), "integer, half or any"},
        {masstools::choice_list(masstools::ORDER_NAMES), "search, score, error or mass"},
        {masstools::choice_list(masstools::ANALYSER_NAMES), "tof, orbitrap or fticr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.list, c.expected);
}

}  // namespace
