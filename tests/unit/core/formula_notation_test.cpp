// Labelled atoms and the dotted form of emfind: what they read as, what stays refused, that
// every text of the old grammar reads as before, and that Hill text reads back to its atoms.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "masstools/formula_parser.h"
#include "masstools/formula_text.h"
#include "masstools/pattern.h"
#include "reference_formula.h"

namespace {

using namespace masstools;

// Renders a result as one string, a status word followed by element x count for each term, so
// results compare in one check and print readably. Every error other than too_long shows as "bad".
std::string describe(const ParseResult& r)
{
    std::string text = r.error == ParseError::none ? "ok" : r.error == ParseError::too_long ? "too_long" : "bad";
    for (const FormulaTerm& t : r.formula.terms)
        text += " " + std::to_string(t.element) + "x" + std::to_string(t.count);
    return text;
}

// Looked up once at namespace scope. A natural element's ElementRef is its atomic number, so the
// terms below mix these labels with plain numbers.
const ElementRef C13 = find_label("C", 13);
const ElementRef N15 = find_label("N", 15);
const ElementRef CL37 = find_label("Cl", 37);
const ElementRef D = deuterium_label();

TEST(Labels, EachNamesOneNaturalIsotopeTakenPure)
{
    const ElementTable table;
    ASSERT_NE(C13, NO_ELEMENT);
    EXPECT_EQ(table.element_by_ref(C13).symbol, "[13C]");
    EXPECT_EQ(table.element_by_ref(CL37).symbol, "[37Cl]");
    EXPECT_EQ(table.element_by_ref(find_label("Pu", 244)).symbol, "[244Pu]");
    EXPECT_EQ(D, find_label("H", 2));
    // Each label holds exactly one isotope at abundance 1.
    for (const ElementRef ref : {C13, N15, CL37, D}) {
        const Element e = table.element_by_ref(ref);
        ASSERT_EQ(e.isotopes.size(), 1u) << e.symbol;
        EXPECT_EQ(e.isotopes[0].abundance, 1.0f) << e.symbol;
    }
    EXPECT_EQ(table.first_isotope(N15).mass, 15);
    // Not in the tables: radioactive 14C, tritium, an isotope of another element, D itself.
    for (const auto& [symbol, mass] : std::vector<std::pair<const char*, int>>{
             {"C", 14}, {"H", 3}, {"C", 15}, {"D", 2}, {"Xx", 1}, {"C", 0}})
        EXPECT_EQ(find_label(symbol, mass), NO_ELEMENT) << symbol << mass;

    // Since [13C] has one isotope, six of them give a single peak at 6 × 13 = 78.
    const ParseResult labelled = parse_formula("[13C]6", table);
    const PatternResult pattern = compute_pattern(labelled.formula, table);
    ASSERT_EQ(pattern.pattern.peaks.size(), 1u);
    EXPECT_EQ(pattern.pattern.peaks[0].mass, 78);
}

TEST(Labels, NotationsReadAsTerms)
{
    ElementTable table;
    // Three notations read alike: brackets ([13C]), a terminating dot after each term (C7.H8.),
    // and a leading mass number (13C2, 37Cl). A bare D is deuterium only under BareD::deuterium,
    // and a line break inside a label is skipped.
    struct Case {
        const char* text;
        BareD bare_d;
        std::vector<FormulaTerm> terms;
    } cases[] = {
        {"[13C]6H6", BareD::unknown, {{C13, 6}, {1, 6}}},
        {"C[13C]2H6", BareD::unknown, {{6, 1}, {C13, 2}, {1, 6}}},
        {"[37Cl]2[15N]", BareD::unknown, {{CL37, 2}, {N15, 1}}},
        {"[2H]2O", BareD::unknown, {{D, 2}, {8, 1}}},
        {"C7.H8.N4.O2.", BareD::unknown, {{6, 7}, {1, 8}, {7, 4}, {8, 2}}},
        {"C5.13C1.H7.15N1.O1.", BareD::unknown, {{6, 5}, {C13, 1}, {1, 7}, {N15, 1}, {8, 1}}},
        {"13C2.H6.", BareD::unknown, {{C13, 2}, {1, 6}}},
        {"37Cl", BareD::unknown, {{CL37, 1}}},
        {"C.H", BareD::unknown, {{6, 1}, {1, 1}}},
        {"[13C].H4.", BareD::unknown, {{C13, 1}, {1, 4}}},
        {"C6D6", BareD::deuterium, {{6, 6}, {D, 6}}},
        {"C6.D6.", BareD::deuterium, {{6, 6}, {D, 6}}},
        {"[1\n3C]", BareD::unknown, {{C13, 1}}},
    };
    for (const Case& c : cases) {
        const ParseResult r = parse_formula(c.text, table, c.bare_d);
        EXPECT_EQ(r.error, ParseError::none) << '"' << c.text << '"';
        // The expected terms are wrapped in a ParseResult so both sides go through describe.
        EXPECT_EQ(describe(r), describe(ParseResult{ParseError::none, Formula{c.terms}})) << '"' << c.text << '"';
    }
    // An extra element named D keeps its symbol in either reading.
    ASSERT_EQ(table.add_extra_element("D", {{2, 1.0f}}), ElementError::none);
    for (const BareD bare_d : {BareD::unknown, BareD::deuterium})
        EXPECT_EQ(describe(parse_formula("CD2", table, bare_d)), "ok 6x1 100x2");
}

TEST(Labels, MalformedLabelsAreBad)
{
    const ElementTable table;
    // CD and C6D6 are refused here because the default reading does not take bare D as deuterium;
    // the check after the loop contrasts this. "[2H]H1073741823" weighs 2 + 1073741823 × 2 =
    // 2147483648, one past the 32-bit signed limit.
    const char* cases[] = {
        "[13C",  "[C]",  "[0C]",  "[013C]", "[14C]",  "[13c]",  "[13Cl]", "[13CC]", "13",  "[13C]]", "[]",
        "C..",   ".C",   "C.6",   "[1000000C]",    "[13C]6.[",     "13.",    "CD",     "C6D6", "13 C", "[13 C]",
        "[2H]H1073741823",  // the heaviest mass beyond 32 bits
        "C.\t",
    };
    for (const char* text : cases)
        EXPECT_EQ(parse_formula(text, table).error, ParseError::bad_formula) << '"' << text << '"';
    EXPECT_EQ(parse_formula("C6D6", table, BareD::deuterium).error, ParseError::none);
    // Fifty dotted terms exceed the term limit; dropping the first six characters leaves
    // forty-nine, which read.
    std::string fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "[13C].";
    EXPECT_EQ(parse_formula(fifty, table).error, ParseError::too_long);
    EXPECT_EQ(parse_formula(fifty.substr(6), table).error, ParseError::none);
}

// Random texts over the characters of both grammars: whatever the old grammar accepts reads
// into the same terms, and whatever it refuses without using the new notation stays refused
// the same way, with the same terms stored before the fault.
TEST(Labels, TextsOfTheOldGrammarReadAsBefore)
{
    ElementTable table;
    ASSERT_EQ(table.add_extra_element("Xy", {{12, 0.5f}, {40, 0.5f}}), ElementError::none);
    // C and H appear three times to weight them, and Xy is an extra element defined just above.
    const std::string alphabet = "CCCHHHNOSlloe0123456789[].DXy \n\r(-";
    std::mt19937 rng(20261212);
    int accepted = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string text;
        const std::size_t length = rng() % 14;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[rng() % alphabet.size()];
        const ParseResult classic = parse_formula_classic(text, table);
        std::string content = text;
        std::erase_if(content, [](char c) { return c == '\r' || c == '\n'; });
        // After line breaks are removed, any bracket, dot or leading digit counts as new notation.
        const bool new_notation = content.find_first_of("[].") != std::string::npos ||
                                  (!content.empty() && content[0] >= '0' && content[0] <= '9');
        for (const BareD bare_d : {BareD::unknown, BareD::deuterium}) {
            // A refused text is compared only when it uses no new notation and bare D is not
            // deuterium, because under BareD::deuterium a refused text containing D may now read.
            if (classic.error != ParseError::none && (new_notation || bare_d == BareD::deuterium))
                continue;
            EXPECT_EQ(describe(parse_formula(text, table, bare_d)), describe(classic)) << '"' << text << '"';
        }
        accepted += classic.error == ParseError::none;
    }
    // Guards against an alphabet that mostly yields refusals and so checks little.
    EXPECT_GT(accepted, 5000);  // the alphabet reaches valid formulas often enough
}

