// Odd but valid spectra a ranking meets: what each candidate is said to explain must still
// be a fragment of its ion.
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "masstools/element_tables.h"
#include "masstools/spectrum_rank.h"
#include "spectra/fragment_match.h"

namespace {

using namespace masstools;

RankSettings caffeine_settings()
{
    RankSettings settings;
    settings.elements = parse_element_list("C H N O").elements;
    settings.annotate = true;
    return settings;
}

// Peaks no formula explains: a peak near m/z 0 lies within the tolerance of the empty
// formula's "ion", the electron alone.
TEST(SpectrumOddInput, APeakNearZeroIsNoFragment)
{
    struct Case {
        const char* name;
        double precursor_mz;
        const char* ion_type;
        double low_mz;
    } cases[] = {
        {"cation", 195.0877, "[M+H]+", 0.0005},
        {"anion at the electron's mass", 193.0731, "[M-H]-", 0.00054858},
        {"zero", 195.0877, "[M+H]+", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spectrum s;
        s.precursor_mz = c.precursor_mz;
        s.ion_type = c.ion_type;
        s.peaks = {{c.low_mz, 100.0}, {138.0662, 999.0}};
        const SpectrumRanking ranking = rank_spectrum(s, caffeine_settings());
        ASSERT_EQ(ranking.error, RankError::none) << ranking.message;
        ASSERT_FALSE(ranking.candidates.empty());
        for (const RankedCandidate& candidate : ranking.candidates) {
            SCOPED_TRACE(candidate.formula);
            EXPECT_LE(candidate.explained_peaks, 1u);
            for (const PeakAnnotation& a : candidate.annotations) {
                EXPECT_FALSE(a.fragment.empty());
                EXPECT_GT(a.mz, 1.0);
            }
        }
    }
}

// Without an ion type the entry's charge names [M+zH]z+ or [M-zH]z-: one that no ion type
// can have is refused, at either end of an int.
TEST(SpectrumOddInput, ChargesBeyondAnIonType)
{
    for (const int charge : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(charge);
        Spectrum s;
        s.precursor_mz = 195.0877;
        s.charge = charge;
        s.peaks = {{138.0662, 999.0}};
        const SpectrumRanking ranking = rank_spectrum(s, caffeine_settings());
        EXPECT_EQ(ranking.error, RankError::unknown_ion);
        EXPECT_TRUE(ranking.candidates.empty());
    }
}

// A peak one 13C spacing above a group at least 1/0.6 times as intense is that group's
// isotope peak, whichever of the groups near that spacing it is.
TEST(SpectrumOddInput, FragmentIsotopePeaksLeftOut)
{
    struct Case {
        const char* name;
        std::vector<MeasuredPeak> peaks;
        std::vector<double> kept;  // the groups' m/z
    } cases[] = {
        {"isotope", {{100.0, 1000}, {101.0034, 500}}, {100.0}},
        {"too strong for one", {{100.0, 1000}, {101.0034, 700}}, {100.0, 101.0034}},
        {"beyond the tolerance", {{100.0, 1000}, {101.0100, 100}}, {100.0, 101.0100}},
        {"an isotope's isotope", {{100.0, 1000}, {101.0034, 500}, {102.0067, 200}}, {100.0}},
        // At 10 ppm the window at 300 is 6 mu wide, and holds two groups 5 mu apart.
        {"the second group in the window",
         {{298.9941, 10}, {298.9991, 1000}, {300.0025, 100}},
         {298.9941, 298.9991}},
        {"the first group in the window",
         {{298.9941, 1000}, {298.9991, 10}, {300.0, 100}},
         {298.9941, 298.9991}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> kept;
        for (const detail::FragmentPeak& g : detail::fragment_peaks(c.peaks, 500.0, 10.0, 2.0)) kept.push_back(g.mz);
        EXPECT_EQ(kept, c.kept);
    }
}

// A raw spectrum of hundreds of thousands of separate points: looking for each one's
// monoisotopic peak among all lighter ones took minutes.
TEST(SpectrumOddInput, ManyPointsInLittleTime)
{
    std::vector<MeasuredPeak> peaks;
    for (int i = 0; i < 400000; ++i) peaks.push_back({100.0 + 0.002 * i, 1.0 + (i % 997)});
    const auto start = std::chrono::steady_clock::now();
    const std::vector<detail::FragmentPeak> kept = detail::fragment_peaks(peaks, 1000.0, 1.0, 0.1);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(kept.size(), detail::MAX_FRAGMENT_PEAKS);
    EXPECT_LT(took.count(), 10.0);
}

}  // namespace
