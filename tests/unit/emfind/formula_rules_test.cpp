/*
 * Checks the per-formula rules the search relies on. Mass is the sum of the row masses with one
 * electron removed per positive charge or added per negative one. RDB counts N, P and S at
 * valences 3, 5 and 6 and counts labelled rows as their elements. Only a whole, non-negative RDB
 * is accepted, and the plausibility filter's ratio limits and count rules are each probed at a
 * bound and one step past it.
 */
#include "masstools/formula_rules.h"

#include <gtest/gtest.h>

#include "search_fixture.h"

namespace {

using masstools::CompRow;
using masstools::ELECTRON_MASS;
using masstools::formula_mass;
using masstools::formula_rdb;
using masstools::plausible;

// Short aliases for the rows named in the case tables below.
constexpr CompRow ROW_C = CompRow::C, ROW_13C = CompRow::C13, ROW_H = CompRow::H, ROW_D = CompRow::D,
                  ROW_N = CompRow::N, ROW_15N = CompRow::N15, ROW_O = CompRow::O, ROW_P = CompRow::P,
                  ROW_S = CompRow::S;

TEST(FormulaRules, MassSumsRowsInTableOrderLessTheElectrons)
{
    const masstools::Composition glucose = composition({{ROW_C, 6}, {ROW_H, 12}, {ROW_O, 6}});
    // The expected sum adds C, H and O in table order, just as formula_mass does, so EXPECT_EQ can
    // demand the same bits; another order could differ in the last bit. The EXPECT_NEAR check then
    // pins the total at 180.0633881178.
    const double neutral = 6 * 12.0 + 12 * 1.0078250321 + 6 * 15.9949146221;
    EXPECT_EQ(formula_mass(glucose, 0.0), neutral);
    EXPECT_NEAR(neutral, 180.0633881178, 1e-10);

    // Charge +1 removes one ELECTRON_MASS and charge −1 adds one, each applied to the same neutral
    // sum.
    EXPECT_EQ(formula_mass(glucose, +1.0), neutral - ELECTRON_MASS);
    EXPECT_EQ(formula_mass(glucose, -1.0), neutral + ELECTRON_MASS);
}

TEST(FormulaRules, MassOfTheEmptyCompositionIsZero)
{
    EXPECT_EQ(formula_mass(composition({}), 0.0), 0.0);
}

TEST(FormulaRules, Rdb)
{
    // The expected values fit C − H/2 + N/2 + 3P/2 + 2S + 1, with 13C counted as C and D as H. For
    // example, CH5N gives 1 − 2.5 + 0.5 + 1 = 0, C1P1S1 gives 1 + 1.5 + 2 + 1 = 5.5, and H4 gives
    // −2 + 1 = −1.
    struct Case {
        const char* name;
        std::initializer_list<std::pair<CompRow, int>> counts;
        float rdb;
    } cases[] = {
        {"C6H6", {{ROW_C, 6}, {ROW_H, 6}}, 4.0f},
        {"C2H6", {{ROW_C, 2}, {ROW_H, 6}}, 0.0f},
        {"CH5N", {{ROW_C, 1}, {ROW_H, 5}, {ROW_N, 1}}, 0.0f},
        {"C6H7 half value", {{ROW_C, 6}, {ROW_H, 7}}, 3.5f},
        {"H2", {{ROW_H, 2}}, 0.0f},
        {"H4 negative", {{ROW_H, 4}}, -1.0f},
        {"nothing", {}, 1.0f},
        {"labels count like their elements", {{ROW_13C, 6}, {ROW_D, 6}}, 4.0f},
        {"P and S at highest valence", {{ROW_C, 1}, {ROW_P, 1}, {ROW_S, 1}}, 5.5f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formula_rdb(composition(c.counts)), c.rdb) << c.name;
}

// Only a whole, non-negative RDB is a candidate's; the search leans on this for every line.
TEST(FormulaRules, AcceptableRdb)
{
    // 3.5 and 0.5 fail for not being whole, and −1 and −0.5 fail for being negative.
    const struct {
        float rdb;
        bool acceptable;
    } cases[] = {{0.0f, true}, {1.0f, true}, {4.0f, true}, {3.5f, false}, {0.5f, false}, {-1.0f, false}, {-0.5f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(masstools::acceptable_rdb(c.rdb), c.acceptable) << c.rdb;
}

// Ratio cases sit exactly at a limit, which must pass, or one atom past it. Count-rule cases come
// in pairs one atom apart, for example N11 O21 P5 S2 fails and N10 passes, with C40H40 keeping
// every ratio inside its limit. Labelled rows enter no ratio, so 15N5 without carbon still passes.
TEST(FormulaRules, Plausible)
{
    struct Case {
        const char* name;
        std::initializer_list<std::pair<CompRow, int>> counts;
        bool plausible;
    } cases[] = {
        {"glucose", {{ROW_C, 6}, {ROW_H, 12}, {ROW_O, 6}}, true},
        {"H2 without carbon skips the H/C rule", {{ROW_H, 2}}, true},
        {"H/C exactly 0.2 passes", {{ROW_C, 5}, {ROW_H, 1}}, true},
        {"H/C below 0.2", {{ROW_C, 6}, {ROW_H, 1}}, false},
        {"H/C exactly 3 passes", {{ROW_C, 1}, {ROW_H, 3}}, true},
        {"H/C above 3", {{ROW_C, 1}, {ROW_H, 4}}, false},
        {"N without carbon", {{ROW_N, 1}}, false},
        {"N/C exactly 2 passes", {{ROW_C, 1}, {ROW_H, 1}, {ROW_N, 2}}, true},
        {"N/C above 2", {{ROW_C, 1}, {ROW_H, 1}, {ROW_N, 3}}, false},
        {"O/C exactly 1.2 passes", {{ROW_C, 5}, {ROW_O, 6}}, true},
        {"O/C above 1.2", {{ROW_C, 1}, {ROW_H, 4}, {ROW_O, 2}}, false},
        {"P/C exactly 0.32 passes", {{ROW_C, 25}, {ROW_H, 25}, {ROW_P, 8}}, true},
        {"P/C above 0.32", {{ROW_C, 3}, {ROW_H, 3}, {ROW_P, 1}}, false},
        {"S/C exactly 0.65 passes", {{ROW_C, 20}, {ROW_H, 20}, {ROW_S, 13}}, true},
        {"S/C above 0.65", {{ROW_C, 20}, {ROW_H, 20}, {ROW_S, 14}}, false},
        {"labels take no part", {{ROW_13C, 1}, {ROW_15N, 5}, {ROW_D, 9}}, true},
        {"N11 O21 P5 S2", {{ROW_C, 40}, {ROW_H, 40}, {ROW_N, 11}, {ROW_O, 21}, {ROW_P, 5}, {ROW_S, 2}}, false},
        {"N10 O21 P5 S2", {{ROW_C, 40}, {ROW_H, 40}, {ROW_N, 10}, {ROW_O, 21}, {ROW_P, 5}, {ROW_S, 2}}, true},
        {"N12 O23 P7", {{ROW_C, 40}, {ROW_H, 40}, {ROW_N, 12}, {ROW_O, 23}, {ROW_P, 7}}, false},
        {"N12 O23 P6", {{ROW_C, 40}, {ROW_H, 40}, {ROW_N, 12}, {ROW_O, 23}, {ROW_P, 6}}, true},
        {"O15 P4 S4", {{ROW_C, 40}, {ROW_H, 40}, {ROW_O, 15}, {ROW_P, 4}, {ROW_S, 4}}, false},
        {"O15 P4 S3", {{ROW_C, 40}, {ROW_H, 40}, {ROW_O, 15}, {ROW_P, 4}, {ROW_S, 3}}, true},
        {"P4 S4 N5", {{ROW_C, 40}, {ROW_H, 40}, {ROW_N, 5}, {ROW_P, 4}, {ROW_S, 4}}, false},
        {"P4 S4 N4", {{ROW_C, 40}, {ROW_H, 40}, {ROW_N, 4}, {ROW_P, 4}, {ROW_S, 4}}, true},
        {"N20 O15 S9", {{ROW_C, 40}, {ROW_H, 40}, {ROW_N, 20}, {ROW_O, 15}, {ROW_S, 9}}, false},
        {"N20 O15 S8", {{ROW_C, 40}, {ROW_H, 40}, {ROW_N, 20}, {ROW_O, 15}, {ROW_S, 8}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plausible(composition(c.counts)), c.plausible) << c.name;
}

}  // namespace