// The Hill text of any composition reads back into the same atoms, each row once.
TEST(HillFormula, ReadsBackToTheSameAtoms)
{
    // Maps each Composition row, in row order, to the ElementRef it reads back as.
    const ElementRef ROW_REFS[COMP_ELEMENT_COUNT] = {6, C13, 1, D, 7, N15, 8, 9, 11, 14, 15, 16, 17, 35};
    const ElementTable table;
    std::mt19937 rng(7);
    for (int n = 0; n < 20000; ++n) {
        Composition counts{};
        for (int& count : counts)
            count = rng() % 3 == 0 ? static_cast<int>(rng() % 4) : 0;
        const std::string text = hill_formula(counts);
        const ParseResult r = parse_formula(text, table, BareD::deuterium);
        // An all-zero composition writes an empty text, which the parser refuses.
        if (text.empty()) {
            EXPECT_EQ(r.error, ParseError::bad_formula);
            continue;
        }
        ASSERT_EQ(r.error, ParseError::none) << text;
        Composition read{};
        for (const FormulaTerm& t : r.formula.terms) {
            std::size_t row = 0;
            while (row < COMP_ELEMENT_COUNT && ROW_REFS[row] != t.element)
                ++row;
            ASSERT_LT(row, static_cast<std::size_t>(COMP_ELEMENT_COUNT)) << text;
            // Each row must appear in at most one term.
            EXPECT_EQ(read[row], 0) << text << ": a row written twice";
            read[row] = t.count;
        }
        EXPECT_EQ(read, counts) << text;
    }
}

