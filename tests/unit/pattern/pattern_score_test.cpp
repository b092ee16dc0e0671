// The measured pattern list, a candidate ion's computed pattern, and the score between them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ions/ion_test_support.h"
#include "masstools/element_tables.h"
#include "masstools/pattern.h"
#include "masstools/ion_pattern.h"
#include "masstools/pattern_score.h"

namespace {

using masstools::PatternListError;
using masstools::RelativePeak;
using Peaks = std::vector<RelativePeak>;

// Output comes back sorted by offset, whatever the input order, and blanks and tabs around labels
// and values are skipped. When M or M+0 is given, the other values become percents of it and M
// leaves the list: 600 / 5000 * 100 = 12.0. Without M, the values pass through unchanged, zero and
// negative offsets included.
TEST(PatternList, Reads)
{
    const struct {
        const char* text;
        Peaks peaks;
    } cases[] = {
        {"M+1:12.1,M+2:4.8", {{1, 12.1}, {2, 4.8}}},
        {" M+2 : 4.8 ,\tM+1:12.1 ", {{1, 12.1}, {2, 4.8}}},
        {"M:5000,M+1:600", {{1, 12.0}}},
        {"M+1:600,M+0:5000", {{1, 12.0}}},
        {"M-2:10,M+2:30,M+4:0", {{-2, 10.0}, {2, 30.0}, {4, 0.0}}},
        {"M+100:1e-1", {{100, 0.1}}},
    };
    for (const auto& c : cases) {
        const masstools::PatternListResult r = masstools::parse_pattern_list(c.text);
        // ASSERT returns from the whole test, so a failing case stops the later ones; the streamed
        // text names which one failed.
        ASSERT_EQ(r.error, PatternListError::none) << c.text;
        ASSERT_EQ(r.peaks.size(), c.peaks.size()) << c.text;
        for (std::size_t i = 0; i < r.peaks.size(); ++i) {
            EXPECT_EQ(r.peaks[i].offset, c.peaks[i].offset) << c.text;
            EXPECT_NEAR(r.peaks[i].percent, c.peaks[i].percent, 1e-12) << c.text;
        }
    }
}

// The position marks the fault. A value missing after a label points past the label ("M+1" at 3).
// A duplicate points at its second label, and M and M+0 count as one offset. Offsets stop at 100,
// and a value must be an unsigned finite number. The last case points at M's value because
// rescaling would give 1e300 / 1e-300 * 100, beyond double range.
TEST(PatternList, Errors)
{
    const struct {
        const char* text;
        PatternListError error;
        std::size_t position;
    } cases[] = {
        {"", PatternListError::bad_label, 0},
        {"M:100", PatternListError::empty, 0},
        {"M", PatternListError::bad_value, 1},
        {"M+1", PatternListError::bad_value, 3},
        {"M+1:", PatternListError::bad_value, 4},
        {"M+1:12.1,", PatternListError::bad_label, 9},
        {"M+1:1,,M+2:1", PatternListError::bad_label, 6},
        {"X+1:3", PatternListError::bad_label, 0},
        {"m+1:3", PatternListError::bad_label, 0},
        {"M+:3", PatternListError::bad_label, 0},
        {"M1:3", PatternListError::bad_label, 0},
        {"M+1.5:3", PatternListError::bad_label, 0},
        {"M+101:1", PatternListError::bad_label, 0},
        {"M+1:abc", PatternListError::bad_value, 4},
        {"M+1: 12.1x", PatternListError::bad_value, 5},
        {"M+1:-1", PatternListError::bad_value, 4},
        {"M+1:+1", PatternListError::bad_value, 4},
        {"M+1:nan", PatternListError::bad_value, 4},
        {"M+1:inf", PatternListError::bad_value, 4},
        {"M+1:1e999", PatternListError::bad_value, 4},
        {"M+1:1,M+2:2,M+1:3", PatternListError::duplicate, 12},
        {"M:100,M+0:100,M+1:3", PatternListError::duplicate, 6},
        {"M:0,M+1:3", PatternListError::zero_reference, 2},
        {"M:1e-300,M+1:1e300", PatternListError::bad_value, 2},
    };
    for (const auto& c : cases) {
        const masstools::PatternListResult r = masstools::parse_pattern_list(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
        EXPECT_TRUE(r.peaks.empty()) << c.text;
    }
}

// Returns the first peak at offset, or 0.0 when none is listed, so an absent offset reads as a
// zero peak.
double percent_at(const Peaks& peaks, int offset)
{
    for (const RelativePeak& p : peaks)
        if (p.offset == offset)
            return p.percent;
    return 0.0;
}

// Worked out by convolving the built-in abundances one atom at a time.
TEST(IonPattern, PercentOfTheMPeak)
{
    const struct {
        const char* formula;
        const char* ion;
        double percent[5];  // M+0 .. M+4
    } cases[] = {
        {"C8H10N4O2", "[M+H]+", {100.0, 10.667866, 0.925079, 0.058448, 0.002803}},
        // The adduct's chlorine is in the pattern.
        {"C6H6", "[M+Cl]-", {100.0, 6.812499, 32.592107, 2.210079, 0.063002}},
    };
    for (const auto& c : cases) {
        const masstools::IonPatternResult r = masstools::ion_pattern(rows(), counts_of(c.formula), ion_of(c.ion));
        ASSERT_EQ(r.error, masstools::PatternScoreError::none);
        // The tolerance is 2e-5 relative plus 1e-5 absolute: about 2.2e-4 for an M+1 of 10.67,
        // while at an M+4 of 0.0028 the absolute part dominates.
        for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(percent_at(r.peaks, k), c.percent[k], 2e-5 * c.percent[k] + 1e-5) << c.formula << " M+" << k;
        EXPECT_EQ(percent_at(r.peaks, -1), 0.0);
    }
    // Lithium's lighter isotope lies below M; M also holds 6Li with one heavy C, H or O.
    const masstools::IonPatternResult lithium = masstools::ion_pattern(rows(), counts_of("C2H6O"), ion_of("[M+Li]+"));
    // Summed ratio of one heavy atom to all-light atoms, for two C, six H and one O.
    const double one_heavy = 2 * 0.01108 / 0.98892 + 6 * 0.00015 / 0.99985 + 0.00037 / 0.99759;
    // M holds 7Li with all-light atoms plus 6Li with one heavy atom, and M-1 is 6Li with all-light
    // atoms. The common all-light factor cancels, and the quotient is about 8.0 percent.
    EXPECT_NEAR(percent_at(lithium.peaks, -1), 100.0 * 0.0742 / (0.9258 + 0.0742 * one_heavy), 1e-4);
}

// A label is one isotope: the pattern is what the isotope core makes of the labels as
// one-isotope elements, shifted so that M is at 0.
TEST(IonPattern, LabelsAreSingleIsotopes)
{
    // A fresh table whose one-isotope extras, at masses 2, 13 and 15 with abundance 1, stand for
    // the labels.
    masstools::ElementTable table;
    ASSERT_EQ(table.add_extra_element("D", {{2, 1.0f}}), masstools::ElementError::none);
    ASSERT_EQ(table.add_extra_element("Xc", {{13, 1.0f}}), masstools::ElementError::none);
    ASSERT_EQ(table.add_extra_element("Xn", {{15, 1.0f}}), masstools::ElementError::none);
    // The [M-H]- ion written with the extras: one H fewer than the neutral's H10.
    const masstools::ParseResult formula = masstools::parse_formula("C6XcXcXcH9DDN2XnO3Cl", table);
    ASSERT_EQ(formula.error, masstools::ParseError::none);
    const masstools::PatternResult core = masstools::compute_pattern(formula.formula, table);
    // Nominal mass of the all-lightest combination: 72 + 39 + 9 + 4 + 28 + 15 + 48 + 35 = 250.
    const int mono = 6 * 12 + 3 * 13 + 9 + 2 * 2 + 2 * 14 + 15 + 3 * 16 + 35;
    // The core scales to its strongest peak, so dividing by M's intensity turns its figures into
    // percents of M.
    double m_intensity = 0.0;
    for (const masstools::Peak& p : core.pattern.peaks)
        if (p.mass == mono)
            m_intensity = p.intensity;

    const masstools::IonPatternResult r =
        masstools::ion_pattern(rows(), counts_of("C6[13C]3H10D2N2[15N]O3Cl"), ion_of("[M-H]-"));
    ASSERT_EQ(r.error, masstools::PatternScoreError::none);
    // The folds run in another order: equal to float precision.
    for (const masstools::Peak& p : core.pattern.peaks)
        if (p.intensity > 1e-5f) {
            const double percent = p.intensity / m_intensity * 100.0;
            EXPECT_NEAR(percent_at(r.peaks, p.mass - mono), percent, 1e-5 * percent) << "M" << p.mass - mono;
        }
    EXPECT_EQ(percent_at(r.peaks, 0), 100.0);
}

// The cases fix the score as exp(-mean z^2 / 2) over the measured peaks, with z = (measured -
// computed) / (1 + 0.05 * measured). Two sigma off: m = 22.22 gives sigma 2.111 and a gap of
// 4.222, so z = 2. Peaks at z = 1 and z = 0 average to 0.5, so exp(-0.25).
TEST(PatternScore, Definition)
{
    const Peaks computed = {{0, 100.0}, {1, 18.0}, {2, 4.0}};
    const struct {
        const char* what;
        Peaks measured;
        double score;
    } cases[] = {
        {"exact", {{1, 18.0}, {2, 4.0}}, 1.0},
        {"one sigma off: sigma = 1 + 0.05 * 20", {{1, 20.0}}, std::exp(-0.5)},
        {"one peak one sigma off, one exact", {{1, 20.0}, {2, 4.0}}, std::exp(-0.25)},
        {"two sigma off", {{1, 20.0 / 0.9}}, std::exp(-2.0)},  // m - 2(1 + 0.05 m) = 18
        {"a peak not computed counts as 0", {{3, 1.0}}, std::exp(-0.5 / (1.05 * 1.05))},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(masstools::pattern_score(computed, c.measured), c.score, 1e-12) << c.what;
    // With no M computed, or with no measured peaks, the score is 0.
    EXPECT_EQ(masstools::pattern_score({{1, 18.0}}, {{1, 18.0}}), 0.0);  // no M computed
    EXPECT_EQ(masstools::pattern_score(computed, {}), 0.0);
}

TEST(PatternScore, OfAnIon)
{
    // Chlorine's M+2 tells C6H5Cl from a chlorine-free formula.
    const Peaks measured = {{1, 6.8}, {2, 32.6}};
    // This ion carries six carbons and one chlorine, like C6H6 with Cl above, whose M+1 and M+2
    // are 6.81 and 32.59.
    const auto right = masstools::pattern_score(rows(), counts_of("C6H5Cl"), ion_of("[M-H]-"), measured);
    ASSERT_EQ(right.error, masstools::PatternScoreError::none);
    EXPECT_GT(right.score, 0.99);
    // A chlorine-free M+2 is a fraction of a percent against 32.6. That peak's sigma is 1 + 0.05 *
    // 32.6 = 2.63, so it alone is more than ten sigma off.
    const auto wrong = masstools::pattern_score(rows(), counts_of("C7H8O"), ion_of("[M+H]+"), measured);
    EXPECT_LT(wrong.score, 1e-3);

    // C6H6 has no oxygen, so no water can be lost.
    EXPECT_EQ(masstools::pattern_score(rows(), counts_of("C6H6"), ion_of("[M+H-H2O]+"), measured).error,
              masstools::PatternScoreError::not_formable);
    masstools::Composition huge{};
    huge[masstools::row_index(masstools::CompRow::C)] = 200'000'000;
    EXPECT_EQ(masstools::pattern_score(rows(), huge, ion_of("[M+H]+"), measured).error,
              masstools::PatternScoreError::too_large);
}

}  // namespace
