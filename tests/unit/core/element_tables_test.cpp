/*
 * Tests ElementTable: lookup of the built-in elements by symbol, with NO_ELEMENT (0) for anything
 * unknown, their isotope lists, and extra elements added at run time, which take refs from 100
 * upward in order of addition. The built-in isotopes lie back to back, 295 in all, each element's
 * span starting where the previous one ended. A refused extra must leave nothing behind. Each
 * table, copies included, holds its own extras.
 */
#include "masstools/element_tables.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace masstools;

// Lookup is exact and case-sensitive: "cl", "CL", "C " and "Plu" find nothing, and "D" is not
// built in. In the cases shown the ref equals the atomic number.
TEST(ElementTables, FindElementIsExactAndCaseSensitive)
{
    struct Case {
        const char* symbol;
        ElementRef expected;
    } cases[] = {
        {"H", 1},  {"He", 2}, {"C", 6},   {"Cl", 17}, {"Co", 27}, {"Th", 90}, {"U", 92}, {"Pu", 94},
        {"cl", 0}, {"CL", 0}, {"Xx", 0},  {"", 0},    {"C ", 0},  {"D", 0},   {"Plu", 0},
    };
    // A default table knows only the built-in elements.
    const ElementTable table;
    for (const Case& c : cases)
        EXPECT_EQ(table.find_element(c.symbol), c.expected) << '"' << c.symbol << '"';
}

TEST(ElementTables, FirstAndLastIsotopes)
{
    // An isotope is an integer mass number and a float abundance. Exact comparison works because
    // both sides come from the same float literals.
    struct Case {
        ElementRef ref;
        Isotope first, last;
    } cases[] = {
        {6, {12, 0.98892f}, {13, 0.01108f}},
        {9, {19, 1.0f}, {19, 1.0f}},
        {2, {3, 0.000001f}, {4, 0.999999f}},
        {78, {190, 0.000127f}, {198, 0.0721f}},
        {80, {196, 0.00146f}, {204, 0.0685f}},
        {90, {232, 1.0f}, {232, 1.0f}},
        {92, {235, 0.0071f}, {238, 0.9928f}},
        {94, {244, 1.0f}, {244, 1.0f}},
    };
    const ElementTable table;
    for (const Case& c : cases) {
        const Isotope first = table.first_isotope(c.ref), last = table.last_isotope(c.ref);
        EXPECT_EQ(first.mass, c.first.mass) << c.ref;
        EXPECT_EQ(first.abundance, c.first.abundance) << c.ref;
        EXPECT_EQ(last.mass, c.last.mass) << c.ref;
        EXPECT_EQ(last.abundance, c.last.abundance) << c.ref;
    }
}

TEST(ElementTables, IsotopeCountsOfTheLargerElements)
{
    struct Case {
        ElementRef ref;
        std::size_t count;
    } cases[] = {{16, 4}, {20, 6}, {42, 7}, {48, 8}, {50, 10}, {52, 8}, {76, 7}};
    const ElementTable table;
    for (const Case& c : cases)
        EXPECT_EQ(table.element_by_ref(c.ref).isotopes.size(), c.count) << c.ref;
    // The isotope counts of all built-in elements must add up to 295.
    std::size_t total = 0;
    for (const Element& e : builtin_elements())
        total += e.isotopes.size();
    EXPECT_EQ(total, 295u);
}

// Each element's isotopes must follow those of the element before it, lightest first:
// a wrong count in the table shifts every later element onto foreign isotopes.
TEST(ElementTables, EveryBuiltinElementIsWellFormed)
{
    const ElementTable table;
    ASSERT_EQ(builtin_elements().size(), static_cast<std::size_t>(BUILTIN_ELEMENT_COUNT));
    // The first element's isotope pointer; every later element must start exactly where the
    // previous one ended.
    const Isotope* const start = builtin_elements()[0].isotopes.data();
    const Isotope* expected_start = start;
    for (ElementRef ref = 1; ref <= BUILTIN_ELEMENT_COUNT; ++ref) {
        const Element e = table.element_by_ref(ref);
        SCOPED_TRACE(std::string(e.symbol));
        // builtin_elements is indexed from 0, so ref 1 sits at index 0.
        EXPECT_EQ(builtin_elements()[static_cast<std::size_t>(ref - 1)].symbol, e.symbol);
        EXPECT_EQ(table.find_element(e.symbol), ref);
        EXPECT_EQ(e.isotopes.data(), expected_start);
        ASSERT_GE(e.isotopes.size(), 1u);
        for (std::size_t i = 0; i < e.isotopes.size(); ++i) {
            EXPECT_GT(e.isotopes[i].abundance, 0.0f);
            EXPECT_LE(e.isotopes[i].abundance, 1.0f);
            if (i > 0) {
                // Masses must rise strictly within each element, lightest first.
                EXPECT_LT(e.isotopes[i - 1].mass, e.isotopes[i].mass);
            }
        }
        expected_start += e.isotopes.size();
    }
    EXPECT_EQ(expected_start, start + 295);
}

TEST(ElementTables, ExtraElementsFollowTheBuiltinOnes)
{
    ElementTable table;
    // "D" is free as an extra because no built-in uses it; it gets ref 100 and "Qx" gets 101.
    ASSERT_EQ(table.add_extra_element("D", {{2, 1.0f}}), ElementError::none);
    ASSERT_EQ(table.add_extra_element("Qx", {{10, 0.25f}, {12, 0.75f}}), ElementError::none);

    EXPECT_EQ(table.extra_element_count(), 2u);
    EXPECT_EQ(table.find_element("D"), 100);
    EXPECT_EQ(table.find_element("Qx"), 101);
    // "Q" finds nothing: there is no prefix matching.
    EXPECT_EQ(table.find_element("Q"), 0);
    EXPECT_EQ(table.first_isotope(101).mass, 10);
    EXPECT_EQ(table.last_isotope(101).abundance, 0.75f);

    // Assigning a fresh table drops every extra.
    table = ElementTable{};
    EXPECT_EQ(table.find_element("D"), 0);
}

