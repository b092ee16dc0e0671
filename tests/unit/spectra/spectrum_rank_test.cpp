// Ranking real MassBank records (data/massbank/, attribution kept in each) by their MS/MS
// evidence: the true formula first where it should be, annotations that add up, the
// refusals, the top cut, the grouping of raw peaks, and a floor on the share ranked first
// over all the records.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"
#include "masstools/resolution.h"
#include "masstools/spectra.h"
#include "masstools/spectrum_rank.h"
#include "spectra/precursor_isotopes.h"
#include "spectra/spectrum_score.h"

namespace {

using namespace masstools;

const std::filesystem::path RECORDS = SPECTRA_TEST_DATA "/massbank";

struct Collected : SpectrumSink {
    std::vector<Spectrum> spectra;
    void spectrum(const Spectrum& s) override { spectra.push_back(s); }
    void problem(const SpectrumProblem& p) override { ADD_FAILURE() << p.source << ": " << p.message; }
};

// The value after "tag" on the record's line that starts with it: the readers never read
// the compound's formula, so the test reads it from the text.
std::string value_of(const std::filesystem::path& path, const std::string& tag)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(tag, 0) == 0) return line.substr(tag.size());
    return {};
}

struct Record {
    Spectrum spectrum;
    std::string formula;
    RankSettings settings;
};

// A record with the settings a user would take for its instrument: 5 ppm on the Orbitrap,
// 10 ppm on the QTOF, whose fragments also scatter twice as wide.
Record record(const std::filesystem::path& path)
{
    Collected collected;
    read_spectrum_files(std::span(&path, 1), collected);
    Record r;
    if (collected.spectra.size() != 1) {
        ADD_FAILURE() << path << " holds " << collected.spectra.size() << " spectra";
        return r;
    }
    r.spectrum = collected.spectra[0];
    r.formula = value_of(path, "CH$FORMULA: ");
    const bool qtof = value_of(path, "AC$INSTRUMENT_TYPE: ").find("QTOF") != std::string::npos;
    r.settings.elements = parse_element_list("C H N O P S F Cl Br I Si").elements;
    r.settings.precursor = {qtof ? 10.0 : 5.0, ToleranceUnit::ppm};
    r.settings.fragment_ppm = qtof ? 20.0 : 10.0;
    return r;
}

Record named(const std::string& accession) { return record(RECORDS / (accession + ".txt")); }

std::size_t rank_of(const SpectrumRanking& ranking, const std::string& formula)
{
    for (const RankedCandidate& c : ranking.candidates)
        if (c.formula == formula) return c.rank;
    return 0;
}

// Records whose formula mass alone does not put first among dozens to hundreds of
// candidates, and their fragments do: iodine, chlorine and sulfur, both polarities.
TEST(SpectrumRank, TrueFormulaFirst)
{
    const char* accessions[] = {
        "MSBNK-CASMI_2016-SM821102",  // C8H12INO2, [M+H]+
        "MSBNK-CASMI_2016-SM832751",  // C16H16O9, [M-H]-
        "MSBNK-CASMI_2016-SM843603",  // C18H12Cl2N2O, [M+H]+
        "MSBNK-CASMI_2016-SM846552",  // C12H18N4O6S, [M-H]-
        "MSBNK-CASMI_2016-SM850151",  // C12H11ClN2O5S, [M-H]-
        "MSBNK-CASMI_2016-SM854202",  // C12H14N4O4S, [M+H]+
    };
    for (const char* accession : accessions) {
        SCOPED_TRACE(accession);
        const Record r = named(accession);
        const SpectrumRanking ranking = rank_spectrum(r.spectrum, r.settings);
        ASSERT_EQ(ranking.error, RankError::none);
        ASSERT_FALSE(ranking.candidates.empty());
        EXPECT_EQ(ranking.candidates[0].formula, r.formula);
        EXPECT_GT(ranking.found, 20u);
    }
}

// counts of a formula over the ion elements, or a failure.
ElementCounts atoms_of(const std::string& formula)
{
    const AtomsResult atoms = parse_atoms(formula);
    EXPECT_EQ(atoms.error.error, IonError::none) << formula;
    return atoms.counts;
}

