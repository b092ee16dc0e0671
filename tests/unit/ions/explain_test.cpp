// The plausibility rules one by one, the formula reader, and the explanation of a formula
// against what the search itself lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "ion_test_support.h"
#include "masstools/explain.h"
#include "masstools/formula_rules.h"
#include "masstools/formula_text.h"
#include "reference_search.h"

namespace {

using masstools::CompositionError;
using masstools::Exclusion;
using masstools::PlausibilityRule;
using masstools::Tolerance;
using masstools::ToleranceUnit;

constexpr Tolerance PPM5{5.0, ToleranceUnit::ppm};

// Each case is a composition built to break exactly one rule, or none. The ratio cases are chosen
// so that nothing earlier breaks first. For example, C6H1 gives H/C = 1/6 ≈ 0.17, below 0.2, and
// CH4 gives 4, above 3.0. H3N has no carbon and is expected to fail the N/C rule, not the H/C
// rule. The count cases show that rule order matters. C40H40N12O23P7 exceeds N>10, O>20 and P>4
// but has no S, so the first count rule passes and the second one fails.
TEST(PlausibilityRules, OneCompositionPerRule)
{
    const struct {
        const char* formula;
        PlausibilityRule rule;
        const char* name;
    } cases[] = {
        {"C6H12O6", PlausibilityRule::none, "none"},
        {"C6H1", PlausibilityRule::hc_ratio, "H/C ratio 0.2-3.0"},
        {"CH4", PlausibilityRule::hc_ratio, "H/C ratio 0.2-3.0"},
        {"CHN3", PlausibilityRule::nc_ratio, "N/C ratio > 2.0"},
        {"H3N", PlausibilityRule::nc_ratio, "N/C ratio > 2.0"},
        {"CH2O2", PlausibilityRule::oc_ratio, "O/C ratio > 1.2"},
        {"C3H3P", PlausibilityRule::pc_ratio, "P/C ratio > 0.32"},
        {"C20H20S14", PlausibilityRule::sc_ratio, "S/C ratio > 0.65"},
        {"C40H40N11O21P5S2", PlausibilityRule::count_n10_o20_p4_s1, "count rule N>10 O>20 P>4 S>1"},
        {"C40H40N12O23P7", PlausibilityRule::count_n11_o22_p6, "count rule N>11 O>22 P>6"},
        {"C40H40O15P4S4", PlausibilityRule::count_o14_p3_s3, "count rule O>14 P>3 S>3"},
        {"C40H40N5P4S4", PlausibilityRule::count_p3_s3_n4, "count rule P>3 S>3 N>4"},
        {"C40H40N20O15S9", PlausibilityRule::count_n19_o14_s8, "count rule N>19 O>14 S>8"},
    };
    // Both the rule that fails first and its display name are checked for each case.
    for (const auto& c : cases) {
        EXPECT_EQ(masstools::first_failed_rule(counts_of(c.formula)), c.rule) << c.formula;
        EXPECT_EQ(masstools::rule_name(c.rule), c.name);
    }
}

// Counts spread over every rule's limits: the first failed rule is none exactly when the
// library's plausible() accepts, and every rule is the first to fail somewhere.
TEST(PlausibilityRules, AgreeWithPlausible)
{
    // A fixed seed makes a failing draw reproducible. The formula printed by the ASSERT below
    // identifies the draw.
    std::mt19937 random(12345);
    // Collects every first-failed rule that appears. The final check needs each rule, and none, to
    // turn up at least once.
    std::set<PlausibilityRule> seen;
    for (int i = 0; i < 300000; ++i) {
        masstools::Composition c{};
        // Draws uniformly from 0 to limit inclusive, hence the modulo by limit + 1.
        auto set = [&](masstools::CompRow row, unsigned limit) {
            c[masstools::row_index(row)] = static_cast<int>(random() % (limit + 1));
        };
        set(masstools::CompRow::C, i % 4 == 0 ? 3 : 60);
        set(masstools::CompRow::H, 150);
        set(masstools::CompRow::N, 30);
        set(masstools::CompRow::O, 40);
        set(masstools::CompRow::P, 10);
        set(masstools::CompRow::S, 12);
        set(masstools::CompRow::C13, 2);
        const PlausibilityRule rule = masstools::first_failed_rule(c);
        // ASSERT stops at the first disagreement so one bad composition does not flood the output
        // with 300000 failures.
        ASSERT_EQ(rule == PlausibilityRule::none, masstools::plausible(c)) << formula_of(c);
        seen.insert(rule);
    }
    // One entry per rule plus one for none.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(masstools::PLAUSIBILITY_RULE_COUNT + 1));
}

TEST(ParseComposition, Notations)
{
    // Builds a Composition with the listed rows set and every other row zero.
    auto counts = [](std::initializer_list<std::pair<masstools::CompRow, int>> list) {
        masstools::Composition c{};
        for (auto [row, n] : list)
            c[masstools::row_index(row)] = n;
        return c;
    };
    using R = masstools::CompRow;
    // The cases cover the accepted notations. These are trailing dots, surrounding whitespace,
    // repeated elements summed (CH3CH2OH gives C 1+1 = 2, H 3+2+1 = 6), bracketed [13C] and prefix
    // 13C2 labels, [2H] and 2H read as D, two-letter symbols, and an explicit zero count (C0).
    const struct {
        const char* text;
        masstools::Composition counts;
    } cases[] = {
        {"C6H12O6", counts({{R::C, 6}, {R::H, 12}, {R::O, 6}})},
        {"C6.H12.O6.", counts({{R::C, 6}, {R::H, 12}, {R::O, 6}})},
        {" C6H12O6 \n", counts({{R::C, 6}, {R::H, 12}, {R::O, 6}})},
        {"CH3CH2OH", counts({{R::C, 2}, {R::H, 6}, {R::O, 1}})},
        {"C[13C]2H6D", counts({{R::C, 1}, {R::C13, 2}, {R::H, 6}, {R::D, 1}})},
        {"13C2.C4.H10.2H2.", counts({{R::C, 4}, {R::C13, 2}, {R::H, 10}, {R::D, 2}})},
        {"H2[15N]O3", counts({{R::H, 2}, {R::N15, 1}, {R::O, 3}})},
        {"15N.H3.", counts({{R::H, 3}, {R::N15, 1}})},
        {"[2H]2O", counts({{R::D, 2}, {R::O, 1}})},
        {"NaCl", counts({{R::Na, 1}, {R::Cl, 1}})},
        {"C14H10BrN3OSiFPS", counts({{R::C, 14}, {R::H, 10}, {R::Br, 1}, {R::N, 3}, {R::O, 1}, {R::Si, 1},
                                     {R::F, 1}, {R::P, 1}, {R::S, 1}})},
        {"C0H2", counts({{R::H, 2}})},
    };
    for (const auto& c : cases) {
        const masstools::CompositionResult r = masstools::parse_composition(c.text);
        EXPECT_EQ(r.error, CompositionError::none) << c.text;
        EXPECT_EQ(r.counts, c.counts) << c.text;
    }
}

// The position is the offset of the offending character. For empty text of only spaces it is the
// end, 2. A mass number before an element is valid only for a known label, so "12C6" fails at 0.
// Without a dot, "C6H1213C" reads 1213 hydrogens. Counts reach at most 2147483646. A single count
// of 2147483647 fails at its first digit, 1. A running total that would reach 2147483648 fails at
// the start of the count that pushes it over, 11.
TEST(ParseComposition, Errors)
{
    const struct {
        const char* text;
        CompositionError error;
        std::size_t position;
    } cases[] = {
        {"", CompositionError::empty, 0},
        {"  ", CompositionError::empty, 2},
        {"K", CompositionError::unknown_element, 0},
        {"C6Co", CompositionError::unknown_element, 2},
        {"12C6", CompositionError::unknown_element, 0},
        {"[Na]", CompositionError::unknown_element, 0},
        {"C6H1213C", CompositionError::none, 0},  // 1213 hydrogens, then one carbon
        {"C6H12O6!", CompositionError::bad_syntax, 7},
        {"c6", CompositionError::bad_syntax, 0},
        {"C6 H12", CompositionError::bad_syntax, 2},
        {"C6..H", CompositionError::bad_syntax, 3},
        {"[13C", CompositionError::bad_syntax, 4},
        {"13", CompositionError::bad_syntax, 2},
        {"C2147483646", CompositionError::none, 0},
        {"C2147483647", CompositionError::bad_count, 1},
        {"C2147483646C2", CompositionError::bad_count, 11},
    };
    for (const auto& c : cases) {
        const masstools::CompositionResult r = masstools::parse_composition(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        // The position is compared only for failing cases.
        if (c.error != CompositionError::none) {
            EXPECT_EQ(r.position, c.position) << c.text;
        }
    }
}

// What the finder prints, dotted or in Hill order, reads back as the same counts.
TEST(ParseComposition, ReadsTheFindersFormulas)
{
    std::mt19937 random(99);
    for (int i = 0; i < 2000; ++i) {
        masstools::Composition c{};
        // Each count is nonzero with a chance of 1 in 4, and then lies between 0 and 199.
        for (int& n : c)
            n = static_cast<int>(random() % 4 == 0 ? random() % 200 : 0);
        // The all-zero composition is skipped, so every case has at least one atom to print.
        if (c == masstools::Composition{})
            continue;
        // The dotted notation and the Hill notation must both read back to the same counts.
        EXPECT_EQ(counts_of(formula_of(c)), c) << formula_of(c);
        EXPECT_EQ(counts_of(masstools::hill_formula(c)), c) << masstools::hill_formula(c);
    }
}

TEST(Explain, EachExclusion)
{
    masstools::SearchRequest settings;  // the finder's default ranges
    // The ranges cover only C, H, N and O. A sulfur-bearing formula is therefore outside them.
    ASSERT_TRUE(set_ranges_from_text("C:0-41 H:0-72 N:0-34 O:0-30", settings));
    // The worked window for glucose [M+H]+ at about 181.07066: 5 ppm of the measured m/z is about
    // 0.000905. A shift of 0.000887 stays inside it and 0.000921 falls outside. C4H12 sits exactly
    // at H/C 3.0 and passes the ratio rule, so its RDB of 4 − 12/2 + 1 = −1 is what excludes it.
    // C6H7 gives 6 − 7/2 + 1 = 3.5. C6H6 has no oxygen for the water loss.
    const struct {
        const char* what;
        const char* formula;
        const char* ion;
        double shift;  // the measured m/z less the formula's own
        Exclusion exclusion;
        const char* text;
    } cases[] = {
        {"listed", "C6H12O6", "[M+H]+", 0.0, Exclusion::listed, "listed"},
        {"4.9 ppm away", "C6H12O6", "[M+H]+", 0.000887, Exclusion::listed, "listed"},
        {"as [M+Na]+", "C6H12O6", "[M+Na]+", -0.0002, Exclusion::listed, "listed"},
        {"sulfur has no range", "C6H12O6S", "[M+H]+", 0.0, Exclusion::outside_range, "outside the ranges"},
        {"5.1 ppm away", "C6H12O6", "[M+H]+", 0.000921, Exclusion::outside_window, "outside the window"},
        {"O/C", "CH2O2", "[M+H]+", 0.0, Exclusion::rule, "plausibility rule"},
        {"negative RDB", "C4H12", "[M+H]+", 0.0, Exclusion::negative_rdb, "negative RDB"},
        {"odd electrons", "C6H7", "[M]+", 0.0, Exclusion::half_rdb, "half-value RDB"},
        {"no water to lose", "C6H6", "[M+H-H2O]+", 0.0, Exclusion::ion_not_formable, "ion cannot be formed"},
    };
    for (const auto& c : cases) {
        const masstools::Composition counts = counts_of(c.formula);
        const masstools::IonType ion = ion_of(c.ion);
        // The expected m/z is computed the same way explain computes it, which is why the m/z
        // check below can use exact equality.
        const double mz = masstools::ion_mz(ion, masstools::formula_mass(counts, 0.0));
        const masstools::ExplainResult r = masstools::explain(counts, settings, ion, mz + c.shift, PPM5);
        ASSERT_EQ(r.error, masstools::WindowError::none);
        EXPECT_EQ(r.explanation.exclusion, c.exclusion) << c.what;
        EXPECT_EQ(masstools::exclusion_text(c.exclusion), c.text);
        EXPECT_EQ(r.explanation.mz, mz) << c.what;
        // The error is the measured value less the computed one, in mmu. A shift of 0.000887 gives
        // 0.887.
        EXPECT_NEAR(r.explanation.error_mmu, c.shift * 1000, 1e-9) << c.what;
    }
}

TEST(Explain, ReportsEveryCheckOnItsOwn)
{
    // The default settings leave no room for sulfur. CH2O2S therefore fails the range check, and
    // its O/C of 2 also breaks the 1.2 limit.
    masstools::SearchRequest settings;
    const masstools::Composition counts = counts_of("CH2O2S");  // S outside, O/C too high
    const masstools::IonType ion = ion_of("[M-H]-");
    const masstools::ExplainResult r = masstools::explain(counts, settings, ion, 80.0, PPM5);
    const masstools::Explanation& e = r.explanation;
    // Exclusion names only the range failure. The fields below show the other checks are still
    // filled in independently of it.
    EXPECT_EQ(e.exclusion, Exclusion::outside_range);
    EXPECT_EQ(e.outside_row, static_cast<int>(masstools::row_index(masstools::CompRow::S)));
    EXPECT_EQ(e.rule, PlausibilityRule::oc_ratio);
    // Worked value: 12 + 2.0156500642 + 31.9898292442 + 31.97207069 = 77.9775499984.
    EXPECT_NEAR(e.neutral_mass, 12.0 + 2 * 1.0078250321 + 2 * 15.9949146221 + 31.97207069, 1e-9);
    // For [M-H]-, a hydrogen is removed and an electron mass of 0.000549 is added. This gives
    // about 76.970274.
    EXPECT_NEAR(e.mz, e.neutral_mass - 1.0078250321 + 0.000549, 1e-9);
    // The ppm error is divided by the measured m/z, 80, not by the computed one. This gives about
    // 37 872 ppm.
    EXPECT_NEAR(e.error_ppm, (80.0 - e.mz) / 80.0 * 1e6, 1e-6);
    EXPECT_EQ(e.rdb, 3.0f);
    EXPECT_TRUE(e.formable);
    // The window is centred on the measured m/z: 5 ppm of 80 is 0.0004, so the lower bound is
    // 79.9996.
    EXPECT_NEAR(e.window.lower, 80.0 - 0.0004, 1e-12);

    // A negative ppm tolerance is refused through the result's error field instead of producing an
    // explanation.
    EXPECT_EQ(masstools::explain(counts, settings, ion, 80.0, {-5.0, ToleranceUnit::ppm}).error,
              masstools::WindowError::negative_ppm);
}

// Over every composition of small ranges (and some beyond them): explain says listed
// exactly for those the search lists.
TEST(Explain, AgreesWithTheSearch)
{
    masstools::SearchRequest settings;
    ASSERT_TRUE(set_ranges_from_text("C:1-9 H:0-20 N:0-3 O:0-5 S:0-1", settings));
    const Tolerance tolerances[] = {{20.0, ToleranceUnit::ppm}, {3.0, ToleranceUnit::mmu}};
    int listed = 0;
    for (const char* name : {"[M+H]+", "[M-H2O+H]+", "[M-H]-", "[2M+Na]+"}) {
        const masstools::IonType ion = ion_of(name);
        for (const char* formula : {"C6H12O6", "C8H10N4O2", "C9H8O4"}) {
            // The target sits 0.001 above the exact ion m/z of each known formula. A match then
            // depends on the tolerance, not on an exact hit.
            const double mz = masstools::ion_mz(ion, masstools::formula_mass(counts_of(formula), 0.0)) + 0.001;
            for (const Tolerance& tolerance : tolerances) {
                // Holds the counts of every composition the search lists for this ion, m/z and
                // tolerance.
                std::set<std::vector<int>> found;
                for (const auto& m : ion_matches(settings, ion, mz, tolerance))
                    found.insert(m.counts);
                masstools::Composition c{};
                // The loop bounds reach one past some of the range limits, and the first loop
                // starts at 0, so compositions outside the ranges are visited too. Each pass makes
                // 11 × 22 × 4 × 7 × 2 = 13 552 explain calls, and 24 passes make 325 248 in all.
                for (c[0] = 0; c[0] <= 10; ++c[0])
                    for (c[2] = 0; c[2] <= 21; ++c[2])
                        for (c[4] = 0; c[4] <= 3; ++c[4])
                            for (c[6] = 0; c[6] <= 6; ++c[6])
                                for (c[11] = 0; c[11] <= 1; ++c[11]) {
                                    const masstools::Explanation e =
                                        masstools::explain(c, settings, ion, mz, tolerance).explanation;
                                    // Listed must hold exactly when the search found the same
                                    // counts, in both directions.
                                    ASSERT_EQ(e.exclusion == Exclusion::listed, found.count(row_counts(c)) == 1)
                                        << name << " " << formula_of(c);
                                    listed += e.exclusion == Exclusion::listed;
                                }
            }
        }
    }
    // Guards against a vacuous pass in which nothing was listed anywhere.
    EXPECT_GE(listed, 10);
}

}  // namespace