TEST(HillFormula, Order)
{
    auto hill = [](std::initializer_list<std::pair<CompRow, int>> atoms) {
        // Counts are set through row_index, so the argument order is free and the output order
        // comes from hill_formula alone.
        Composition counts{};
        for (const auto& [row, count] : atoms)
            counts[row_index(row)] = count;
        return hill_formula(counts);
    };
    using R = CompRow;
    EXPECT_EQ(hill({{R::C, 6}, {R::H, 12}, {R::O, 6}}), "C6H12O6");
    EXPECT_EQ(hill({{R::O, 2}, {R::N, 4}, {R::H, 8}, {R::C, 7}}), "C7H8N4O2");
    EXPECT_EQ(hill({{R::C, 1}, {R::H, 4}}), "CH4");
    // With carbon: C, its label, H, D, then the rest alphabetically, each label right after its
    // element.
    EXPECT_EQ(hill({{R::C, 1}, {R::C13, 2}, {R::H, 5}, {R::D, 1}, {R::N15, 1}, {R::N, 1}, {R::Br, 1}}),
              "C[13C]2H5DBrN[15N]");
    EXPECT_EQ(hill({{R::C13, 1}, {R::Cl, 4}}), "[13C]Cl4");
    // Without carbon, H and D take their alphabetical places.
    EXPECT_EQ(hill({{R::H, 2}, {R::O, 1}}), "H2O");
    EXPECT_EQ(hill({{R::Br, 1}, {R::H, 1}}), "BrH");
    EXPECT_EQ(hill({{R::Na, 1}, {R::Cl, 1}, {R::D, 2}, {R::N15, 3}, {R::Si, 1}, {R::S, 1}, {R::P, 1}, {R::F, 1}}),
              "ClFD2[15N]3NaPSSi");
    EXPECT_EQ(hill({}), "");
}

}  // namespace
