// The resolution model, the merging of sticks an instrument cannot separate, the binned
// centroided pattern against the merged fine sticks, and the profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "masstools/formula_parser.h"
#include "masstools/pattern.h"
#include "masstools/resolution.h"

namespace {

using namespace masstools;

// One function-local static ElementTable, built on the first call and then shared by every test in
// this file.
const ElementTable& builtin_table()
{
    static const ElementTable table;
    return table;
}

// A parse error is recorded as a non-fatal failure tagged with the text. The formula is still
// returned, so the calling test keeps running.
Formula parsed(const char* text)
{
    const ParseResult r = parse_formula(text, builtin_table());
    EXPECT_EQ(r.error, ParseError::none) << text;
    return r.formula;
}

// Worked by hand: R scales as 1, sqrt(200 / m) and 200 / m from 60000 at m/z 200.
TEST(ResolutionModel, AnalyserScalings)
{
    // Each row gives the expected R and FWHM = mz / R at one m/z. Orbitrap at 800: R = 60000 *
    // sqrt(200 / 800) = 30000, so FWHM = 800 / 30000. FT-ICR at 800: R = 60000 * 200 / 800 =
    // 15000. FT-ICR set at 100000 at 400, read at 200: R = 200000, so FWHM = 0.001. A fixed FWHM
    // of 0.01 gives R = 200 / 0.01 = 20000.
    const struct {
        ResolutionModel model;
        double mz;
        double r;
        double fwhm;
    } cases[] = {
        {resolving_power(60000, 200, Analyser::tof), 200, 60000, 200.0 / 60000},
        {resolving_power(60000, 200, Analyser::tof), 800, 60000, 800.0 / 60000},
        {resolving_power(60000, 200, Analyser::orbitrap), 200, 60000, 200.0 / 60000},
        {resolving_power(60000, 200, Analyser::orbitrap), 800, 30000, 800.0 / 30000},
        {resolving_power(60000, 200, Analyser::orbitrap), 50, 120000, 50.0 / 120000},
        {resolving_power(60000, 200, Analyser::fticr), 200, 60000, 200.0 / 60000},
        {resolving_power(60000, 200, Analyser::fticr), 800, 15000, 800.0 / 15000},
        {resolving_power(100000, 400, Analyser::fticr), 200, 200000, 0.001},
        {fixed_fwhm(0.01), 200, 20000, 0.01},
        {fixed_fwhm(0.01), 800, 80000, 0.01},
    };
    for (const auto& c : cases) {
        // The relative tolerance of 1e-12 leaves room for rounding only, so any other scaling
        // fails.
        EXPECT_NEAR(resolving_power_at(c.model, c.mz), c.r, c.r * 1e-12) << c.mz;
        EXPECT_NEAR(fwhm_at(c.model, c.mz), c.fwhm, c.fwhm * 1e-12) << c.mz;
    }
}

TEST(CentroidSticks, MergeRuleThresholdAndFractions)
{
    // fraction is the summed probability of the merged sticks; percent is relative to the
    // strongest centroid.
    struct Expected {
        double mz;
        double fraction;
        double percent;
    };
    // Worked with FWHM 0.005. The gap 0.004 merges: 100.0 * 0.6 + 100.004 * 0.4 = 100.0016, given
    // out of order. The gap 0.006 stays apart, with 0.4 / 0.6 = 66.7 %. In the chain each
    // neighbour gap is 0.004, so the 0.008 span still merges to 100.004. The threshold is in
    // percent: 5e-5 is 0.005 % and dropped, 2e-4 is 0.02 % and kept. Two sticks of 0.006 % merge
    // to 0.012 %, so the cut is applied after merging.
    const struct {
        const char* name;
        std::vector<MzStick> sticks;
        double threshold;
        std::vector<Expected> centroids;
    } cases[] = {
        {"closer than the FWHM: the weighted mean", {{100.004, 0.4}, {100.0, 0.6}}, 0.01, {{100.0016, 1.0, 100.0}}},
        {"farther: apart", {{100.0, 0.6}, {100.006, 0.4}}, 0.01, {{100.0, 0.6, 100.0}, {100.006, 0.4, 100.0 * 0.4 / 0.6}}},
        {"a chain merges past one FWHM",
         {{100.0, 0.25}, {100.004, 0.5}, {100.008, 0.25}},
         0.01,
         {{100.004, 1.0, 100.0}}},
        {"below the threshold: left out", {{100.0, 0.9}, {101.0, 0.9 * 5e-5}}, 0.01, {{100.0, 0.9, 100.0}}},
        {"above it: kept", {{100.0, 0.9}, {101.0, 0.9 * 2e-4}}, 0.01, {{100.0, 0.9, 100.0}, {101.0, 0.9 * 2e-4, 0.02}}},
        {"a merged peak reaches the threshold its sticks do not",
         {{100.0, 1.0}, {101.0, 6e-5}, {101.001, 6e-5}},
         0.01,
         {{100.0, 1.0, 100.0}, {101.0005, 1.2e-4, 0.012}}},
    };
    // The same width of 0.005 u at every m/z, so every case above is judged against that one
    // width.
    const ResolutionModel model = fixed_fwhm(0.005);
    for (const auto& c : cases) {
        // Each call gets its own non-const copy, so nothing the call does to its argument reaches
        // the case table.
        std::vector<MzStick> sticks = c.sticks;
        const std::vector<Centroid> centroids = centroid_sticks(sticks, model, c.threshold);
        ASSERT_EQ(centroids.size(), c.centroids.size()) << c.name;
        for (std::size_t i = 0; i < centroids.size(); ++i) {
            EXPECT_NEAR(centroids[i].mz, c.centroids[i].mz, 1e-12) << c.name;
            // The tolerance is absolute. The fractions are plain sums of the input probabilities.
            EXPECT_NEAR(centroids[i].fraction, c.centroids[i].fraction, 1e-15) << c.name;
            EXPECT_NEAR(centroids[i].percent, c.centroids[i].percent, 1e-9) << c.name;
        }
    }
}

// The M+2 of a sulfur compound at m/z ~ 281: 34S lies about 10 mDa below 13C2 and 18O,
// which an orbitrap at 60000 (m/z 200) separates and a resolving power of 5000 does not.
TEST(CentroidPattern, SulfurM2PairResolvedOnlyAtHighResolvingPower)
{
    // Near m/z 283, R at 60000 (orbitrap) ≈ 60000 * sqrt(200 / 283) ≈ 50400, so FWHM ≈ 0.0056 <
    // 0.01 and the pair splits. At 5000 the FWHM is ≈ 0.067 (orbitrap) or 283 / 5000 ≈ 0.057
    // (TOF), so they merge.
    const struct {
        ResolutionModel model;
        std::size_t m2_centroids;
    } cases[] = {
        {resolving_power(60000, 200, Analyser::orbitrap), 2},
        {resolving_power(5000, 200, Analyser::orbitrap), 1},
        {resolving_power(5000, 200, Analyser::tof), 1},
    };
    for (const auto& c : cases) {
        const CentroidPattern pattern = centroid_pattern(parsed("C15H20O3S"), builtin_table(), c.model);
        ASSERT_EQ(pattern.error, FineError::none);
        // Centroids come out in ascending m/z, so the first is the monoisotopic one.
        const double mono = pattern.centroids.front().mz;
        // The default options give the singly charged ion: the neutral monoisotopic mass less one
        // electron.
        EXPECT_NEAR(mono, 280.11332 - 0.000549, 1e-4);
        std::vector<Centroid> m2;
        // A window of ±0.1 u around mono + 2 holds both M+2 components, which sit about ±0.01
        // apart, and excludes M+1 and M+3.
        for (const Centroid& centroid : pattern.centroids)
            if (std::fabs(centroid.mz - mono - 2.0) < 0.1)
                m2.push_back(centroid);
        ASSERT_EQ(m2.size(), c.m2_centroids);
        if (m2.size() == 2) {
            // 34S is the lighter of the pair, so it comes first in ascending order.
            EXPECT_NEAR(m2[0].mz - mono, 1.99580, 2e-5);  // 34S alone
            EXPECT_GT(m2[1].mz - m2[0].mz, 0.009);
            EXPECT_LT(m2[1].mz - m2[0].mz, 0.012);
            EXPECT_GT(m2[0].percent, 3.0);  // 34S: 4.5 % of 32S
        }
    }
}

// The bins are a shortcut: the centroids must be those of every fine stick merged.
TEST(CentroidPattern, BinsGiveTheCentroidsOfTheFineSticks)
{
    const struct {
        const char* formula;
        ResolutionModel model;
        int charge;
    } cases[] = {
        {"C15H20O3S", resolving_power(60000, 200, Analyser::orbitrap), 1},
        {"C15H20O3S", resolving_power(5000), 1},
        {"C6H5Br", resolving_power(1e6, 200, Analyser::fticr), -1},
        {"C30H50O5", resolving_power(140000, 200, Analyser::orbitrap), 1},
        {"C254H377N65O75S6", resolving_power(100000), 5},
        {"FeC5O5", fixed_fwhm(0.002), 0},
        {"SnCl2", fixed_fwhm(0.3), 2},
        {"C12H22O11[13C]", resolving_power(30000, 400, Analyser::fticr), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula);
        // The same charge is passed to stick_mz below, so both paths produce m/z for the same ion.
        CentroidOptions options;
        options.charge = c.charge;
        const CentroidPattern pattern = centroid_pattern(parsed(c.formula), builtin_table(), c.model, options);
        ASSERT_EQ(pattern.error, FineError::none);
        // Coverage is summed probability. It may fall short of 1 by what is left out, and may
        // exceed 1 only by rounding.
        EXPECT_GT(pattern.coverage, 1.0 - 1e-5);
        EXPECT_LT(pattern.coverage, 1.0 + 1e-9);

        FineOptions fine_options;
        // A relative threshold of 1e-10 keeps nearly every isotopologue, so the reference merges
        // almost everything. The binned path must reproduce it.
        fine_options.threshold = 1e-10;
        const FineStructure fine = fine_structure(parsed(c.formula), builtin_table(), fine_options);
        ASSERT_EQ(fine.error, FineError::none);
        std::vector<MzStick> sticks;
        for (const FineStick& s : fine.sticks)
            sticks.push_back(MzStick{stick_mz(s.mass, c.charge), s.probability});
        // The default percent threshold here, as in centroid_pattern with default options.
        const std::vector<Centroid> expected = centroid_sticks(sticks, c.model);
        ASSERT_EQ(pattern.centroids.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // What the bins leave out moves only the weakest centroids, by far less than 0.1 ppm.
            EXPECT_NEAR(pattern.centroids[i].mz, expected[i].mz, 5e-8 * expected[i].mz) << i;
            EXPECT_NEAR(pattern.centroids[i].percent, expected[i].percent, 1e-4) << i;
        }
    }
}

// At a width of 0.3 u every nominal mass is one centroid, which the nominal fold computes
// another way; tin and mercury have too many isotope choices to list and are squared in bins.
TEST(CentroidPattern, OneCentroidPerNominalMassIsTheNominalPattern)
{
    // Each formula is compared at FWHM 0.3 u with charge 0, so centroid m/z equals mass.
    for (const char* text : {"Sn30Cl60", "Hg20Br10", "C254H377N65O75S6", "SnCl2", "C6H5Br"}) {
        SCOPED_TRACE(text);
        const Formula formula = parsed(text);
        CentroidOptions options;
        options.charge = 0;
        const CentroidPattern pattern = centroid_pattern(formula, builtin_table(), fixed_fwhm(0.3), options);
        ASSERT_EQ(pattern.error, FineError::none);
        const PatternResult nominal = compute_pattern(formula, builtin_table());
        // Masses apart: the sum of the mass defects of thousands of atoms is several u.
        std::vector<std::string> expected, got;
        for (const Peak& peak : nominal.pattern.peaks) {
            char line[64];
            // Only nominal peaks at or above the default centroid threshold are expected, matching
            // the cut the default options put on centroids.
            if (peak.intensity * 100.0f >= CENTROID_DEFAULT_THRESHOLD) {
                std::snprintf(line, sizeof line, "%.2f", static_cast<double>(peak.intensity * 100.0f));
                expected.push_back(line);
            }
        }
        for (std::size_t i = 0; i < pattern.centroids.size(); ++i) {
            char line[64];
            // percent is narrowed to float before printing, so both sides round like the
            // single-precision nominal intensities.
            std::snprintf(line, sizeof line, "%.2f", static_cast<double>(static_cast<float>(pattern.centroids[i].percent)));
            got.push_back(line);
            if (i > 0) {  // whole u apart (tin has no peak at M+1 of SnCl2)
                const double step = pattern.centroids[i].mz - pattern.centroids[i - 1].mz;
                // Consecutive centroids must lie a whole number of u apart. Taking the max with 1
                // makes a step that rounds to 0 still count as a failure.
                EXPECT_NEAR(step, std::max(1.0, std::round(step)), 0.01) << i;
            }
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(CentroidPattern, LargeMoleculeAndItsLimits)
{
    const Formula big = parsed("C2540H3770N650O750S60");
    const CentroidPattern pattern = centroid_pattern(big, builtin_table(), resolving_power(100000));
    ASSERT_EQ(pattern.error, FineError::none);
    // With the default threshold dropping the weakest centroids, the kept fractions must still sum
    // above 0.9999.
    EXPECT_GT(pattern.coverage, 1.0 - 1e-6);
    EXPECT_LT(pattern.coverage, 1.0 + 1e-9);
    double fractions = 0.0;
    for (const Centroid& c : pattern.centroids)
        fractions += c.fraction;
    EXPECT_GT(fractions, 0.9999);

    CentroidOptions small;
    // 50 bins are too few for this formula, giving too_many_sticks. A negative percent threshold
    // gives bad_option, and a formula with no atoms gives empty_formula.
    small.max_bins = 50;
    EXPECT_EQ(centroid_pattern(big, builtin_table(), resolving_power(100000), small).error, FineError::too_many_sticks);
    CentroidOptions bad;
    bad.threshold_percent = -1.0;
    EXPECT_EQ(centroid_pattern(big, builtin_table(), resolving_power(100000), bad).error, FineError::bad_option);
    EXPECT_EQ(centroid_pattern(parsed("C0"), builtin_table(), resolving_power(100000)).error, FineError::empty_formula);
}

TEST(Profile, SamplesEachClusterAtItsWidth)
{
    const ResolutionModel model = fixed_fwhm(0.01);
    const std::vector<MzStick> sticks = {{200.0, 1.0}, {205.0, 0.5}};
    const std::vector<ProfilePoint> points = profile(sticks, model);
    // 4 FWHM per cluster at 16 points per FWHM, nothing between the clusters.
    ASSERT_GE(points.size(), 2u * 64);
    ASSERT_LE(points.size(), 2u * 66);
    double top = 0.0, second = 0.0, top_mz = 0.0;
    int half_heights = 0;
    for (const ProfilePoint& p : points) {
        // The window of ±0.03 around each stick shows that no points are produced in the gap
        // between clusters.
        EXPECT_TRUE((p.mz > 199.97 && p.mz < 200.03) || (p.mz > 204.97 && p.mz < 205.03)) << p.mz;
        if (p.mz < 202.0 && p.percent > top) {
            top = p.percent;
            top_mz = p.mz;
        }
        if (p.mz > 202.0)
            second = std::max(second, p.percent);
        // 0.005 is exactly 8 sample steps from the stick, so the grid lands on the half-height
        // points.
        if (std::fabs(p.mz - 200.005) < 1e-9 || std::fabs(p.mz - 199.995) < 1e-9) {
            EXPECT_NEAR(p.percent, 50.0, 1e-6);  // half height at half the FWHM
            ++half_heights;
        }
    }
    EXPECT_EQ(half_heights, 2);
    EXPECT_NEAR(top, 100.0, 1e-9);
    EXPECT_NEAR(top_mz, 200.0, 1e-9);
    // The second stick has half the probability and the same width, so its apex is near 50 %.
    EXPECT_NEAR(second, 50.0, 0.2);

    // Two sticks closer than the FWHM: one broad peak between them.
    const std::vector<MzStick> pair = {{300.0, 1.0}, {300.004, 1.0}};
    double peak_mz = 0.0, peak = 0.0;
    for (const ProfilePoint& p : profile(pair, model))
        if (p.percent > peak) {
            peak = p.percent;
            peak_mz = p.mz;
        }
    // The single maximum lies at the midpoint of equal sticks, to within one sample step (0.01 /
    // 16).
    EXPECT_NEAR(peak_mz, 300.002, 0.01 / 16);
}

}  // namespace
