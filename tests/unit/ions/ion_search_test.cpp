// The m/z window, the ion arithmetic both ways, and the ion search against a literal walk
// over every composition of small ranges.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "ion_test_support.h"
#include "masstools/formula_rules.h"
#include "reference_search.h"

namespace {

using masstools::MassWindow;
using masstools::Tolerance;
using masstools::ToleranceUnit;
using masstools::WindowError;

// Shared 5 ppm tolerance, used by the round trips and by every even trial of the literal-walk
// comparison.
constexpr Tolerance PPM5{5.0, ToleranceUnit::ppm};

// An mmu tolerance widens the window by value × 0.001 on each side: 5 mmu around 301.1410 gives
// 301.1360 to 301.1460, and the test compares exactly, so the window must come from that same
// expression.
TEST(MassWindow, MmuAndPpm)
{
    const masstools::WindowResult mmu = masstools::mass_window(301.1410, Tolerance{5.0, ToleranceUnit::mmu});
    ASSERT_EQ(mmu.error, WindowError::none);
    EXPECT_EQ(mmu.window.lower, 301.1410 - 5.0 * 0.001);
    EXPECT_EQ(mmu.window.upper, 301.1410 + 5.0 * 0.001);

    // A ppm tolerance scales with the measured mass: 301.1410 × 5e-6 ≈ 0.0015057 on each side,
    // which gives the bounds checked to 1e-12.
    const masstools::WindowResult ppm = masstools::mass_window(301.1410, PPM5);
    ASSERT_EQ(ppm.error, WindowError::none);
    EXPECT_NEAR(ppm.window.lower, 301.139494295, 1e-12);
    EXPECT_NEAR(ppm.window.upper, 301.142505705, 1e-12);

    // With zero tolerance the window holds the measured value itself but not the next double above
    // it, so contains is inclusive at both edges.
    const masstools::WindowResult zero = masstools::mass_window(301.1410, Tolerance{0.0, ToleranceUnit::ppm});
    EXPECT_TRUE(zero.window.contains(301.1410));
    EXPECT_FALSE(zero.window.contains(std::nextafter(301.1410, 400.0)));

    // As the finder always has, a negative mmu tolerance is an empty window, not an error.
    const masstools::WindowResult negative = masstools::mass_window(100.0, Tolerance{-1.0, ToleranceUnit::mmu});
    EXPECT_EQ(negative.error, WindowError::none);
    EXPECT_FALSE(negative.window.contains(100.0));
}

// Each case pairs inputs with the error mass_window must report: a negative ppm tolerance is
// rejected but negative zero is not, and a non-finite value in either place is reported as
// not_finite, even a negative infinite mmu tolerance, which is never treated as an empty window.
TEST(MassWindow, Errors)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double measured;
        Tolerance tolerance;
        WindowError error;
    } cases[] = {
        {100.0, {-0.1, ToleranceUnit::ppm}, WindowError::negative_ppm},
        {100.0, {-0.0, ToleranceUnit::ppm}, WindowError::none},
        {100.0, {nan, ToleranceUnit::ppm}, WindowError::not_finite},
        {100.0, {inf, ToleranceUnit::ppm}, WindowError::not_finite},
        {100.0, {-inf, ToleranceUnit::mmu}, WindowError::not_finite},
        {nan, {5.0, ToleranceUnit::mmu}, WindowError::not_finite},
        {inf, {5.0, ToleranceUnit::ppm}, WindowError::not_finite},
    };
    // The streamed values identify the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(masstools::mass_window(c.measured, c.tolerance).error, c.error)
            << c.measured << " " << c.tolerance.value;
    // plan_ion_search passes the window error through, so a negative ppm tolerance fails the plan
    // before any search runs.
    EXPECT_EQ(masstools::plan_ion_search({}, ion_of("[M+H]+"), 300.0, {-1.0, ToleranceUnit::ppm}).error,
              WindowError::negative_ppm);
}

