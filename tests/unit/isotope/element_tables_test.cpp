/*
 * Tests the element and isotope tables: symbol lookup by exact, case-sensitive match, the isotope
 * runs of the built-in elements, and extra elements numbered after the built-in ones. The built-in
 * isotopes sit back to back in one array and each element points at its own run, so one wrong
 * count shifts every later element. An extra element instead holds a start position and a count
 * into the separate extra_isotopes pool, which is why it still finds its isotopes after that pool
 * grows. The fixture loads the isotope table and clears the extras before each test, and clears
 * them again afterwards, so extras never carry over from one test to the next.
 */
#include "element_tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ElementTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_isotope_table();
        reset_extra_elements();
    }
    void TearDown() override { reset_extra_elements(); }
};

// Ref 0 means not found: wrong case, unknown symbols, an empty string, a trailing space, a
// three-letter symbol and D, which has no built-in entry, all give 0.
TEST_F(ElementTables, FindElementIsExactAndCaseSensitive)
{
    struct Case {
        const char* symbol;
        ElementRef expected;
    } cases[] = {
        {"H", 1},  {"He", 2}, {"C", 6},   {"Cl", 17}, {"Co", 27}, {"Th", 90}, {"U", 92}, {"Pu", 94},
        {"cl", 0}, {"CL", 0}, {"Xx", 0},  {"", 0},    {"C ", 0},  {"D", 0},   {"Plu", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_element(c.symbol), c.expected) << '"' << c.symbol << '"';
}

// first_isotope is the lightest and last_isotope the heaviest; an element with one isotope gives
// the same entry for both, and abundances are compared exactly against the float literals.
TEST_F(ElementTables, FirstAndLastIsotopes)
{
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
    for (const Case& c : cases) {
        const Isotope first = first_isotope(c.ref), last = last_isotope(c.ref);
        EXPECT_EQ(first.mass, c.first.mass) << c.ref;
        EXPECT_EQ(first.abundance, c.first.abundance) << c.ref;
        EXPECT_EQ(last.mass, c.last.mass) << c.ref;
        EXPECT_EQ(last.abundance, c.last.abundance) << c.ref;
    }
}

// Spot-checks the counts of a few elements with many isotopes, and the total size of the built-in
// isotope array.
TEST_F(ElementTables, IsotopeCountsOfTheLargerElements)
{
    struct Case {
        ElementRef ref;
        int count;
    } cases[] = {{16, 4}, {20, 6}, {42, 7}, {48, 8}, {50, 10}, {52, 8}, {76, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(element_by_ref(c.ref).isotope_count, c.count) << c.ref;
    EXPECT_EQ(BUILTIN_ISOTOPE_COUNT, 295u);
}

// Each element's isotopes must follow those of the element before it, lightest first:
// a wrong count in the table shifts every later element onto foreign isotopes.
TEST_F(ElementTables, EveryBuiltinElementIsWellFormed)
{
    const Isotope* expected_start = builtin_isotopes;
    for (ElementRef ref = 1; ref <= BUILTIN_ELEMENT_COUNT; ++ref) {
        const Element e = element_by_ref(ref);
        SCOPED_TRACE(e.symbol);
        EXPECT_EQ(find_element(e.symbol), ref);
        EXPECT_EQ(e.isotopes, expected_start);
        ASSERT_GE(e.isotope_count, 1);
        for (int i = 0; i < e.isotope_count; ++i) {
            EXPECT_GT(e.isotopes[i].abundance, 0.0f);
            EXPECT_LE(e.isotopes[i].abundance, 1.0f);
            if (i > 0) {
                EXPECT_LT(e.isotopes[i - 1].mass, e.isotopes[i].mass);
            }
        }
        expected_start += e.isotope_count;
    }
    // After the last element the running start must land exactly at the end of the built-in array,
    // so no isotope is left without an owner and none is read past the end.
    EXPECT_EQ(expected_start, builtin_isotopes + BUILTIN_ISOTOPE_COUNT);
}

TEST_F(ElementTables, ExtraElementsFollowTheBuiltinOnes)
{
    extra_isotopes.push_back({2, 1.0f});
    extra_elements.push_back(ExtraElement{"D", 0, 1});
    extra_isotopes.push_back({10, 0.25f});
    extra_isotopes.push_back({12, 0.75f});
    extra_elements.push_back(ExtraElement{"Qx", 1, 2});

    // Extras take refs from 100 onward, in the order they were pushed, and each reads its isotopes
    // by start and count.
    EXPECT_EQ(find_element("D"), 100);
    EXPECT_EQ(find_element("Qx"), 101);
    // Matching is by the whole symbol, so the prefix Q does not find Qx.
    EXPECT_EQ(find_element("Q"), 0);
    EXPECT_EQ(first_isotope(101).mass, 10);
    EXPECT_EQ(last_isotope(101).abundance, 0.75f);

    // After a reset the extras are gone and their symbols are unknown again.
    reset_extra_elements();
    EXPECT_EQ(find_element("D"), 0);
}

// The pool moves when it grows; an element must still reach its own isotopes afterwards.
TEST_F(ElementTables, ExtraIsotopesSurviveThePoolGrowing)
{
    extra_isotopes.push_back({7, 0.5f});
    extra_isotopes.push_back({9, 0.5f});
    extra_elements.push_back(ExtraElement{"Xa", 0, 2});
    // A thousand more pushes make the pool reallocate; element 100 still reads 7 and 9 because it
    // refers to its isotopes by position rather than by pointer.
    for (int i = 0; i < 1000; ++i)
        extra_isotopes.push_back({i + 1, 1.0f});
    EXPECT_EQ(first_isotope(100).mass, 7);
    EXPECT_EQ(last_isotope(100).mass, 9);
    EXPECT_EQ(std::strcmp(element_by_ref(100).symbol, "Xa"), 0);
}

}  // namespace
