// Ranking a spectrum's precursor candidates by how much of its MS/MS spectrum their
// sub-formulas explain. Re-entrant: one call per spectrum, any number of calls at once.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "masstools/formula_alphabet.h"
#include "masstools/formula_rule_sets.h"
#include "masstools/ion_types.h"
#include "masstools/spectra.h"

namespace masstools {

struct RankSettings {
    // The precursor's alphabet; an element without a range is bounded by the precursor's
    // neutral mass as in emfind --elements.
    std::vector<ElementSpec> elements;
    RuleSet rules = RuleSet::golden;
    RdbMode rdb = RdbMode::half;
    std::vector<ValenceOverride> valences;
    Tolerance precursor{5.0, ToleranceUnit::ppm};
    // Fragment peaks match a sub-formula within fragment_ppm of their m/z, or within
    // fragment_floor_mmu where that is wider (low m/z).
    double fragment_ppm = 10.0;
    double fragment_floor_mmu = 2.0;
    // Ion types tried when the entry names none (or names one that cannot be read):
    // empty means [M+H]+ or [M-H]- by the entry's polarity, or the sign of its charge.
    std::vector<IonType> ions;
    std::size_t top = 10;   // candidates kept per spectrum, best first; 0 keeps all
    bool annotate = false;  // fill RankedCandidate::annotations
    bool force = false;     // search a precursor however large its estimate
};

// One fragment peak explained by a sub-formula of the candidate's ion.
struct PeakAnnotation {
    std::size_t peak = 0;  // 0-based index into Spectrum::peaks
    double mz = 0.0;
    double intensity = 0.0;
    std::string fragment;  // the fragment ion's formula, Hill order, e.g. "C7H7O+" is "C7H7O"
    std::string loss;      // precursor ion - fragment, Hill order; empty for the precursor itself
    double error_ppm = 0.0;  // measured - calculated
    double error_mmu = 0.0;
};

// The parts of a candidate's score, each reported as a column.
struct ScoreParts {
    double mass = 0.0;         // precursor mass agreement in [0, 1]
    double msms = 0.0;         // MS/MS match value in [0, 1]
    double explained_intensity = 0.0;  // share of fragment intensity explained, [0, 1]
    double relations = 0.0;    // sub-formula relations among the explained fragments and the precursor
    double specificity = 0.0;  // explained peaks weighted by how unlikely a chance explanation is, [0, 1]
    // Elements other than C, H, N and O that the candidate holds and no fragment explaining
    // one of its peaks holds: each costs the score what the spectrum does not show.
    double unshown_elements = 0.0;
    // 1 when the candidate holds more hydrogen and halogen atoms than its atoms bond with P
    // at valence 3 and S at 2, else 0: it costs the score as a rarity.
    double hypervalent = 0.0;
};

struct RankedCandidate {
    std::size_t rank = 0;    // 1-based
    std::string formula;     // neutral M, Hill order
    std::string ion;         // the ion type as written, e.g. "[M+H]+"
    double mz = 0.0;         // the candidate ion's m/z
    double error_ppm = 0.0;  // precursor measured - calculated
    double error_mmu = 0.0;
    double score = 0.0;      // combined; higher is better
    ScoreParts parts;
    std::size_t explained_peaks = 0;  // fragment peaks with a sub-formula
    std::size_t peaks = 0;            // fragment peaks considered
    std::vector<PeakAnnotation> annotations;  // when RankSettings::annotate
};

// A score part as a named column, for printers and Python: adding a part is adding a row.
struct ScorePartColumn {
    const char* name;
    double ScoreParts::*value;
};
inline constexpr ScorePartColumn SCORE_PART_COLUMNS[] = {
    {"mass_score", &ScoreParts::mass},
    {"msms_score", &ScoreParts::msms},
    {"explained_intensity", &ScoreParts::explained_intensity},
    {"relations", &ScoreParts::relations},
    {"specificity", &ScoreParts::specificity},
    {"unshown_elements", &ScoreParts::unshown_elements},
    {"hypervalent", &ScoreParts::hypervalent},
};

enum class RankError {
    none,
    no_precursor,  // precursor m/z missing, not finite or not positive
    no_peaks,      // no fragment peak to explain
    unknown_ion,   // the entry's ion type cannot be read and no ion was given
    too_large,     // the precursor search is estimated beyond the search limits
    search,        // the search refused the precursor otherwise
};

struct SpectrumRanking {
    RankError error = RankError::none;
    std::string message;  // for an error: what went wrong, naming the value
    std::vector<RankedCandidate> candidates;  // best first, at most RankSettings::top
    std::size_t found = 0;  // precursor candidates scored before the top cut
    // Non-empty when a limit cut the candidates considered (not merely the top cut):
    // what was cut and why, printed with the spectrum.
    std::string limit;
};

SpectrumRanking rank_spectrum(const Spectrum& spectrum, const RankSettings& settings);

}  // namespace masstools
