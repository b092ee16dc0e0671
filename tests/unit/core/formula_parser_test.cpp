/*
 * Checks parse_formula's classic grammar against an ElementTable. Terms come out in the order
 * written, each as its element's ref and a count that defaults to 1. Extra elements get refs from
 * 100 upward in the order they are defined. Line breaks inside the text are skipped, any other
 * fault gives bad_formula with the terms read so far kept, and more than 49 terms gives too_long.
 * remove_spaces is checked on its own.
 */
#include "masstools/formula_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so beside FormulaTerm in its namespace.
namespace masstools {

// Lets EXPECT_EQ compare term vectors field by field; the PrintTo overloads print them on a
// failure.
bool operator==(const FormulaTerm& a, const FormulaTerm& b)
{
    return a.element == b.element && a.count == b.count;
}

void PrintTo(const FormulaTerm& t, std::ostream* os)
{
    *os << '(' << t.element << ", " << t.count << ')';
}

void PrintTo(ParseError e, std::ostream* os)
{
    *os << (e == ParseError::none ? "none" : e == ParseError::bad_formula ? "bad_formula" : "too_long");
}

}  // namespace masstools

namespace {

using namespace masstools;

// gtest builds a new fixture for each test, so extra elements defined in one test never reach
// another.
class FormulaParser : public ::testing::Test {
protected:
    ParseResult parse(const std::string& text) const { return parse_formula(text, table); }

    // Defines a one-isotope extra element and fails the test if the table refuses it.
    void define(const char* symbol, Isotope isotope)
    {
        ASSERT_EQ(table.add_extra_element(symbol, {isotope}), ElementError::none) << symbol;
    }

