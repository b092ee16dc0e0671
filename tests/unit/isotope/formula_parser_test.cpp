/*
 * Tests parse_formula, which appends one (element, count) term per symbol written to a Formula and
 * reports faults as a result code plus a message on the given stream, and remove_spaces. The
 * fixture resets the global isotope table and extra-element lists before and after each test,
 * because define pushes straight into those globals. Extra elements take numbers from 100 in the
 * order they were defined.
 */
#include "formula_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_streams.h"

// Found by argument-dependent lookup, so beside FormulaTerm in the global namespace.
bool operator==(const FormulaTerm& a, const FormulaTerm& b)
{
    // Terms are equal when both element and count match; EXPECT_EQ on vectors of terms needs this.
    return a.element == b.element && a.count == b.count;
}

// GoogleTest uses this to print a term in failure messages.
void PrintTo(const FormulaTerm& t, std::ostream* os)
{
    *os << '(' << t.element << ", " << t.count << ')';
}

namespace {

class FormulaParser : public ::testing::Test {
protected:
    // The table is set up first, then extras are cleared and the formula is emptied, so each test
    // starts with built-ins only.
    void SetUp() override
    {
        init_isotope_table();
        reset_extra_elements();
        f.term_count = 0;
    }
    // Clearing again keeps this test's symbols out of later tests.
    void TearDown() override { reset_extra_elements(); }

    ParseResult parse(const std::string& text)
    {
        return parse_formula(text.c_str(), f, out.file);
    }
    // Copies only the filled prefix, terms[0, term_count).
    std::vector<FormulaTerm> terms() const { return {f.terms, f.terms + f.term_count}; }

    void define(const char* symbol, Isotope isotope)
    {
        // The symbol takes two characters plus a terminator; for one letter symbol[1] is already
        // '\0'. The recorded start index is the size taken before the push, so it points at the
        // isotope appended next.
        extra_elements.push_back(ExtraElement{{symbol[0], symbol[1], '\0'}, extra_isotopes.size(), 1});
        extra_isotopes.push_back(isotope);
    }

    Formula f{};
    MemoryOutput out;
};

TEST_F(FormulaParser, TermsInTheOrderWritten)
{
    // Case matters ("Co" against "CO"). Line ends inside a formula are skipped ("C\nl" gives Cl,
    // "C1\r\n2" gives count 12), and zero counts and leading zeros are accepted.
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
        f.term_count = 0;
        EXPECT_EQ(parse(c.text), PARSE_OK) << c.text;
        EXPECT_EQ(terms(), c.terms) << c.text;
    }
    // A good formula prints nothing.
    EXPECT_EQ(out.text(), "");
}

TEST_F(FormulaParser, BadFormulas)
{
    const char* cases[] = {
        "",     "\n",     "\r\n",    "c6",   "6C",     "C6h", "Hee",   "Xx",     "J",
        "E2",   "C(H3)4", "C6 H6",   "C\t6", "H-",     "H+2", "Q",     "C\xc3\xa9", "CuCll",
        // a count beyond 32 bits
        "C99999999999", "H2147483648",
        // heaviest possible mass beyond 2147483647 (hydrogen's heaviest isotope is 2)
        "H1073741824", "H1073741823H", "U9999999",
    };
    for (const char* text : cases) {
        f.term_count = 0;
        // A fresh stream per case, so the text compared belongs to that case only.
        MemoryOutput message;
        EXPECT_EQ(parse_formula(text, f, message.file), PARSE_BAD) << '"' << text << '"';
        EXPECT_EQ(message.text(), "Bad formula\n\n") << '"' << text << '"';
    }
}

TEST_F(FormulaParser, TermsBeforeTheFaultStay)
{
    // Parsing stops at X; the terms before it remain.
    EXPECT_EQ(parse("C6H6X"), PARSE_BAD);
    EXPECT_EQ(terms(), (std::vector<FormulaTerm>{{6, 6}, {1, 6}}));
}

TEST_F(FormulaParser, AppendsWithoutClearing)
{
    EXPECT_EQ(parse("C"), PARSE_OK);
    EXPECT_EQ(parse("H2"), PARSE_OK);
    EXPECT_EQ(terms(), (std::vector<FormulaTerm>{{6, 1}, {1, 2}}));
}

TEST_F(FormulaParser, FortyNineTermsAreTheLimit)
{
    // 49 terms fit. A fiftieth, even the Cl after 49 H, gives PARSE_TOO_LONG and leaves term_count
    // at FORMULA_SLOTS.
    EXPECT_EQ(parse(std::string(49, 'H')), PARSE_OK);
    EXPECT_EQ(f.term_count, 49);
    EXPECT_EQ(out.text(), "");

    for (const std::string& text : {std::string(50, 'H'), std::string(60, 'H'), std::string(49, 'H') + "Cl"}) {
        f.term_count = 0;
        MemoryOutput message;
        EXPECT_EQ(parse_formula(text.c_str(), f, message.file), PARSE_TOO_LONG) << text;
        EXPECT_EQ(message.text(), "Formula too long\n");
        EXPECT_EQ(f.term_count, FORMULA_SLOTS);
    }
}

TEST_F(FormulaParser, ExtraElementsAreNamedLikeBuiltinOnes)
{
    define("D", {2, 1.0f});
    define("Q", {1, 1.0f});
    EXPECT_EQ(parse("C6D6"), PARSE_OK);
    EXPECT_EQ(parse("QD"), PARSE_OK);
    // D was defined first, so it is 100, and Q is 101.
    EXPECT_EQ(terms(), (std::vector<FormulaTerm>{{6, 6}, {100, 6}, {101, 1}, {100, 1}}));
}

// A one-u element reaches the largest count that still gives a 32-bit mass.
TEST_F(FormulaParser, CountsUpToTheSigned32BitLimit)
{
    // With mass 1, count 2147483647 gives mass 2147483647; one more atom, or an H after it, goes
    // past that limit.
    define("X", {1, 1.0f});
    EXPECT_EQ(parse("X2147483647"), PARSE_OK);
    EXPECT_EQ(terms(), (std::vector<FormulaTerm>{{100, 2147483647}}));
    f.term_count = 0;
    EXPECT_EQ(parse("X2147483648"), PARSE_BAD);
    f.term_count = 0;
    EXPECT_EQ(parse("X2147483647H"), PARSE_BAD);
}

// Only ' ' is removed; tabs and line ends stay.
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
        remove_spaces(text.data());
        EXPECT_STREQ(text.c_str(), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