// The extras move when their list grows; an element must still reach its own isotopes and
// symbol afterwards (short symbols live inside the moved strings).
TEST(ElementTables, ExtraIsotopesSurviveTheTableGrowing)
{
    // "Xa" takes ref 100. Then every two-letter symbol is tried; those that clash with built-ins
    // or "Xa" are refused and not counted. More than 500 additions make the storage move several
    // times.
    ElementTable table;
    ASSERT_EQ(table.add_extra_element("Xa", {{7, 0.5f}, {9, 0.5f}}), ElementError::none);
    std::size_t added = 1;
    for (char first = 'A'; first <= 'Z'; ++first)
        for (char second = 'a'; second <= 'z'; ++second)
            if (table.add_extra_element(std::string{first, second}, {{first, 1.0f}}) == ElementError::none)
                ++added;
    EXPECT_GT(added, 500u);
    EXPECT_EQ(table.extra_element_count(), added);
    // After all the growth, ref 100 must still reach its own isotopes 7 and 9 and its symbol "Xa".
    EXPECT_EQ(table.first_isotope(100).mass, 7);
    EXPECT_EQ(table.last_isotope(100).mass, 9);
    EXPECT_EQ(table.element_by_ref(100).symbol, "Xa");
}

// A refused element leaves the table as it was: nothing half-added, the next ref unchanged.
TEST(ElementTables, RefusedExtraElementsAddNothing)
{
    // From these cases: a symbol is one uppercase letter, optionally followed by one lowercase
    // letter. At least one isotope is needed. Every mass must be above 0 and every abundance in
    // (0, 1]; NaN and infinity are refused.
    struct Case {
        const char* name;
        std::string symbol;
        std::vector<Isotope> isotopes;
        ElementError error;
    } cases[] = {
        {"empty symbol", "", {{5, 1.0f}}, ElementError::bad_symbol},
        {"lowercase first", "x", {{5, 1.0f}}, ElementError::bad_symbol},
        {"two uppercase", "XY", {{5, 1.0f}}, ElementError::bad_symbol},
        {"three letters", "Xyz", {{5, 1.0f}}, ElementError::bad_symbol},
        {"digit", "X1", {{5, 1.0f}}, ElementError::bad_symbol},
        {"built-in symbol", "Cl", {{5, 1.0f}}, ElementError::symbol_in_use},
        {"extra symbol", "D", {{5, 1.0f}}, ElementError::symbol_in_use},
        {"no isotopes", "Z", {}, ElementError::no_isotopes},
        {"zero mass", "Z", {{5, 0.5f}, {0, 0.5f}}, ElementError::bad_isotope},
        {"negative mass", "Z", {{-3, 1.0f}}, ElementError::bad_isotope},
        {"zero abundance", "Z", {{5, 0.0f}}, ElementError::bad_isotope},
        {"negative abundance", "Z", {{5, 1.0f}, {6, -0.5f}}, ElementError::bad_isotope},
        {"abundance above 1", "Z", {{5, 1.0001f}}, ElementError::bad_isotope},
        {"infinite abundance", "Z", {{5, std::numeric_limits<float>::infinity()}}, ElementError::bad_isotope},
        {"abundance not a number", "Z", {{5, std::numeric_limits<float>::quiet_NaN()}}, ElementError::bad_isotope},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh table holding only "D" at ref 100.
        ElementTable table;
        ASSERT_EQ(table.add_extra_element("D", {{2, 1.0f}}), ElementError::none);
        EXPECT_EQ(table.add_extra_element(c.symbol, c.isotopes), c.error);
        EXPECT_EQ(table.extra_element_count(), 1u);
        // A symbol already in use does find an element, the existing one, so the lookup is checked
        // only for the other errors.
        if (c.error != ElementError::symbol_in_use) {
            EXPECT_EQ(table.find_element(c.symbol), NO_ELEMENT);
        }
        // The next accepted element still gets ref 101, so the refused one took no ref.
        ASSERT_EQ(table.add_extra_element("Qq", {{3, 1.0f}}), ElementError::none);
        EXPECT_EQ(table.find_element("Qq"), 101);
    }
}

// Tables are values: what one learns, another does not know, copies included.
TEST(ElementTables, TablesAreIndependent)
{
    // Two tables built separately share no extras.
    ElementTable first, second;
    ASSERT_EQ(first.add_extra_element("D", {{2, 1.0f}}), ElementError::none);
    EXPECT_EQ(first.find_element("D"), 100);
    EXPECT_EQ(second.find_element("D"), NO_ELEMENT);
    EXPECT_EQ(second.extra_element_count(), 0u);

    // The copy takes first's extras with it; what is added to the copy stays out of first.
    ElementTable copy = first;
    ASSERT_EQ(copy.add_extra_element("Q", {{1, 1.0f}}), ElementError::none);
    EXPECT_EQ(copy.find_element("D"), 100);
    EXPECT_EQ(first.find_element("Q"), NO_ELEMENT);
    EXPECT_EQ(first.extra_element_count(), 1u);
    // Defining the same symbol on the other table is no clash.
    EXPECT_EQ(second.add_extra_element("D", {{3, 1.0f}}), ElementError::none);
    // The same symbol "D" has ref 100 in both tables with different isotopes, mass 3 in second and
    // mass 2 in first.
    EXPECT_EQ(second.last_isotope(100).mass, 3);
    EXPECT_EQ(first.last_isotope(100).mass, 2);
}

}  // namespace