// Deviations are measured minus calculated, and ppm divides by the first argument: 0.0010 /
// 301.1410 × 1e6 ≈ 3.320703, while the swapped call gives −0.0010 / 301.1400 × 1e6 ≈ −3.320714, so
// the magnitudes differ slightly.
TEST(Deviation, MeasuredLessCalculated)
{
    EXPECT_NEAR(masstools::deviation_mmu(301.1410, 301.1400), 1.0, 1e-9);
    EXPECT_NEAR(masstools::deviation_ppm(301.1410, 301.1400), 3.320703, 1e-6);
    EXPECT_NEAR(masstools::deviation_ppm(301.1400, 301.1410), -3.320714, 1e-6);
}

// M to m/z and back, and the planned neutral window covers M for every common ion type.
TEST(IonArithmetic, RoundTrips)
{
    // For each common ion type, three neutral masses (small, middle, large) go to m/z and must
    // come back within 1e-10.
    for (const std::string_view name : masstools::COMMON_ION_TYPES) {
        const masstools::IonType ion = ion_of(std::string(name));
        for (const double m : {50.5, 194.080375586, 1234.5678}) {
            const double mz = masstools::ion_mz(ion, m);
            EXPECT_NEAR(masstools::neutral_mass_of(ion, mz), m, 1e-10) << name << " " << m;
            // Planning at the exact m/z of M must give a neutral search with charge 0, centred on
            // M, whose m/z window holds the measured value.
            const masstools::IonSearchPlan plan = masstools::plan_ion_search({}, ion, mz, PPM5);
            ASSERT_EQ(plan.error, WindowError::none);
            const masstools::SearchRequest& n = plan.search.neutral;
            EXPECT_EQ(n.charge, 0.0);
            EXPECT_TRUE(plan.search.window.contains(mz));
            // The neutral window is the m/z window mapped back, a little wider.
            const double half = mz * 5e-6 * std::abs(ion.charge) / ion.multiplier;
            EXPECT_NEAR(n.measured, m, 1e-9) << name;
            // tolerance_mmu is in milli-units, hence × 0.001 before comparing with half, which is
            // in mass units.
            EXPECT_GT(n.tolerance_mmu * 0.001, half);
            EXPECT_LT(n.tolerance_mmu * 0.001, half + 2 * masstools::NEUTRAL_WINDOW_MARGIN);
        }
    }
}

// The literal walk: every composition of the ranges, in the search's nesting order, whose
// ion lies in the window and that passes the rules and can form the ion.
std::vector<masstools::IonMatch> literal_ion_walk(const masstools::SearchRequest& base, const masstools::IonType& ion,
                                                  double measured_mz, Tolerance tolerance)
{
    // The walk uses the same mass_window as the exact filter, but no widened neutral window and no
    // pruning, so any candidate the search loses or adds shows up as a difference.
    const MassWindow window = masstools::mass_window(measured_mz, tolerance).window;
    std::vector<masstools::IonMatch> out;
    masstools::Composition c{};
    // Recursive lambda that takes itself as an argument; level indexes SEARCH_NESTING, so rows
    // vary in the search's nesting order and candidates come out in the search's order.
    auto walk = [&](auto& self, int level) -> void {
        // Once every row is set, the composition's neutral mass is turned into m/z and kept only
        // if it lies in the window, passes the plausibility and RDB rules, and ion_atoms accepts
        // it for this ion.
        if (level == masstools::COMP_ELEMENT_COUNT) {
            const double m = masstools::formula_mass(c, 0.0);
            const double mz = masstools::ion_mz(ion, m);
            const float rdb = masstools::formula_rdb(c);
            if (window.contains(mz) && masstools::plausible(c) && masstools::acceptable_rdb(rdb) &&
                masstools::ion_atoms(rows(), c, ion))
                out.push_back(masstools::IonMatch{row_counts(c), &ion, measured_mz, m, rdb, mz,
                                                  masstools::deviation_mmu(measured_mz, mz),
                                                  masstools::deviation_ppm(measured_mz, mz), -1.0});
            return;
        }
        const std::size_t row = masstools::row_index(masstools::SEARCH_NESTING[level]);
        // Each row runs inclusively from its range's min to its max.
        for (c[row] = base.ranges[row].min; c[row] <= base.ranges[row].max; ++c[row])
            self(self, level + 1);
        c[row] = 0;
    };
    walk(walk, 0);
    return out;
}

