/*
 * Tests the interactive dialogue that defines an extra element on an ElementTable. Scripted input
 * goes through in-memory streams; the exact text written is compared with strings built from the
 * prompt constants, and the element stored is read back. The first extra element gets ref 100 and
 * the next one 101. Running out of input abandons a definition and leaves the table as it was.
 */
#include "extra_element.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "masstools/element_tables.h"
#include "memory_streams.h"

namespace {

using masstools::Element;
using masstools::ElementTable;
using masstools::Isotope;

// Texts as the dialogue prints them. In the expected outputs each ">" is the prompt for one pair
// line, the empty finishing line included.
const std::string SYMBOL = "Enter symbol for element: ";
const std::string INSTRUCTIONS =
    "\nEnter mass - percent abundance pairs, one pair per line, with space between.\n"
    "Enter an empty line to finish.\n";
const std::string BAD_SYMBOL = "Bad symbol\n\n";
const std::string IN_USE = "This symbol is already in use.\n\n";
const std::string ZERO_MASS = "Negative or zero mass. Re-enter line.";
const std::string HEAVY = "Mass > 300. Type Y to confirm, or N to re-enter line. ";
const std::string TOO_HEAVY = "Mass > 2147483647 is too large. Re-enter line.";
const std::string IMPOSSIBLE = "Impossible percentage. Re-enter line\n";
const std::string NEED_ONE = "At least one isotope is needed.\n";

// The sum comes already formatted, such as "90.0". This is the question asked when the sum falls
// short.
std::string enter_more(const char* sum)
{
    return std::string("Sum of isotope percentages is ") + sum + ", press Y if ok, N to enter more:";
}

// The question asked when the sum is over; answering N drops the pairs but keeps the symbol.
std::string start_over(const char* sum)
{
    return std::string("Sum of isotope percentages is ") + sum + ", press Y if ok, N to start over:";
}

// The abundance stored for a percentage: converted to single precision, then divided.
float abundance(float percent)
{
    // percent / 100.0 is done in double and then narrowed, so expected values go through the same
    // rounding as the stored ones, and EXPECT_EQ can compare them exactly.
    return static_cast<float>(percent / 100.0);
}

class ExtraElementDialogue : public ::testing::Test {
protected:
    // Runs one dialogue on the fixture's table and returns whether a definition was completed.
    // output receives everything written.
    bool run(const std::string& input, std::string& output)
    {
        MemoryInput in(input);
        MemoryOutput out;
        const bool defined = isotope::define_extra_element(table, in.file, out.file);
        output = out.text();
        return defined;
    }

