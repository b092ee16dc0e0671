// A candidate's score from the fragment evidence: which peaks its sub-formulas explain,
// how specific each explanation is, how the explanations relate, and its precursor mass
// error. Internal.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "masstools/spectrum_rank.h"
#include "spectra/fragment_match.h"

namespace masstools::detail {

// The few constants of the score (the man page describes the same).
struct ScoreWeights {
    double mass_sigma = 0.5;  // the precursor prior's standard deviation, in tolerances
    double evidence = 0.5;    // weight of the peak evidence against the log prior
    double relations = 1.0;   // weight of the loss relations per peak: the strongest part
    double radical = 0.5;     // an odd-electron explanation against an even-electron one
    // The prior's cost of an element other than C, H, N and O that no explained fragment
    // holds: at the wide alphabets used, most candidates of a large precursor hold several
    // such elements by chance, while the compound's own show in its fragments.
    double element = 1.0;
    // The prior's cost of a candidate with more hydrogen and halogen atoms than its atoms
    // bond at their lowest valences: only a P or S bonded to them as in PF6- or SF6 holds
    // them, which few compounds have, while the valences the search allows (P 5, S 6)
    // let through hundreds of such candidates of a large precursor. Enough to part the
    // candidates the fragments tie; at 1 or 2 the search by levels of a large precursor
    // stops a level later, about 20 % (at 1) to 35 % (at 2) more time for the same ranking.
    double hypervalent = 0.5;
    // The spread of an MS1 isotope peak's intensity m (percent of the strongest), in the
    // candidates' fit to the precursor's isotope peaks: 1 + isotope_spread m points. A survey
    // scan measures a pattern once, partway across a chromatographic peak, and its ratios
    // stray 10-20 %: at the 5 % that suits a pattern measured for the purpose, noisy ratios
    // ranked decoys of a like carbon count above the truth.
    double isotope_spread = 0.25;
    // Candidates scored against the fragments at most, those of best prior (mass error and
    // elements, as if no fragment showed them): the walk over their sub-formulas grows with
    // them, and past a few thousand the true formula is rarely among the rest.
    std::size_t scored = 2000;
    // Branches the walk of one peak's fragment formulas may visit: a peak that needs more
    // (a heavy fragment over a wide alphabet) explains no candidate, and the ranking says so.
    std::size_t walk = 200000;
    // A precursor with more compositions than this in its window (before the rules) is
    // searched by levels of elements other than C, H, N and O, and the levels past the
    // candidates kept are skipped; below it, one search costs less than a search per level.
    double levels_from = 100000.0;
};

// Common neutral losses over an alphabet, with their masses, ascending; those with an
// element the alphabet lacks are left out.
struct LossTable {
    std::size_t width = 0;
    std::vector<int> counts;
    std::vector<double> mass;
    std::span<const int> loss(std::size_t i) const { return {counts.data() + i * width, width}; }
};
LossTable common_losses(const Alphabet& alphabet);

// Whether an element's presence costs the prior: all but C, H, N and O (and their labels).
bool uncommon_element(const FormulaElement& element);

// How many uncommon elements counts (over alphabet) holds.
std::size_t uncommon_elements(const Alphabet& alphabet, std::span<const int> counts);

// Whether counts (over alphabet) holds more hydrogen and halogen atoms than its atoms bond
// with P, As, Sb and Bi at valence 3 and S, Se, Te and Po at 2: an RDB below -0.5 there.
bool hypervalent(const Alphabet& alphabet, std::span<const int> counts);

// The prior's cost of a candidate before its fragments are seen: its mass error in
// tolerances, each uncommon element it holds and whether it is hypervalent (counts over
// alphabet).
double prior_cost(double error, const Alphabet& alphabet, std::span<const int> counts, const ScoreWeights& weights);

struct ExplainedPeak {
    std::size_t peak = 0;     // into the fragment peaks
    std::size_t formula = 0;  // into the fragment formulas
};

struct CandidateScore {
    ScoreParts parts;
    double score = 0.0;
    std::vector<ExplainedPeak> explained;
};

// Every candidate's score, in the candidates' order; the formulas its explanations name
// into formulas. charge_sign: the fragments' charge, +1 or -1. unsearched: the peaks whose
// walk ran past weights.walk, left unexplained for every candidate.
std::vector<CandidateScore> score_candidates(const CandidateIons& ions, int charge_sign,
                                             std::span<const FragmentPeak> peaks, const LossTable& losses,
                                             const ScoreWeights& weights, FragmentFormulas& formulas,
                                             std::size_t& unsearched);

// The ranking with other constants, for studies of the score.
SpectrumRanking rank_spectrum(const Spectrum& spectrum, const RankSettings& settings, const ScoreWeights& weights);

}  // namespace masstools::detail