// Compares candidate by candidate, in order; m/z is compared by bit pattern, so both paths must
// produce the identical double, and the other values are compared with exact equality.
void expect_same(const std::vector<masstools::IonMatch>& found, const std::vector<masstools::IonMatch>& expected,
                 const std::string& what)
{
    // ASSERT stops the check before the loop can index past the shorter list.
    ASSERT_EQ(found.size(), expected.size()) << what;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].counts, expected[i].counts) << what << " #" << i;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(found[i].mz), std::bit_cast<std::uint64_t>(expected[i].mz)) << what;
        EXPECT_EQ(found[i].neutral_mass, expected[i].neutral_mass) << what;
        EXPECT_EQ(found[i].rdb, expected[i].rdb) << what;
        EXPECT_EQ(found[i].error_ppm, expected[i].error_ppm) << what;
    }
}

// Masses made from compositions inside the ranges, put exactly on the window's edges and
// just outside them: the widened neutral window and the exact filter must agree with the
// literal walk candidate for candidate, in order.
TEST(IonSearch, AgreesWithTheLiteralWalk)
{
    // Ranges small enough for the literal walk to visit every composition in reasonable time.
    masstools::SearchRequest base;
    ASSERT_TRUE(set_ranges_from_text("C:0-12 H:0-26 N:0-3 O:0-5 S:0-1 L:0-1", base));
    const char* ions[] = {"[M+H]+",     "[M-H]-",  "[M+Na]+", "[M+Cl]-",  "[M+2H]2+", "[M-2H]2-",
                          "[M+H-H2O]+", "[2M+H]+", "[M]+",    "[M+HCOO]-", "[M+NH4]+", "[M+K]+"};
    // A fixed seed draws the same compositions on every run.
    std::mt19937 random(20240611);
    int listed = 0;
    for (const char* name : ions) {
        const masstools::IonType ion = ion_of(name);
        for (int trial = 0; trial < 4; ++trial) {
            // Only C, H, N and O are drawn, each uniformly from 0 to its range max; the other rows
            // stay 0, so the composition lies inside the ranges and its m/z is a real candidate.
            masstools::Composition c{};
            for (const masstools::CompRow row :
                 {masstools::CompRow::C, masstools::CompRow::H, masstools::CompRow::N, masstools::CompRow::O}) {
                const std::size_t i = masstools::row_index(row);
                c[i] = static_cast<int>(random() % static_cast<unsigned>(base.ranges[i].max + 1));
            }
            const double exact = masstools::ion_mz(ion, masstools::formula_mass(c, 0.0));
            // Even trials use 5 ppm and odd trials 2 mmu, so both window kinds meet the edge
            // cases.
            const Tolerance tolerance = trial % 2 == 0 ? PPM5 : Tolerance{2.0, ToleranceUnit::mmu};
            const MassWindow w = masstools::mass_window(exact, tolerance).window;
            // Measured masses that put exact in the middle, on or next to either edge, and
            // one step outside the lower one.
            const double half = w.upper - exact;
            // Measured at exact puts exact in the middle; at exact + half, exact lands on or
            // beside the lower edge; at exact − half, on or beside the upper edge; one double
            // above exact + half puts exact just outside the lower edge, since a ppm window's
            // width also moves with the measured value.
            for (const double measured : {exact, exact + half, exact - half, std::nextafter(exact + half, 1e9)}) {
                const auto expected = literal_ion_walk(base, ion, measured, tolerance);
                masstools::SearchSummary summary;
                const auto found = ion_matches(base, ion, measured, tolerance, &summary);
                expect_same(found, expected, std::string(name) + " " + formula_of(c));
                // The summary's found count must equal the number of matches the collector
                // received.
                EXPECT_EQ(summary.found, found.size());
                listed += static_cast<int>(found.size());
            }
        }
    }
    // Guards against the comparison passing with empty lists on both sides.
    EXPECT_GT(listed, 80);  // the check compared real candidates
}