    // Kept across run calls within one test, so a later dialogue sees elements defined earlier.
    ElementTable table;
};

TEST_F(ExtraElementDialogue, Definitions)
{
    // In the cases, 50 + 49.6 = 99.6 is accepted without a question, while 99.5 asks to enter more
    // and 100.5 asks to start over. Case "one isotope" reads "2 100" and then the empty line,
    // which gives ">>".
    struct Case {
        const char* name;
        std::string input;
        std::string output;
        const char* symbol;
        std::vector<Isotope> isotopes;
    } cases[] = {
        {"one isotope", "D\n2 100\n\n", SYMBOL + INSTRUCTIONS + ">>", "D", {{2, 1.0f}}},
        {"symbol cut after two letters", "Xyz\n12 100\n\n", SYMBOL + INSTRUCTIONS + ">>", "Xy", {{12, 1.0f}}},
        {"blanks and line ends around the symbol", "  D  \r\n2 100\n\n", SYMBOL + INSTRUCTIONS + ">>", "D",
         {{2, 1.0f}}},
        {"bad symbols", "x\nXY\nX1\n\n1\n \nD\n2 100\n\n",
         SYMBOL + BAD_SYMBOL + SYMBOL + BAD_SYMBOL + SYMBOL + BAD_SYMBOL + SYMBOL + BAD_SYMBOL + SYMBOL +
             BAD_SYMBOL + SYMBOL + BAD_SYMBOL + SYMBOL + INSTRUCTIONS + ">>",
         "D", {{2, 1.0f}}},
        {"built-in symbols in use", "C\nCl\nE\n5 100\n\n", SYMBOL + IN_USE + SYMBOL + IN_USE + SYMBOL + INSTRUCTIONS + ">>",
         "E", {{5, 1.0f}}},
        {"refused pair lines",
         "Z\n0 50\n-5 50\nabc\n   \n12\n12 0\n12 -1\n12 100.5\n12 nan\n12 inf\n12 1e-44\n12 100\n\n",
         SYMBOL + INSTRUCTIONS + ">" + ZERO_MASS + ">" + ZERO_MASS + ">" + ZERO_MASS + ">" + ZERO_MASS + ">" +
             IMPOSSIBLE + ">" + IMPOSSIBLE + ">" + IMPOSSIBLE + ">" + IMPOSSIBLE + ">" + IMPOSSIBLE + ">" +
             IMPOSSIBLE + ">" + IMPOSSIBLE + ">>",
         "Z", {{12, 1.0f}}},
        {"percentage right after the mass digits", "Z\n12.5 50\n\nY\n", SYMBOL + INSTRUCTIONS + ">>" + enter_more("0.5"),
         "Z", {{12, 0.005f}}},
        {"masses above 300 need confirming", "Z\n300 50\n301 50\nN\n301 50\ny\n\n",
         SYMBOL + INSTRUCTIONS + ">>" + HEAVY + ">" + HEAVY + ">", "Z", {{300, 0.5f}, {301, 0.5f}}},
        {"masses beyond 32 bits", "Z\n2147483648 100\n99999999999999999999 100\n2147483647 100\nY\n\n",
         SYMBOL + INSTRUCTIONS + ">" + TOO_HEAVY + ">" + TOO_HEAVY + ">" + HEAVY + ">", "Z",
         {{2147483647, 1.0f}}},
        {"sum near 100 needs no question", "Z\n12 50\n13 49.6\n\n", SYMBOL + INSTRUCTIONS + ">>>", "Z",
         {{12, 0.5f}, {13, abundance(49.6f)}}},
        {"enter more keeps the pairs", "Z\n12 60\n13 30\n\nN\n\nY\n",
         SYMBOL + INSTRUCTIONS + ">>>" + enter_more("90.0") + ">" + enter_more("90.0"), "Z",
         {{12, 0.6f}, {13, 0.3f}}},
        {"99.5 asks to enter more", "Z\n12 99.5\n\ny\n", SYMBOL + INSTRUCTIONS + ">>" + enter_more("99.5"), "Z",
         {{12, abundance(99.5f)}}},
        {"100.5 asks to start over", "Z\n12 50\n13 50.5\n\nY\n", SYMBOL + INSTRUCTIONS + ">>>" + start_over("100.5"),
         "Z", {{12, 0.5f}, {13, abundance(50.5f)}}},
        {"empty list is not accepted", "Z\n\nN\n\nY\n12 100\n\n",
         SYMBOL + INSTRUCTIONS + ">" + enter_more("0.0") + ">" + enter_more("0.0") + NEED_ONE + ">>", "Z",
         {{12, 1.0f}}},
        {"start over keeps the symbol, not the pairs before it", "Z\n12 60\n13 60\n\nN\n14 100\n\n",
         SYMBOL + INSTRUCTIONS + ">>>" + start_over("120.0") + ">>", "Z", {{14, 1.0f}}},
        {"isotopes sorted by mass, equal masses in entered order", "Z\n12 30\n12 69.5\n11 0.5\n\n",
         SYMBOL + INSTRUCTIONS + ">>>>", "Z", {{11, 0.005f}, {12, 0.3f}, {12, abundance(69.5f)}}},
        {"a long pair line arrives in pieces", "Z\n12" + std::string(77, ' ') + "50\n13 100\n\n",
         SYMBOL + INSTRUCTIONS + ">" + IMPOSSIBLE + ">" + IMPOSSIBLE + ">>", "Z", {{13, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table per case, so every definition gets ref 100.
        table = ElementTable{};
        std::string output;
        ASSERT_TRUE(run(c.input, output));
        EXPECT_EQ(output, c.output);
        ASSERT_EQ(table.extra_element_count(), 1u);
        // 100 is the ref of the first extra element.
        EXPECT_EQ(table.find_element(c.symbol), 100);
        const Element e = table.element_by_ref(100);
        ASSERT_EQ(e.isotopes.size(), c.isotopes.size());
        for (std::size_t i = 0; i < c.isotopes.size(); ++i) {
            EXPECT_EQ(e.isotopes[i].mass, c.isotopes[i].mass) << i;
            // Exact float comparison; the expected values come from float literals or abundance().
            EXPECT_EQ(e.isotopes[i].abundance, c.isotopes[i].abundance) << i;
        }
    }
}

TEST_F(ExtraElementDialogue, EndOfInputAbandonsTheDefinition)
{
    struct Case {
        const char* name;
        std::string input;
        std::string output;
    } cases[] = {
        {"at the symbol", "", SYMBOL},
        {"after a bad symbol", "x\n", SYMBOL + BAD_SYMBOL + SYMBOL},
        {"at a pair line", "Z\n12 50\n", SYMBOL + INSTRUCTIONS + ">>"},
        {"at the mass question", "Z\n301 50\n", SYMBOL + INSTRUCTIONS + ">" + HEAVY},
        {"at the sum question", "Z\n12 50\n\n", SYMBOL + INSTRUCTIONS + ">>" + enter_more("50.0")},
    };
    // The table is not reset here: each abandoned case must leave it empty for the checks that
    // follow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_FALSE(run(c.input, output));
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(table.extra_element_count(), 0u);
        // Lookup of a symbol that was never defined gives 0.
        EXPECT_EQ(table.find_element("Z"), 0);
    }
    // The abandoned pairs leave nothing for the next definition on the same table.
    std::string output;
    // An earlier abandoned case had entered "12 50" for Z. This definition must hold only the
    // isotope 7.
    ASSERT_TRUE(run("Z\n7 100\n\n", output));
    EXPECT_EQ(table.find_element("Z"), 100);
    const Element z = table.element_by_ref(100);
    ASSERT_EQ(z.isotopes.size(), 1u);
    EXPECT_EQ(z.isotopes[0].mass, 7);
}

TEST_F(ExtraElementDialogue, LaterDefinitionsGetTheNextRef)
{
    std::string output;
    ASSERT_TRUE(run("D\n2 100\n\n", output));
    // D is refused because the first run defined it; Q becomes the second extra element.
    ASSERT_TRUE(run("D\nQ\n1 60\n3 40\n\n", output));
    EXPECT_EQ(output, SYMBOL + IN_USE + SYMBOL + INSTRUCTIONS + ">>>");
    EXPECT_EQ(table.find_element("D"), 100);
    EXPECT_EQ(table.find_element("Q"), 101);
    // Isotopes 1 and 3 were entered in ascending order, so they come first and last.
    EXPECT_EQ(table.first_isotope(101).mass, 1);
    EXPECT_EQ(table.last_isotope(101).mass, 3);
    EXPECT_EQ(table.last_isotope(100).mass, 2);
}

}  // namespace