// Every annotation of every listed candidate: fragment and loss add up to the candidate's
// ion, the error is measured - calculated within the fragment tolerance, and the peak is
// the spectrum's.
TEST(SpectrumRank, AnnotationsAddUpToTheIon)
{
    for (const char* accession : {"MSBNK-CASMI_2016-SM800802", "MSBNK-CASMI_2016-SM832751", "MSBNK-CASMI_2016-SM848803"}) {
        SCOPED_TRACE(accession);
        Record r = named(accession);
        r.settings.annotate = true;
        const SpectrumRanking ranking = rank_spectrum(r.spectrum, r.settings);
        ASSERT_FALSE(ranking.candidates.empty());
        for (const RankedCandidate& c : ranking.candidates) {
            const IonTypeResult ion = parse_ion_type(c.ion);
            ASSERT_EQ(ion.error.error, IonError::none);
            ElementCounts expected = atoms_of(c.formula);
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] += ion.ion.added[i] - ion.ion.removed[i];
            EXPECT_EQ(c.annotations.size(), c.explained_peaks);
            EXPECT_LE(c.explained_peaks, c.peaks);
            for (const PeakAnnotation& a : c.annotations) {
                SCOPED_TRACE(c.formula + " " + a.fragment + " + " + a.loss);
                ElementCounts sum = atoms_of(a.fragment);
                const ElementCounts loss = atoms_of(a.loss);
                for (std::size_t i = 0; i < sum.size(); ++i) {
                    EXPECT_GE(loss[i], 0);
                    sum[i] += loss[i];
                }
                EXPECT_EQ(sum, expected);
                ASSERT_LT(a.peak, r.spectrum.peaks.size());
                EXPECT_EQ(a.mz, r.spectrum.peaks[a.peak].mz);
                EXPECT_LE(std::abs(a.error_mmu),
                          std::max(r.settings.fragment_ppm * a.mz * 1e-3, r.settings.fragment_floor_mmu));
                EXPECT_NEAR(a.error_ppm, a.error_mmu / a.mz * 1e3, 0.01);
            }
        }
    }
}