// The finder's classic search with charge 0, +1 or -1 is the search as [M], [M]+ or [M]-:
// the same compositions, in the same order, at the same masses to the bit.
TEST(IonSearch, MoleculeIonIsTheClassicSearch)
{
    // A default-constructed request keeps its default ranges, as the classic search sees them.
    masstools::SearchRequest base;
    std::mt19937 random(7);
    std::size_t listed = 0;
    for (int charge = -1; charge <= 1; ++charge) {
        // molecule_ion gives the plain [M], [M]+ or [M]- ion for charge 0, +1 or −1.
        const masstools::IonType ion = masstools::molecule_ion(charge);
        for (int trial = 0; trial < 5; ++trial) {
            // Measured masses from 100.000 to 499.999 in steps of 0.001, with tolerances of 10 to
            // 50 mmu over the five trials.
            base.measured = 100.0 + static_cast<double>(random() % 400000) / 1000.0;
            base.tolerance_mmu = 10.0 * (1 + trial);
            base.charge = charge;
            // Records each classic candidate in IonMatch form, its mass in the mz field and the
            // other fields zero or null, so both lists compare the same way.
            struct Classic final : masstools::SearchSink {
                void candidate(const masstools::SearchRequest&, const masstools::Candidate& c) override
                {
                    seen.push_back(masstools::IonMatch{{c.counts.begin(), c.counts.end()}, nullptr, 0.0, 0.0, c.rdb, c.mass, 0.0, 0.0, -1.0});
                }
                std::vector<masstools::IonMatch> seen;
            } classic;
            // The classic search runs on base with its own charge; the ion search gets the same
            // measured value and the same tolerance, given as mmu.
            masstools::find_compositions(base, classic);
            const auto found =
                ion_matches(base, ion, base.measured, Tolerance{base.tolerance_mmu, ToleranceUnit::mmu});
            ASSERT_EQ(found.size(), classic.seen.size()) << base.measured;
            listed += found.size();
            for (std::size_t i = 0; i < found.size(); ++i) {
                EXPECT_EQ(found[i].counts, classic.seen[i].counts);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(found[i].mz), std::bit_cast<std::uint64_t>(classic.seen[i].mz));
                EXPECT_EQ(found[i].rdb, classic.seen[i].rdb);
            }
        }
    }
    EXPECT_GT(listed, 100u);
}

// The found count is the filter's; evaluated stays the neutral search's.
TEST(IonSearch, SummaryCounts)
{
    // [M+H-H2O]+ of glucose at 10 mmu: the water loss needs oxygen in the composition, which is
    // what the filter tests.
    masstools::SearchRequest base;
    const masstools::IonType ion = ion_of("[M+H-H2O]+");
    const double mz = masstools::ion_mz(ion, masstools::formula_mass(counts_of("C6H12O6"), 0.0));
    const masstools::IonSearchPlan plan = masstools::plan_ion_search(base, ion, mz, {10.0, ToleranceUnit::mmu});
    masstools::CountingSink counting;
    // The planned neutral search is run on its own, with a counting sink, to get the unfiltered
    // counts to compare with.
    const masstools::SearchResult neutral = masstools::find_compositions(plan.search.neutral, counting);
    masstools::IonMatchCollector collector;
    const masstools::IonSearchResult r = masstools::find_ion_compositions(plan.search, collector);
    EXPECT_EQ(r.summary.found, collector.matches.size());
    EXPECT_EQ(r.summary.evaluated, neutral.summary.evaluated);
    // Compositions without O cannot lose water (C12H8N2 here): the filter drops them.
    EXPECT_LT(r.summary.found, neutral.summary.found);
    // Every match that survives has at least one O, and glucose itself must be among them.
    bool glucose = false;
    for (const auto& m : collector.matches) {
        EXPECT_GE(m.counts[masstools::row_index(masstools::CompRow::O)], 1);
        glucose = glucose || m.counts == row_counts(counts_of("C6H12O6"));
    }
    EXPECT_TRUE(glucose);
}

