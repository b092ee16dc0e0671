// Odd but valid spectra a ranking meets: what each candidate is said to explain must still
// be a fragment of its ion.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "masstools/element_tables.h"
#include "masstools/spectrum_rank.h"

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

}  // namespace