TEST(SpectrumRank, Refusals)
{
    const Record base = named("MSBNK-CASMI_2016-SM800802");
    struct Case {
        const char* name;
        double precursor_mz;
        std::vector<MeasuredPeak> peaks;
        std::string ion_type;
        std::vector<IonType> ions;
        RankError error;
    } cases[] = {
        {"no precursor", 0.0, base.spectrum.peaks, "[M+H]+", {}, RankError::no_precursor},
        {"NaN precursor", std::numeric_limits<double>::quiet_NaN(), base.spectrum.peaks, "[M+H]+", {},
         RankError::no_precursor},
        {"no peaks", 194.0964, {}, "[M+H]+", {}, RankError::no_peaks},
        {"peaks only above the precursor", 194.0964, {{300.0, 10.0}, {400.0, 5.0}}, "[M+H]+", {}, RankError::no_peaks},
        {"unknown ion", 194.0964, base.spectrum.peaks, "[M+Xq]+", {}, RankError::unknown_ion},
        {"unknown ion, one given", 194.0964, base.spectrum.peaks, "[M+Xq]+", {parse_ion_type("[M+H]+").ion},
         RankError::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spectrum s = base.spectrum;
        s.precursor_mz = c.precursor_mz;
        s.peaks = c.peaks;
        s.ion_type = c.ion_type;
        RankSettings settings = base.settings;
        settings.ions = c.ions;
        const SpectrumRanking ranking = rank_spectrum(s, settings);
        EXPECT_EQ(ranking.error, c.error);
        EXPECT_EQ(ranking.message.empty(), c.error == RankError::none);
        if (c.error != RankError::none) {
            EXPECT_TRUE(ranking.candidates.empty());
        } else {
            EXPECT_EQ(ranking.candidates.at(0).formula, base.formula);
        }
    }
}

// The top cut keeps the first of the whole list, ranked 1 to top, and found counts all.
TEST(SpectrumRank, TopCutAndFound)
{
    Record r = named("MSBNK-CASMI_2016-SM832751");
    r.settings.top = 0;
    const SpectrumRanking all = rank_spectrum(r.spectrum, r.settings);
    ASSERT_GT(all.found, 5u);
    EXPECT_EQ(all.candidates.size(), all.found);
    EXPECT_TRUE(all.limit.empty());
    for (std::size_t top : {std::size_t{1}, std::size_t{3}, all.found, all.found + 4}) {
        SCOPED_TRACE(top);
        r.settings.top = top;
        const SpectrumRanking cut = rank_spectrum(r.spectrum, r.settings);
        EXPECT_EQ(cut.found, all.found);
        ASSERT_EQ(cut.candidates.size(), std::min(top, all.found));
        for (std::size_t i = 0; i < cut.candidates.size(); ++i) {
            EXPECT_EQ(cut.candidates[i].rank, i + 1);
            EXPECT_EQ(cut.candidates[i].formula, all.candidates[i].formula);
            if (i > 0) {
                EXPECT_GE(cut.candidates[i - 1].score, cut.candidates[i].score);
            }
        }
    }
}

// With --ion listing both polarities, each candidate's fragments are ions of its own charge
// sign: every candidate scores and annotates as in the run of its own ion alone.
TEST(SpectrumRank, MixedPolaritiesScoreEachCandidateWithItsOwnSign)
{
    Record r = named("MSBNK-CASMI_2016-SM832751");
    r.spectrum.ion_type.clear();
    r.settings.top = 0;
    r.settings.annotate = true;
    const IonType negative = parse_ion_type("[M-H]-").ion, positive = parse_ion_type("[M+H]+").ion;
    // Wide enough that both polarities list candidates, all of them scored.
    r.settings.elements = parse_element_list("C H N O S").elements;
    r.settings.precursor = {20.0, ToleranceUnit::mmu};
    r.settings.ions = {negative, positive};
    const SpectrumRanking mixed = rank_spectrum(r.spectrum, r.settings);
    ASSERT_EQ(mixed.error, RankError::none);
    std::size_t signs[2] = {0, 0};
    for (const IonType& ion : {negative, positive}) {
        r.settings.ions = {ion};
        const SpectrumRanking alone = rank_spectrum(r.spectrum, r.settings);
        for (const RankedCandidate& c : mixed.candidates) {
            if (c.ion != ion.name) continue;
            SCOPED_TRACE(c.ion + " " + c.formula);
            ++signs[ion.charge < 0 ? 0 : 1];
            const auto same = std::find_if(alone.candidates.begin(), alone.candidates.end(),
                                           [&](const RankedCandidate& a) { return a.formula == c.formula; });
            ASSERT_NE(same, alone.candidates.end());
            EXPECT_EQ(c.score, same->score);
            ASSERT_EQ(c.annotations.size(), same->annotations.size());
            for (std::size_t k = 0; k < c.annotations.size(); ++k) {
                EXPECT_EQ(c.annotations[k].fragment, same->annotations[k].fragment);
                EXPECT_EQ(c.annotations[k].error_mmu, same->annotations[k].error_mmu);
            }
        }
    }
    EXPECT_GT(signs[0], 0u);
    EXPECT_GT(signs[1], 0u);
    EXPECT_EQ(mixed.candidates[0].formula, r.formula);
}

// Raw points of one profile peak become one peak at the intensity-weighted mean m/z of its
// points from half its height up (the highest point is 3 mu off the fragment's mass, beyond
// 10 ppm; a low tail of noise beside the peak would pull the mean of all its points 2.8 mu
// aside); a lone centroid keeps its m/z to the bit; peaks apart by more than the tolerance
// stay apart. A group's intensity is its points' sum relative to the spectrum's most intense
// point, so that points near the largest double do not overflow it.
TEST(SpectrumRank, FragmentPeaksGroupRawPoints)
{
    struct Case {
        const char* name;
        std::vector<MeasuredPeak> peaks;
        std::vector<double> mz, intensity;  // the groups; intensity relative to the top point
        std::vector<std::size_t> index;     // each group's most intense point
    } cases[] = {
        {"profile peak", {{241.0089, 235}, {241.0111, 173}, {241.0133, 214}, {241.0155, 184}},
         {(241.0089 * 235 + 241.0111 * 173 + 241.0133 * 214 + 241.0155 * 184) / 806}, {806.0 / 235}, {0}},
        {"profile peak with a low tail",
         {{399.9940, 20}, {399.9970, 25}, {400.0000, 30}, {400.0030, 35}, {400.0060, 90}, {400.0090, 100},
          {400.0120, 85}},
         {(400.0060 * 90 + 400.0090 * 100 + 400.0120 * 85) / 275},
         {3.85},
         {5}},
        {"lone centroids", {{138.0662, 999}, {110.0713, 120}}, {110.0713, 138.0662}, {120.0 / 999, 1}, {1, 0}},
        {"neighbours beyond the tolerance", {{300.0, 10}, {300.0031, 30}}, {300.0, 300.0031}, {10.0 / 30, 1}, {0, 1}},
        {"points near the largest double",
         {{138.0662, 1.5e308}, {138.0663, 1.5e308}},
         {(138.0662 + 138.0663) / 2},
         {2},
         {0}},
        {"points too weak to be a share of the top",
         {{138.0662, 1e300}, {110.0713, 1e-300}, {110.0714, 2e-300}},
         {(110.0713 + 110.0714 * 2) / 3, 138.0662},
         {0, 1},
         {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<detail::FragmentPeak> groups = detail::fragment_peaks(c.peaks, 500.0, 10.0, 2.0);
        ASSERT_EQ(groups.size(), c.mz.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            EXPECT_DOUBLE_EQ(groups[g].mz, c.mz[g]);
            EXPECT_DOUBLE_EQ(groups[g].intensity, c.intensity[g]);
            EXPECT_EQ(groups[g].index, c.index[g]);
            EXPECT_EQ(groups[g].tolerance, detail::fragment_tolerance(groups[g].mz, 10.0, 2.0));
        }
    }
    EXPECT_EQ(detail::fragment_peaks(std::vector<MeasuredPeak>{{138.0662, 999}}, 500.0, 10.0, 2.0).at(0).mz, 138.0662);
}

// The m/z of a singly charged cation of these counts over alphabet.
double cation_mz(const Alphabet& alphabet, const std::vector<int>& counts)
{
    double mass = -ELECTRON_MASS;
    for (std::size_t e = 0; e < counts.size(); ++e) mass += counts[e] * alphabet[e].element.mass;
    return mass;
}

// Candidate cations over the elements of these atomic numbers, each at no mass error, the
// candidate's neutral counted as its ion: the small fixtures of the score's tests.
detail::CandidateIons singly_charged(const std::vector<int>& elements, const std::vector<std::vector<int>>& ions)
{
    detail::CandidateIons candidates;
    for (int z : elements) candidates.alphabet.push_back({*make_formula_element(z), {0, 0}});
    for (const std::vector<int>& ion : ions) {
        candidates.counts.insert(candidates.counts.end(), ion.begin(), ion.end());
        candidates.neutral.insert(candidates.neutral.end(), ion.begin(), ion.end());
        candidates.mz.push_back(cation_mz(candidates.alphabet, ion));
        candidates.error.push_back(0.0);
        for (std::size_t e = 0; e < ion.size(); ++e)
            candidates.alphabet[e].range.max = std::max(candidates.alphabet[e].range.max, ion[e]);
    }
    return candidates;
}

// A peak that every candidate explains tells them apart no better than none: it adds to
// no candidate's specificity, while one that a single candidate explains adds to its alone.
TEST(SpectrumRank, SpecificityOfAPeakFallsWithItsHolders)
{
    const detail::CandidateIons ions = singly_charged({6, 1, 8}, {{2, 7, 2}, {3, 9, 1}, {3, 5, 1}});
    auto mz = [&](const std::vector<int>& counts) { return cation_mz(ions.alphabet, counts); };
    const detail::FragmentPeak everyone{0, mz({1, 3, 0}), 100.0, 0.002};  // CH3+
    const detail::FragmentPeak first{1, mz({1, 3, 2}), 100.0, 0.002};     // CH3O2+, the first's only
    struct Case {
        const char* name;
        std::vector<detail::FragmentPeak> peaks;
        bool specific[3];  // whether each candidate's specificity is above 0
    } cases[] = {
        {"explained by all", {everyone}, {false, false, false}},
        {"and one by the first alone", {everyone, first}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detail::FragmentFormulas formulas;
        std::size_t unsearched = 0;
        const std::vector<detail::CandidateScore> scores =
            detail::score_candidates(ions, 1, c.peaks, detail::common_losses(ions.alphabet), detail::ScoreWeights{},
                                     formulas, unsearched);
        ASSERT_EQ(scores.size(), 3u);
        EXPECT_EQ(unsearched, 0u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(scores[i].parts.msms, 0.0);  // every candidate explains CH3+
            EXPECT_EQ(scores[i].parts.specificity > 0.0, c.specific[i]);
        }
    }
}

// An element beyond C, H, N and O costs a candidate unless a peak demands it: one that only
// sub-formulas holding the element explain. A fragment that some sub-formula without it
// explains as well shows nothing. The same with S past 64 other such entries, which no
// candidate holds: the demands are kept for any number of them.
TEST(SpectrumRank, UncommonElementsCostUntilAPeakDemandsThem)
{
    for (const int others : {0, 64}) {
        SCOPED_TRACE(others);
        std::vector<int> elements{6, 1, 8};
        for (int z = 20; z < 20 + others; ++z) elements.push_back(z);
        elements.push_back(16);
        auto formula = [&](int c, int h, int o, int sulfur) {
            std::vector<int> counts(elements.size(), 0);
            counts[0] = c, counts[1] = h, counts[2] = o, counts.back() = sulfur;
            return counts;
        };
        const detail::CandidateIons ions = singly_charged(elements, {formula(2, 7, 2, 1), formula(3, 9, 1, 0)});
        auto mz = [&](int c, int h, int o, int sulfur) { return cation_mz(ions.alphabet, formula(c, h, o, sulfur)); };
        const detail::FragmentPeak methyl{0, mz(1, 3, 0, 0), 100.0, 0.002};  // both explain it
        const detail::FragmentPeak sulfur{1, mz(1, 3, 0, 1), 100.0, 0.002};  // CH3S+ alone
        const double between = 0.5 * (mz(1, 3, 0, 1) + mz(1, 3, 2, 0));      // CH3S+ or CH3O2+
        const detail::FragmentPeak either{1, between, 100.0, 0.02};
        struct Case {
            const char* name;
            std::vector<detail::FragmentPeak> peaks;
            double unshown[2];
        } cases[] = {
            {"no fragment holds S", {methyl}, {1.0, 0.0}},
            {"a peak only CH3S+ explains", {methyl, sulfur}, {0.0, 0.0}},
            {"a peak CH3O2+ explains as well", {methyl, either}, {1.0, 0.0}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            detail::FragmentFormulas formulas;
            std::size_t unsearched = 0;
            const detail::ScoreWeights weights;
            const std::vector<detail::CandidateScore> scores = detail::score_candidates(
                ions, 1, c.peaks, detail::common_losses(ions.alphabet), weights, formulas, unsearched);
            ASSERT_EQ(scores.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(scores[i].parts.unshown_elements, c.unshown[i]) << "candidate " << i;
                const double evidence = weights.evidence * scores[i].parts.specificity +
                                        weights.relations * scores[i].parts.relations;
                EXPECT_DOUBLE_EQ(scores[i].score, evidence - weights.element * c.unshown[i]) << "candidate " << i;
            }
        }
    }
}

// A candidate with more hydrogen and halogen atoms than its atoms bond at their lowest
// valences needs a P or S bonded to them as in SF6: the search's valences (P 5, S 6) let
// it through, the prior charges it. An ion's RDB of -0.5 (a quaternary ammonium) is not.
TEST(SpectrumRank, HypervalentCandidatesCostThePrior)
{
    const std::vector<int> elements = {6, 1, 7, 8, 15, 16, 9, 34};  // C H N O P S F Se
    Alphabet alphabet;
    for (int z : elements) alphabet.push_back({*make_formula_element(z), {0, 0}});
    struct Case {
        std::vector<int> counts;  // C H N O P S F Se
        bool hypervalent;
    } cases[] = {
        {{0, 0, 0, 0, 0, 1, 6, 0}, true},    // SF6
        {{0, 0, 0, 0, 1, 0, 5, 0}, true},    // PF5
        {{0, 0, 0, 0, 0, 0, 6, 1}, true},    // SeF6
        {{36, 93, 1, 5, 0, 6, 0, 0}, true},  // C36H93NO5S6, a decoy of a lipid's precursor
        {{0, 3, 0, 4, 1, 0, 0, 0}, false},   // H3PO4
        {{1, 4, 0, 3, 0, 1, 0, 0}, false},   // CH4O3S
        {{2, 6, 0, 0, 0, 1, 0, 0}, false},   // C2H6S
        {{5, 14, 1, 1, 0, 0, 0, 0}, false},  // C5H14NO+, choline
        {{42, 82, 1, 8, 1, 0, 0, 0}, false}, // C42H82NO8P, a phosphatidylcholine
    };
    const detail::ScoreWeights weights;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.counts));
        EXPECT_EQ(detail::hypervalent(alphabet, c.counts), c.hypervalent);
        EXPECT_DOUBLE_EQ(detail::prior_cost(0.0, alphabet, c.counts, weights),
                         weights.element * static_cast<double>(detail::uncommon_elements(alphabet, c.counts)) +
                             (c.hypervalent ? weights.hypervalent : 0.0));
    }
    // S given valence 2 by the user (--valence): SF6 is hypervalent all the same.
    alphabet[5].element.valence = 2;
    EXPECT_TRUE(detail::hypervalent(alphabet, cases[0].counts));
}

// A phosphatidylserine (PS 36:3) whose first decoy, C40H86BrNO4P2, holds more hydrogen than its
// atoms bond with P at valence 3: the fragments tell them apart by little, the prior does
// (fragments at 10 ppm, as bench/spectra_study.py takes them).
TEST(SpectrumRank, HypervalentDecoyBehindALipid)
{
    Record r = named("MSBNK-RIKEN_IMS-LQB00727");
    r.settings.fragment_ppm = 10.0;
    r.settings.top = 0;
    const SpectrumRanking ranking = rank_spectrum(r.spectrum, r.settings);
    ASSERT_EQ(ranking.error, RankError::none);
    ASSERT_FALSE(ranking.candidates.empty());
    EXPECT_EQ(ranking.candidates[0].formula, r.formula);
    const std::size_t decoy = rank_of(ranking, "C40H86BrNO4P2");
    ASSERT_NE(decoy, 0u);
    EXPECT_EQ(ranking.candidates[decoy - 1].parts.hypervalent, 1.0);
    EXPECT_EQ(ranking.candidates[0].parts.hypervalent, 0.0);
}

// The bounds on the work per spectrum are never silent: a cut candidate list and peaks
// whose fragment walk ran out both show in limit, and what they leave is still ranked.
// Each isotope position's peaks summed at their weighted m/z, in units of the strongest: an
// instrument that resolves 34S from 13C2, or reports profile points, gives the same peaks as
// one that does not. A peak farther from the position than its fine structure spreads is
// another ion's.
TEST(PrecursorIsotopes, PositionsSummed)
{
    struct Case {
        const char* name;
        std::vector<MeasuredPeak> ms1;
        double precursor;
        int charge;
        std::vector<MeasuredPeak> expected;
    };
    const double s = 1.0033548;
    const Case cases[] = {
        {"no peak at the precursor", {{99.99, 100}, {101.0, 10}}, 100.0, 1, {}},
        {"the strongest within tolerance is M; one summed per position",
         {{99.9995, 30}, {100.0, 100}, {100.0005, 50}, {101.0034, 12}, {101.9927, 3}, {102.0037, 1}, {102.05, 9}},
         100.0, 1, {{(99.9995 * 30 + 100.0 * 100 + 100.0005 * 50) / 180, 1.8}, {101.0034, 0.12}, {(101.9927 * 3 + 102.0037) / 4, 0.04}}},
        {"a charge of 2 halves the spacing", {{100.0, 100}, {100.0 + s / 2, 20}, {100.0 + s, 3}}, 100.0, -2,
         {{100.0, 1}, {100.0 + s / 2, 0.2}, {100.0 + s, 0.03}}},
        {"intensities near the largest double do not add up to infinity", {{100.0, 1.7e308}, {100.0001, 1.7e308}},
         100.0, 1, {{100.00005, 2}}},
    };
    for (const Case& c : cases) {
        const std::vector<MeasuredPeak> found = detail::precursor_isotopes(c.ms1, c.precursor, 0.001, c.charge);
        ASSERT_EQ(found.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_NEAR(found[i].mz, c.expected[i].mz, 1e-9) << c.name << " peak " << i;
            EXPECT_NEAR(found[i].intensity, c.expected[i].intensity, 1e-12) << c.name << " peak " << i;
        }
    }
}

// Where the input pairs an MS1 scan, the precursor's isotope peaks decide what the fragments
// cannot: C13H8Br2Cl2O2 is second to the BrCl3 decoy C8H4BrCl3N2O7 on its three fragment
// peaks alone; its [M-H]- ion's centroids at R 60,000 (orbitrap), as a survey scan reports
// them, put it first and the decoy's precursor agreement well below its own.
TEST(SpectrumRank, Ms1IsotopesDecideWhatFragmentsTie)
{
    Record r = named("MSBNK-CASMI_2016-SM864952");
    const std::string truth = "C13H8Br2Cl2O2", decoy = "C8H4BrCl3N2O7";
    ASSERT_EQ(rank_of(rank_spectrum(r.spectrum, r.settings), truth), 2u);
    const ElementTable table;
    CentroidOptions options;
    options.charge = -1;
    const CentroidPattern pattern = centroid_pattern(parse_formula("C13H7Br2Cl2O2", table).formula, table,
                                                     resolving_power(60000, 200, Analyser::orbitrap), options);
    ASSERT_GT(pattern.centroids.size(), 4u);
    for (const Centroid& c : pattern.centroids) r.spectrum.ms1_peaks.push_back({c.mz, c.percent * 1e4});
    const SpectrumRanking ranking = rank_spectrum(r.spectrum, r.settings);
    ASSERT_FALSE(ranking.candidates.empty());
    EXPECT_EQ(ranking.candidates[0].formula, truth);
    const double truth_fit = ranking.candidates[0].parts.mass;
    EXPECT_GT(truth_fit, 0.9);
    for (const RankedCandidate& c : ranking.candidates) {
        if (c.formula == decoy) {
            EXPECT_LT(c.parts.mass, 0.6 * truth_fit);
        }
    }
    // The fits stop once no later candidate could be listed: the first three are those of
    // every candidate fitted.
    r.settings.top = 0;
    const SpectrumRanking all = rank_spectrum(r.spectrum, r.settings);
    r.settings.top = 3;
    const SpectrumRanking three = rank_spectrum(r.spectrum, r.settings);
    ASSERT_EQ(three.candidates.size(), 3u);
    ASSERT_GT(all.candidates.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(three.candidates[i].formula, all.candidates[i].formula);
        EXPECT_EQ(three.candidates[i].score, all.candidates[i].score);
    }
}

TEST(SpectrumRank, BoundsSayWhatTheyCut)
{
    const detail::ScoreWeights usual;
    struct Case {
        const char* name;
        std::size_t scored, walk;
        const char* limit;  // what limit holds, "" for nothing
        bool explained;     // whether the first candidate explains any peak
    } cases[] = {
        {"no bound reached", usual.scored, usual.walk, "", true},
        {"candidates cut", 3, usual.walk, "the fragments scored the 3 candidates of best prior of ", true},
        {"every walk cut", usual.scored, 1, " peaks had too many fragment formulas to walk", false},
    };
    const Record r = named("MSBNK-CASMI_2016-SM832751");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detail::ScoreWeights weights;
        weights.scored = c.scored;
        weights.walk = c.walk;
        const SpectrumRanking ranking = detail::rank_spectrum(r.spectrum, r.settings, weights);
        ASSERT_FALSE(ranking.candidates.empty());
        EXPECT_EQ(ranking.candidates.size(), std::min<std::size_t>(r.settings.top, ranking.found));
        if (*c.limit == '\0')
            EXPECT_EQ(ranking.limit, "");
        else
            EXPECT_NE(ranking.limit.find(c.limit), std::string::npos) << ranking.limit;
        EXPECT_EQ(ranking.candidates[0].explained_peaks > 0, c.explained);
    }
}

// The run streams its candidates and the ranking keeps only those of best prior, cutting
// its list as it grows: what it keeps and in which order must be what ordering the whole
// list by prior gives, ties in the order the search found them.
TEST(SpectrumRank, KeepingTheBestPriorMatchesOrderingThemAll)
{
    Record r = named("MSBNK-CASMI_2016-SM876951");  // some ten thousand candidates
    detail::ScoreWeights weights;
    weights.scored = 3;
    r.settings.top = 0;
    const SpectrumRanking all = detail::rank_spectrum(r.spectrum, r.settings, weights);
    ASSERT_GT(all.found, 1000u);
    ASSERT_EQ(all.candidates.size(), all.found);
    for (std::size_t top : {std::size_t{1}, std::size_t{12}, std::size_t{700}}) {
        SCOPED_TRACE(top);
        r.settings.top = top;
        const SpectrumRanking kept = detail::rank_spectrum(r.spectrum, r.settings, weights);
        EXPECT_EQ(kept.found, all.found);
        ASSERT_EQ(kept.candidates.size(), top);
        for (std::size_t i = 0; i < top; ++i) {
            EXPECT_EQ(kept.candidates[i].formula, all.candidates[i].formula) << "rank " << i + 1;
            EXPECT_EQ(kept.candidates[i].error_ppm, all.candidates[i].error_ppm) << "rank " << i + 1;
        }
    }
}

// A large precursor is searched by levels of elements other than C, H, N and O, and the
// levels whose candidates could not be kept are skipped: what is ranked must be what one
// search of every candidate ranks, and the count may fall short only where the limit says
// the levels were cut.
TEST(SpectrumRank, SearchingByLevelsRanksAsOneSearch)
{
    struct Case {
        const char* accession;
        const char* elements;  // nullptr: the record's usual
        std::size_t scored;    // ScoreWeights::scored
        bool cut;              // whether levels are left unsearched
    } cases[] = {
        {"MSBNK-RIKEN_IMS-LQA00170", nullptr, 2000, true},
        // C40H72NO8P with phosphorus required: no level without it, and none closed
        {"MSBNK-RIKEN_IMS-LQA00170", "C H N O P1-3 S F Cl Br I Si", 2000, false},
        // C10HF19O2: few candidates of none or one such element, the rest searched at once
        {"MSBNK-CASMI_2016-SM876951", nullptr, 2000, false},
        {"MSBNK-CASMI_2016-SM876951", nullptr, 1000000, false},  // every candidate kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.accession) + " scoring " + std::to_string(c.scored));
        Record r = named(c.accession);
        if (c.elements) r.settings.elements = parse_element_list(c.elements).elements;
        detail::ScoreWeights one, levels;
        one.scored = levels.scored = c.scored;
        one.levels_from = std::numeric_limits<double>::infinity();
        levels.levels_from = 0.0;
        const SpectrumRanking whole = detail::rank_spectrum(r.spectrum, r.settings, one);
        const SpectrumRanking by_levels = detail::rank_spectrum(r.spectrum, r.settings, levels);
        ASSERT_EQ(by_levels.error, RankError::none);
        ASSERT_EQ(by_levels.candidates.size(), whole.candidates.size());
        for (std::size_t i = 0; i < whole.candidates.size(); ++i) {
            EXPECT_EQ(by_levels.candidates[i].formula, whole.candidates[i].formula) << "rank " << i + 1;
            EXPECT_EQ(by_levels.candidates[i].score, whole.candidates[i].score) << "rank " << i + 1;
        }
        EXPECT_EQ(by_levels.limit.find("were not searched") != std::string::npos, c.cut) << by_levels.limit;
        EXPECT_EQ(rank_of(by_levels, r.formula), rank_of(whole, r.formula));
        if (c.cut)
            EXPECT_LT(by_levels.found, whole.found);
        else
            EXPECT_EQ(by_levels.found, whole.found);
    }
}

// The Orbitrap records (the QTOF lipids have up to 670,000 candidates each and would make
// this test minutes long): the true formula first for 107 of 120 when this was written.
TEST(SpectrumRank, QualityFloorOverTheOrbitrapRecords)
{
    std::size_t records = 0, first = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RECORDS)) {
        if (entry.path().filename().string().find("CASMI") == std::string::npos) continue;
        const Record r = record(entry.path());
        ++records;
        const SpectrumRanking ranking = rank_spectrum(r.spectrum, r.settings);
        first += rank_of(ranking, r.formula) == 1;
    }
    EXPECT_EQ(records, 120u);
    EXPECT_GE(first, 103u);
}

}  // namespace
