// Element lists, valence overrides, valences, the ranges of the mass bands and the Hill
// text of any alphabet.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "alphabet_support.h"
#include "masstools/element_tables.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_parser.h"
#include "masstools/formula_text.h"
#include "masstools/isotope_masses.h"

namespace {

using masstools::ElementListError;
using masstools::ValenceError;

// One expected element of a parsed list: its atomic number, its mass number (0 for the natural
// element, 2 for D or [2H]) and its count range; lo of -1 means the entry gave no range and hi is
// then not looked at.
struct Entry {
    int z;
    int a;
    int lo;  // -1: no range given
    int hi;
};

TEST(ElementList, Reads)
{
    // The cases pin the separators a list allows (spaces, commas, a tab, or none as in "CHNOPS"),
    // that D reads as Z 1 with A 2, and that a single count such as C12, D1 or [81Br]2 becomes the
    // range n-n. 2147483646 is the largest maximum read, since 2147483647 is refused below.
    const struct Case {
        const char* text;
        std::vector<Entry> entries;
    } cases[] = {
        {"C0-60 H0-120 N0-10 O0-20 P0-2 S0-3 Cl0-4 I0-4 Fe0-1",
         {{6, 0, 0, 60}, {1, 0, 0, 120}, {7, 0, 0, 10}, {8, 0, 0, 20}, {15, 0, 0, 2}, {16, 0, 0, 3}, {17, 0, 0, 4},
          {53, 0, 0, 4}, {26, 0, 0, 1}}},
        {"CHNOPS", {{6, 0, -1, 0}, {1, 0, -1, 0}, {7, 0, -1, 0}, {8, 0, -1, 0}, {15, 0, -1, 0}, {16, 0, -1, 0}}},
        {"[13C]0-2,D1, [15N] [18O]0-3,[34S]1-1", {{6, 13, 0, 2}, {1, 2, 1, 1}, {7, 15, -1, 0}, {8, 18, 0, 3}, {16, 34, 1, 1}}},
        {"Co3-5 [37Cl][81Br]2", {{27, 0, 3, 5}, {17, 37, -1, 0}, {35, 81, 2, 2}}},
        {"\tC0-2147483646 ", {{6, 0, 0, 2147483646}}},
        {"[2H]0-4 C12", {{1, 2, 0, 4}, {6, 0, 12, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const masstools::ElementListResult r = masstools::parse_element_list(c.text);
        ASSERT_EQ(r.error, ElementListError::none) << r.text;
        // Asserted, not expected, so a short result stops the case before the loop indexes past
        // its end.
        ASSERT_EQ(r.elements.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            const Entry& e = c.entries[i];
            EXPECT_EQ(r.elements[i].element.atomic_number, e.z);
            EXPECT_EQ(r.elements[i].element.mass_number, e.a);
            // The range's presence must match before range-> is dereferenced on the next lines.
            ASSERT_EQ(r.elements[i].range.has_value(), e.lo >= 0) << i;
            if (e.lo >= 0) {
                EXPECT_EQ(r.elements[i].range->min, e.lo);
                EXPECT_EQ(r.elements[i].range->max, e.hi);
            }
        }
    }
}

TEST(ElementList, RefusesWithPosition)
{
    // position is the byte offset where the faulty entry starts and shown is the fragment
    // reported. In "C0-60 Xx1" the Xx starts at offset 6, and a repeat is reported at the later
    // entry, as [2H] at 7 repeating the earlier D. For some syntax faults only the part read so
    // far is shown, as "c" or "[".
    const struct Case {
        const char* text;
        ElementListError error;
        std::size_t position;
        const char* shown;
    } cases[] = {
        {"", ElementListError::empty_list, 0, ""},
        {" , ", ElementListError::empty_list, 0, ""},
        {"C0-60 Xx1", ElementListError::unknown_element, 6, "Xx"},
        {"C [14C]0-2", ElementListError::unknown_isotope, 2, "[14C]"},
        {"[13X]", ElementListError::unknown_element, 0, "[13X]"},
        {"H C5-2", ElementListError::reversed_range, 2, "C5-2"},
        {"C-2", ElementListError::negative_range, 0, "C-"},
        {"C0--2", ElementListError::negative_range, 0, "C0--"},
        {"D H0-4 [2H]", ElementListError::repeated_element, 7, "[2H]"},
        {"C1 N O C", ElementListError::repeated_element, 7, "C"},
        {"C0-2147483647", ElementListError::count_too_large, 0, "C0-2147483647"},
        {"C99999999999", ElementListError::count_too_large, 0, "C99999999999"},
        {"C0-", ElementListError::bad_syntax, 0, "C0-"},
        {"c0-5", ElementListError::bad_syntax, 0, "c"},
        {"[13C", ElementListError::bad_syntax, 0, "[13C"},
        {"[C]", ElementListError::bad_syntax, 0, "["},
        {"C0-5;", ElementListError::bad_syntax, 0, "C0-5;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const masstools::ElementListResult r = masstools::parse_element_list(c.text);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.text, c.shown);
        // A refused list keeps no elements at all, unlike parse_formula, which keeps the terms
        // read before a fault.
        EXPECT_TRUE(r.elements.empty());
    }
}

TEST(ValenceOverrides, ReadsAndRefuses)
{
    // Overrides are symbol:valence pairs separated by a comma or a space.
    const masstools::ValenceListResult ok = masstools::parse_valence_overrides("S:2,P:3 Fe:3");
    ASSERT_EQ(ok.error, ValenceError::none);
    ASSERT_EQ(ok.overrides.size(), 3u);
    EXPECT_EQ(ok.overrides[0].atomic_number, 16);
    EXPECT_EQ(ok.overrides[0].valence, 2);
    EXPECT_EQ(ok.overrides[2].atomic_number, 26);
    EXPECT_EQ(ok.overrides[2].valence, 3);

    // 8 is the highest valence accepted and 9 is out of range. A label such as [13C] or a negative
    // valence is a syntax fault, and a repeated element is reported at the second one, offset 4 in
    // "S:2 S:4".
    const struct Case {
        const char* text;
        ValenceError error;
        std::size_t position;
    } cases[] = {
        {"", ValenceError::empty_list, 0},       {"S2", ValenceError::bad_syntax, 0},
        {"S:", ValenceError::bad_syntax, 0},     {"S:2;P:3", ValenceError::bad_syntax, 0},
        {"S:2,Xx:3", ValenceError::unknown_element, 4}, {"[13C]:3", ValenceError::bad_syntax, 0},
        {"P:9", ValenceError::valence_out_of_range, 0}, {"P:8", ValenceError::none, 0},
        {"S:2 S:4", ValenceError::repeated_element, 4}, {"S:-2", ValenceError::bad_syntax, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const masstools::ValenceListResult r = masstools::parse_valence_overrides(c.text);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.position, c.position);
    }
}

// An override reaches the element's labels too.
TEST(ValenceOverrides, LabelsFollowTheirElement)
{
    masstools::ElementListResult list = masstools::parse_element_list("C [13C] S [34S] N");
    ASSERT_EQ(list.error, ElementListError::none);
    const masstools::ValenceListResult v = masstools::parse_valence_overrides("S:2,C:3");
    // C is set to 3 and S to 2, so [13C] takes 3 and [34S] takes 2, while N keeps its built-in 3.
    masstools::apply_valences(list.elements, v.overrides);
    const int expected[] = {3, 3, 2, 2, 3};
    for (std::size_t i = 0; i < list.elements.size(); ++i)
        EXPECT_EQ(list.elements[i].element.valence, expected[i]) << i;
}

// Pinned from the table's comment, not from the table: the finder's rows keep their RDB
// valences, the other main-group elements take the group valence, metals their usual state.
TEST(Valences, Pinned)
{
    // Z 0 and Z 95 lie outside the table and give 0, as do the noble gases He (2) and Xe (54).
    const struct {
        int z;
        int valence;
    } cases[] = {{1, 1},  {6, 4},  {7, 3},  {8, 2},  {9, 1},  {11, 1}, {14, 4}, {15, 5}, {16, 6}, {17, 1},
                 {35, 1}, {2, 0},  {3, 1},  {5, 3},  {12, 2}, {13, 3}, {19, 1}, {20, 2}, {26, 2}, {29, 2},
                 {30, 2}, {33, 5}, {34, 6}, {47, 1}, {53, 1}, {54, 0}, {57, 3}, {71, 3}, {78, 2}, {82, 4},
                 {83, 5}, {92, 6}, {94, 4}, {0, 0},  {95, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(masstools::builtin_valence(c.z), c.valence) << "Z=" << c.z;
    // rdb_factor is valence - 2 on every finder row; a label shares its element's.
    for (std::size_t i = 0; i < masstools::COMP_ELEMENT_COUNT; ++i) {
        // Each CLASSIC_ROWS entry holds a finder row's atomic number and mass number, so labelled
        // rows come back as labels.
        const auto e = masstools::make_formula_element(formula_test::CLASSIC_ROWS[i][0], formula_test::CLASSIC_ROWS[i][1]);
        ASSERT_TRUE(e);
        // The difference is cast to float to compare it with rdb_factor in that type.
        EXPECT_EQ(static_cast<float>(e->valence - 2), masstools::COMP_ELEMENTS[i].rdb_factor) << i;
    }
}

// An alphabet gives the finder's rows the isotope table's masses, which the rows' own
// (the classic output's) follow to within 1e-6 u, and the rows' symbols.
TEST(FormulaElements, MassesOfTheFinderRows)
{
    for (std::size_t i = 0; i < masstools::COMP_ELEMENT_COUNT; ++i) {
        const auto e = masstools::make_formula_element(formula_test::CLASSIC_ROWS[i][0], formula_test::CLASSIC_ROWS[i][1]);
        ASSERT_TRUE(e);
        EXPECT_NEAR(e->mass, masstools::COMP_ELEMENTS[i].mass, 1e-6) << masstools::COMP_ELEMENTS[i].symbol;
        // element_text writes labels in brackets, so rows 1 and 5, the [13C] and [15N] rows, are
        // compared with the bracketed form rather than the row's own symbol.
        EXPECT_EQ(masstools::element_text(*e), i == 1 ? "[13C]" : i == 5 ? "[15N]" : std::string(masstools::COMP_ELEMENTS[i].symbol));
    }
    // Compared exactly, not to within 1e-6, for Fe made without a mass number.
    EXPECT_EQ(masstools::make_formula_element(26)->mass, 55.93493633);
    // No element comes back for radioactive 14C or for a Z past the table.
    EXPECT_FALSE(masstools::make_formula_element(6, 14));
    EXPECT_FALSE(masstools::make_formula_element(95));
}

// The bands' maxima as the documentation lists them, probed just inside each band and at
// its upper edge, where the next band (or, from 2000 u, what fits the mass) takes over;
// an element without a band row, or its label, gets one atom at any mass.
TEST(DefaultRanges, MassBands)
{
    const struct Row {
        int z;
        // The maxima below 500, 1000 and 2000 u, in that order.
        int max[3];
    } rows[] = {{6, {39, 78, 156}},  {1, {72, 126, 236}}, {7, {20, 25, 32}},  {8, {20, 27, 63}}, {15, {9, 9, 9}},
                {16, {10, 14, 14}},  {9, {16, 34, 48}},   {17, {10, 12, 12}}, {35, {5, 8, 10}},  {14, {8, 14, 15}}};
    const double edges[] = {500.0, 1000.0, 2000.0};
    for (const Row& r : rows) {
        const auto e = masstools::make_formula_element(r.z);
        for (int band = 0; band < 3; ++band) {
            SCOPED_TRACE(testing::Message() << "Z=" << r.z << " band " << band);
            // nextafter toward 0 gives the largest double below the edge, which still lies inside
            // the band.
            EXPECT_EQ(masstools::default_max_count(*e, std::nextafter(edges[band], 0.0)), r.max[band]);
            // From 2000 u the count is floor(mass / element mass); for carbon at 12 u that gives
            // floor(2000 / 12) = 166 at the edge.
            const int next = band < 2 ? r.max[band + 1] : static_cast<int>(std::floor(2000.0 / e->mass));
            EXPECT_EQ(masstools::default_max_count(*e, edges[band]), next);
        }
    }
    const struct {
        int z;
        int a;
        double mass;
        int max;
    } others[] = {{6, 13, 300.0, 39}, {1, 2, 300.0, 72},       {26, 0, 300.0, 1},  {53, 0, 900.0, 1},
                  {5, 0, 900.0, 1},   {11, 0, 22.98976967, 1}, {6, 0, 0.0, 0},     {6, 0, -5.0, 0},
                  {1, 0, 1e300, masstools::MAX_ATOM_COUNT},    {6, 0, 2400.0, 200},
                  {26, 0, 5000.0, 1}, {26, 54, 616.0, 1},      {92, 0, 1e300, 1},  {26, 0, 10.0, 1}};
    for (const auto& o : others)
        EXPECT_EQ(masstools::default_max_count(*masstools::make_formula_element(o.z, o.a), o.mass), o.max)
            << "Z=" << o.z << " A=" << o.a << " at " << o.mass;

    const masstools::ElementListResult list = masstools::parse_element_list("C H0-5 Fe");
    // At 450 u, C without a range takes the first band's 39, H keeps its written 5 and Fe, which
    // has no band row, gets 1.
    const masstools::Alphabet a = masstools::resolve_element_list(list.elements, 450.0);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].range.max, 39);
    EXPECT_EQ(a[1].range.max, 5);
    EXPECT_EQ(a[2].range.max, 1);
}

// Records print the finder's rows as they always have and any element list as written, so
// the rows must be told apart by their masses even when a list names the same 14 entries.
TEST(RowsAlphabet, ToldApartFromAnElementList)
{
    masstools::Alphabet with_valences = masstools::rows_alphabet(masstools::default_ranges());
    // Overriding valences keeps the rows a rows alphabet.
    masstools::apply_valences(with_valences, masstools::parse_valence_overrides("S:2,P:3").overrides);
    masstools::Alphabet one_short = masstools::rows_alphabet(masstools::default_ranges());
    // Dropping the last row leaves 13 entries, which no longer count as the rows.
    one_short.pop_back();
    // The same 14 entries in row order, resolved from a list, are still told apart from the rows.
    const masstools::Alphabet same_list = masstools::resolve_element_list(
        masstools::parse_element_list("C [13C] H D N [15N] O F Na Si P S Cl Br").elements, 300.0);
    const struct {
        const char* name;
        masstools::Alphabet alphabet;
        bool rows;
        // The rows name their label 13C without brackets, a list writes it as [13C].
        const char* label_name;  // of the second entry
    } cases[] = {
        {"rows", masstools::rows_alphabet(masstools::default_ranges()), true, "13C"},
        {"rows, other ranges and valences", with_valences, true, "13C"},
        {"the same entries as a list", same_list, false, "[13C]"},
        {"13 of the rows", one_short, false, "[13C]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(masstools::is_rows_alphabet(c.alphabet), c.rows) << c.name;
        const std::vector<std::string> names = masstools::entry_names(c.alphabet);
        ASSERT_EQ(names.size(), c.alphabet.size()) << c.name;
        EXPECT_EQ(names[1], c.label_name) << c.name;
    }
}

// On the finder's rows the Hill text is hill_formula's.
TEST(HillText, AgreesWithTheFinderRows)
{
    const masstools::Alphabet a = formula_test::classic_alphabet();
    // A fixed seed gives the same 3000 compositions on every run. Each count is 0 with probability
    // 2/3, and otherwise 0 to 3.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 3000; ++trial) {
        masstools::Composition counts{};
        for (int& n : counts)
            n = rng() % 3 == 0 ? static_cast<int>(rng() % 4) : 0;
        ASSERT_EQ(masstools::hill_text(a, counts), masstools::hill_formula(counts));
    }
}

// parse_formula reads back every text hill_text writes, to the same atoms.
TEST(HillText, ReadsBack)
{
    const masstools::ElementListResult list =
        masstools::parse_element_list("C [13C] H D N [15N] O [18O] S [34S] Cl [37Cl] Br [81Br] I Fe Se B Na K Si P F Co");
    ASSERT_EQ(list.error, ElementListError::none);
    const masstools::Alphabet a = masstools::resolve_element_list(list.elements, 100.0);
    const masstools::ElementTable table;
    std::vector<masstools::ElementRef> refs;
    // A natural entry's ElementRef is its atomic number. A label is looked up by the built-in
    // symbol at index Z - 1 and its mass number, so [2H] maps to the deuterium label.
    for (const masstools::AlphabetEntry& e : a)
        refs.push_back(e.element.mass_number == 0 ? e.element.atomic_number
                                                  : masstools::find_label(masstools::builtin_elements()[static_cast<std::size_t>(
                                                                              e.element.atomic_number - 1)].symbol,
                                                                          e.element.mass_number));
    std::mt19937 rng(11);
    for (int trial = 0; trial < 2000; ++trial) {
        std::vector<int> counts(a.size());
        // Each count is 0 with probability 3/4, and otherwise 0 to 11.
        for (int& n : counts)
            n = rng() % 4 == 0 ? static_cast<int>(rng() % 12) : 0;
        const std::string text = masstools::hill_text(a, counts);
        if (text.empty())
            continue;  // no atoms, which no formula text names
        // Bare D must read as deuterium here, since the Hill text of the rows writes deuterium as
        // D.
        const masstools::ParseResult r = masstools::parse_formula(text, table, masstools::BareD::deuterium);
        ASSERT_EQ(r.error, masstools::ParseError::none) << text;
        std::vector<int> back(a.size());
        // Counts are summed per entry, so a term written twice would still add up to its entry's
        // count.
        for (const masstools::FormulaTerm& t : r.formula.terms)
            for (std::size_t i = 0; i < a.size(); ++i)
                if (refs[i] == t.element)
                    back[i] += t.count;
        ASSERT_EQ(back, counts) << text;
    }
    // An all-zero composition gives an empty text.
    EXPECT_EQ(masstools::hill_text(a, std::vector<int>(a.size())), "");
}

TEST(HillText, Examples)
{
    const masstools::ElementListResult list = masstools::parse_element_list("Fe Cl [37Cl] H N [13C] O C S Co");
    // Counts are indexed in this list's order (Fe, Cl, [37Cl], H, N, [13C], O, C, S, Co), not in
    // Hill order.
    const masstools::Alphabet a = masstools::resolve_element_list(list.elements, 100.0);
    const struct {
        std::vector<int> counts;
        const char* text;
    } cases[] = {
        {{1, 2, 1, 0, 0, 0, 0, 0, 0, 0}, "Cl2[37Cl]Fe"},
        {{0, 0, 0, 5, 1, 1, 0, 0, 0, 0}, "[13C]H5N"},
        {{1, 0, 0, 4, 0, 2, 1, 10, 1, 1}, "C10[13C]2H4CoFeOS"},
        {{0, 0, 0, 3, 1, 0, 0, 0, 0, 2}, "Co2H3N"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(masstools::hill_text(a, c.counts), c.text);
}

}  // namespace
