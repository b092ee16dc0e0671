/*
 * Tests the text report for a pattern. Each peak line holds the mass right-aligned in five
 * columns, then the intensity as a percent of the strongest peak or, with the fractional flag, as
 * a share of the sum of all intensities, then a bar of up to 60 stars. A blank line ends the
 * report. Patterns come from parsed formulas, or from bare peak lists for exact formatting cases.
 */
#include "report/pattern_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "masstools/formula_parser.h"
#include "masstools/pattern.h"
#include "isotope/memory_streams.h"

namespace {

using namespace masstools;

// The bar of the strongest peak, present in every non-empty report.
const std::string STARS60(60, '*');

// Prints into a memory stream and returns the text once it has been flushed.
std::string report(const Pattern& p, bool fractional)
{
    MemoryOutput out;
    isotope::print_pattern(p, fractional, out.file);
    return out.text();
}

class PatternReport : public ::testing::Test {
protected:
    // Parse or pattern errors are recorded as test failures without stopping, so the caller still
    // gets a pattern to print.
    Pattern pattern_of(const char* text) const
    {
        const ParseResult parsed = parse_formula(text, table);
        EXPECT_EQ(parsed.error, ParseError::none) << text;
        PatternResult r = compute_pattern(parsed.formula, table);
        EXPECT_EQ(r.error, PatternError::none) << text;
        return std::move(r.pattern);
    }

    std::string report_of_formula(const char* text, bool fractional) const
    {
        return report(pattern_of(text), fractional);
    }

    static std::string report_of_peaks(const std::vector<Peak>& peaks, bool fractional)
    {
        // The window is zero here, so these cases test only the printed peaks.
        return report(Pattern{peaks, 0, 0}, fractional);
    }

    ElementTable table;
};

TEST_F(PatternReport, FormulaReports)
{
    // Fractional figures divide by the sum of intensities. For Cl2 that sum is 1 + 0.648 + 0.105 =
    // 1.753, so the first peak prints 1/1.753 = 0.5705.
    struct Case {
        const char* formula;
        bool fractional;
        std::string expected;
    } cases[] = {
        {"C", false, "   12  100.00  |" + STARS60 + "\n   13    1.12  |*\n\n"},
        {"Cl2", false,
         "   70  100.00  |" + STARS60 + "\n   72   64.80  |" + std::string(39, '*') + "\n   74   10.50  |******\n\n"},
        {"Cl2", true,
         "   70  0.5705  |" + STARS60 + "\n   72  0.3696  |" + std::string(39, '*') + "\n   74  0.0599  |******\n\n"},
        {"C6H6", false,
         "   78  100.00  |" + STARS60 +
             "\n   79    6.81  |****\n   80    0.19  |\n   81    0.00  |\n   82    0.00  |\n\n"},
        {"C6H6", true,
         "   78  0.9345  |" + STARS60 +
             "\n   79  0.0637  |****\n   80  0.0018  |\n   81  0.0000  |\n   82  0.0000  |\n\n"},
        {"H6C2", false,
         "   30  100.00  |" + STARS60 + "\n   31    2.33  |*\n   32    0.01  |\n   33    0.00  |\n\n"},
        {"C0", false, "    0  100.00  |" + STARS60 + "\n\n"},
        {"C0", true, "    0  1.0000  |" + STARS60 + "\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(report_of_formula(c.formula, c.fractional), c.expected) << c.formula << (c.fractional ? " -f" : "");
}

// Bars are rounded half up from 60 x share of the strongest; below 1/120 there is none.
TEST_F(PatternReport, BarLengths)
{
    // 60 x 0.009 = 0.54 rounds to one star and 60 x 0.008 = 0.48 to none. The intensities sum to
    // 1.767, so the fractional first peak prints 0.5659. Mass 99999 fills all five columns.
    const std::vector<Peak> peaks = {{1, 1.0f}, {2, 0.5f}, {3, 0.009f}, {4, 0.008f}, {99999, 0.25f}};
    const std::string percent = "    1  100.00  |" + STARS60 + "\n    2   50.00  |" + std::string(30, '*') +
                                "\n    3    0.90  |*\n    4    0.80  |\n99999   25.00  |" + std::string(15, '*') +
                                "\n\n";
    EXPECT_EQ(report_of_peaks(peaks, false), percent);
    const std::string fractional = "    1  0.5659  |" + STARS60 + "\n    2  0.2830  |" + std::string(30, '*') +
                                   "\n    3  0.0051  |*\n    4  0.0045  |\n99999  0.1415  |" +
                                   std::string(15, '*') + "\n\n";
    EXPECT_EQ(report_of_peaks(peaks, true), fractional);
}

TEST_F(PatternReport, NoPeaksLeavesTheEmptyLineOnly)
{
    EXPECT_EQ(report_of_peaks({}, false), "\n");
    EXPECT_EQ(report_of_peaks({}, true), "\n");
}

// Masses wider than five columns push the line out rather than being cut.
TEST_F(PatternReport, WideMasses)
{
    // The largest 32-bit mass prints all ten digits, shifting the rest of the line right.
    EXPECT_EQ(report_of_peaks({{2147483647, 1.0f}}, false), "2147483647  100.00  |" + STARS60 + "\n\n");
}

// The report only reads the pattern: printed again, in either form, it gives the same text,
// and the peaks are as they were.
TEST_F(PatternReport, PrintingLeavesThePatternAsItWas)
{
    const Pattern p = pattern_of("C6H6");
    // A copy taken before printing, to compare against afterwards.
    const Pattern before = p;
    for (const bool fractional : {false, true}) {
        const std::string first = report(p, fractional);
        EXPECT_EQ(report(p, fractional), first);
        EXPECT_NE(first, "\n");
    }
    ASSERT_EQ(p.peaks.size(), before.peaks.size());
    // A byte comparison, so even a changed sign of zero or a changed NaN payload counts as a
    // change.
    EXPECT_EQ(std::memcmp(p.peaks.data(), before.peaks.data(), p.peaks.size() * sizeof(Peak)), 0);
    EXPECT_EQ(p.window_low, before.window_low);
    EXPECT_EQ(p.window_high, before.window_high);
}

}  // namespace