    ElementTable table;
};

TEST_F(FormulaParser, TermsInTheOrderWritten)
{
    // C0 keeps a zero-count term, C012 reads its leading zero as 12, and C\nl is Cl read across a
    // line break.
    struct Case {
        const char* text;
        std::vector<FormulaTerm> terms;
    } cases[] = {
        {"C6H12O6", {{6, 6}, {1, 12}, {8, 6}}},
        {"CH3CH2OH", {{6, 1}, {1, 3}, {6, 1}, {1, 2}, {8, 1}, {1, 1}}},
        {"Co", {{27, 1}}},
        {"CO", {{6, 1}, {8, 1}}},
        {"CCl4", {{6, 1}, {17, 4}}},
        {"ClC", {{17, 1}, {6, 1}}},
        {"C0", {{6, 0}}},
        {"C012", {{6, 12}}},
        {"Er", {{68, 1}}},
        {"HeLi2Be", {{2, 1}, {3, 2}, {4, 1}}},
        {"H2\nO", {{1, 2}, {8, 1}}},
        {"C\nl", {{17, 1}}},
        {"C1\r\n2", {{6, 12}}},
        {"\nN2\r\n", {{7, 2}}},
        {"H1073741823", {{1, 1073741823}}},
    };
    for (const Case& c : cases) {
        const ParseResult r = parse(c.text);
        EXPECT_EQ(r.error, ParseError::none) << c.text;
        EXPECT_EQ(r.formula.terms, c.terms) << c.text;
    }
}

TEST_F(FormulaParser, BadFormulas)
{
    // Lower case, a leading digit, parentheses, charges, spaces, tabs and non-ASCII bytes are all
    // refused. H1073741824 weighs 1073741824 × 2 = 2147483648, past the 32-bit signed limit.
    const char* cases[] = {
        "",     "\n",     "\r\n",    "c6",   "6C",     "C6h", "Hee",   "Xx",     "J",
        "E2",   "C(H3)4", "C6 H6",   "C\t6", "H-",     "H+2", "Q",     "C\xc3\xa9", "CuCll",
        // a count beyond 32 bits
        "C99999999999", "H2147483648",
        // heaviest possible mass beyond 2147483647 (hydrogen's heaviest isotope is 2)
        "H1073741824", "H1073741823H", "U9999999",
    };
    for (const char* text : cases)
        EXPECT_EQ(parse(text).error, ParseError::bad_formula) << '"' << text << '"';
}

// The text is read to its end, not to a NUL byte: the caller decides where a line stops.
TEST_F(FormulaParser, NulByteInsideTheTextIsBad)
{
    // The string is built with an explicit length of 5, so the NUL byte is part of the text.
    EXPECT_EQ(parse(std::string("C6\0H6", 5)).error, ParseError::bad_formula);
}

TEST_F(FormulaParser, TermsBeforeTheFaultStay)
{
    const ParseResult r = parse("C6H6X");
    EXPECT_EQ(r.error, ParseError::bad_formula);
    EXPECT_EQ(r.formula.terms, (std::vector<FormulaTerm>{{6, 6}, {1, 6}}));
}

// Each parse starts from an empty formula: nothing of an earlier one carries over.
TEST_F(FormulaParser, EachParseStartsEmpty)
{
    EXPECT_EQ(parse("C").error, ParseError::none);
    const ParseResult r = parse("H2");
    EXPECT_EQ(r.error, ParseError::none);
    EXPECT_EQ(r.formula.terms, (std::vector<FormulaTerm>{{1, 2}}));
}

TEST_F(FormulaParser, FortyNineTermsAreTheLimit)
{
    const ParseResult ok = parse(std::string(49, 'H'));
    EXPECT_EQ(ok.error, ParseError::none);
    EXPECT_EQ(ok.formula.terms.size(), 49u);

    // Reading stops at the first term past the limit, so 50 and 60 H both leave MAX_FORMULA_TERMS
    // + 1 stored terms.
    for (const std::string& text : {std::string(50, 'H'), std::string(60, 'H'), std::string(49, 'H') + "Cl"}) {
        const ParseResult r = parse(text);
        EXPECT_EQ(r.error, ParseError::too_long) << text;
        EXPECT_EQ(r.formula.terms.size(), static_cast<std::size_t>(MAX_FORMULA_TERMS + 1)) << text;
    }
}

TEST_F(FormulaParser, ExtraElementsAreNamedLikeBuiltinOnes)
{
    // D and Q take refs 100 and 101 in definition order, and a defined D reads in the classic
    // grammar.
    define("D", {2, 1.0f});
    define("Q", {1, 1.0f});
    const ParseResult first = parse("C6D6");
    EXPECT_EQ(first.error, ParseError::none);
    EXPECT_EQ(first.formula.terms, (std::vector<FormulaTerm>{{6, 6}, {100, 6}}));
    const ParseResult second = parse("QD");
    EXPECT_EQ(second.error, ParseError::none);
    EXPECT_EQ(second.formula.terms, (std::vector<FormulaTerm>{{101, 1}, {100, 1}}));
}

// A one-u element reaches the largest count that still gives a 32-bit mass.
TEST_F(FormulaParser, CountsUpToTheSigned32BitLimit)
{
    // At 1 u, 2147483647 atoms reach the signed 32-bit limit exactly; one more atom, or a
    // following H, passes it.
    define("X", {1, 1.0f});
    const ParseResult r = parse("X2147483647");
    EXPECT_EQ(r.error, ParseError::none);
    EXPECT_EQ(r.formula.terms, (std::vector<FormulaTerm>{{100, 2147483647}}));
    EXPECT_EQ(parse("X2147483648").error, ParseError::bad_formula);
    EXPECT_EQ(parse("X2147483647H").error, ParseError::bad_formula);
}

TEST(RemoveSpaces, RemovesBlanksOnly)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"C6 H6", "C6H6"}, {"  C  l 2  ", "Cl2"}, {"   ", ""}, {"", ""}, {"C\t6 \n", "C\t6\n"}, {"H2O", "H2O"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // remove_spaces edits the NUL-terminated buffer in place and returns the new length. It
        // removes only ' ', so tabs and line breaks stay.
        EXPECT_EQ(remove_spaces(text.data()), std::strlen(c.expected)) << '"' << c.text << '"';
        EXPECT_STREQ(text.c_str(), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