// A search shared by several threads hands on the same candidates in the same order.
TEST(IonSearch, ThreadsListTheSame)
{
    masstools::SearchRequest base;
    // Wide ranges make the search large enough to be split over threads.
    ASSERT_TRUE(set_ranges_from_text("C:0-50 H:0-100 N:0-6 O:0-12 F:0-3 P:0-1 S:0-2 L:0-3", base));
    const masstools::IonType ion = ion_of("[M+Na]+");
    const masstools::IonSearchPlan plan = masstools::plan_ion_search(base, ion, 403.1732, {10.0, ToleranceUnit::ppm});
    ASSERT_EQ(plan.error, WindowError::none);
    masstools::IonMatchCollector one, four;
    // Default options against four threads: the lists must be equal in length, in order,
    // composition and m/z, and the summaries must match.
    const masstools::IonSearchResult r1 = masstools::find_ion_compositions(plan.search, one, {});
    const masstools::IonSearchResult r4 = masstools::find_ion_compositions(plan.search, four, {.threads = 4});
    ASSERT_GT(one.matches.size(), 10u);
    ASSERT_EQ(four.matches.size(), one.matches.size());
    for (std::size_t i = 0; i < one.matches.size(); ++i) {
        EXPECT_EQ(four.matches[i].counts, one.matches[i].counts);
        EXPECT_EQ(four.matches[i].mz, one.matches[i].mz);
    }
    EXPECT_EQ(r4.summary.found, r1.summary.found);
    EXPECT_EQ(r4.summary.evaluated, r1.summary.evaluated);
}

TEST(IonSearch, OrderMatches)
{
    // Builds a match with only m/z, error and score set; m/z doubles as a label for the match.
    auto match = [](double mz, double error_ppm, double score) {
        masstools::IonMatch m;
        m.mz = mz;
        m.error_ppm = error_ppm;
        m.score = score;
        return m;
    };
    // The walk order by label is 3, 1, 2, 4.
    const std::vector<masstools::IonMatch> walk = {match(3, 2.0, 0.5), match(1, -1.0, -1.0), match(2, 3.0, 0.9),
                                                   match(4, -2.0, 0.5)};
    auto order = [&](masstools::CandidateOrder o) {
        std::vector<masstools::IonMatch> m = walk;
        masstools::order_matches(m, o);
        std::vector<double> mz;
        for (const auto& x : m)
            mz.push_back(x.mz);
        return mz;
    };
    // search keeps the given order; score sorts descending with the −1 score last and 3 before 4
    // at 0.5; error sorts by |error_ppm| ascending, so 1 (1.0), then 3 and 4 (2.0) in walk order,
    // then 2 (3.0); mass sorts by m/z.
    EXPECT_EQ(order(masstools::CandidateOrder::search), (std::vector<double>{3, 1, 2, 4}));
    EXPECT_EQ(order(masstools::CandidateOrder::score), (std::vector<double>{2, 3, 4, 1}));  // unscored last
    EXPECT_EQ(order(masstools::CandidateOrder::error), (std::vector<double>{1, 3, 4, 2}));  // ties keep walk order
    EXPECT_EQ(order(masstools::CandidateOrder::mass), (std::vector<double>{1, 2, 3, 4}));
}

}  // namespace
