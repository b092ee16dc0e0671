// Mass-only ranking: the precursor's candidates ordered by their mass error. The MS/MS
// evidence joins in here.
#include "masstools/spectrum_rank.h"

#include <algorithm>
#include <cmath>

#include "masstools/ion_run.h"

namespace masstools {
namespace {

class Collect final : public IonRunSink {
public:
    void begin_elements(double, const Alphabet& searched) override { alphabet = searched; }
    void candidate(const IonMatch& match) override { matches.push_back(match); }
    Alphabet alphabet;
    std::vector<IonMatch> matches;
};

std::vector<IonType> spectrum_ions(const Spectrum& spectrum, const RankSettings& settings)
{
    if (!spectrum.ion_type.empty()) {
        IonTypeResult parsed = parse_ion_type(spectrum.ion_type);
        if (parsed.error.error == IonError::none) return {parsed.ion};
    }
    if (!settings.ions.empty()) return settings.ions;
    bool negative = spectrum.polarity == Polarity::negative || spectrum.charge < 0;
    return {parse_ion_type(negative ? "[M-H]-" : "[M+H]+").ion};
}

}  // namespace

SpectrumRanking rank_spectrum(const Spectrum& spectrum, const RankSettings& settings)
{
    SpectrumRanking ranking;
    if (!std::isfinite(spectrum.precursor_mz) || spectrum.precursor_mz <= 0.0) {
        ranking.error = RankError::no_precursor;
        ranking.message = "no precursor m/z";
        return ranking;
    }
    IonRunSettings run;
    run.elements = settings.elements;
    run.rules = settings.rules;
    run.rdb = settings.rdb;
    run.valences = settings.valences;
    run.tolerance = settings.precursor;
    run.ions = spectrum_ions(spectrum, settings);
    run.force = settings.force;
    run.order = CandidateOrder::error;
    Collect collect;
    IonRunResult result = run_ion_search(run, spectrum.precursor_mz, collect);
    if (result.error.refused()) {
        ranking.error = result.error.search == SearchError::too_large ? RankError::too_large : RankError::search;
        ranking.message = "precursor m/z cannot be searched";
        return ranking;
    }
    ranking.found = collect.matches.size();
    std::size_t kept = settings.top == 0 ? collect.matches.size() : std::min(settings.top, collect.matches.size());
    for (std::size_t i = 0; i < kept; ++i) {
        const IonMatch& match = collect.matches[i];
        RankedCandidate candidate;
        candidate.rank = i + 1;
        candidate.formula = hill_text(collect.alphabet, match.element_counts);
        candidate.ion = match.ion->name;
        candidate.mz = match.mz;
        candidate.error_ppm = match.error_ppm;
        candidate.error_mmu = match.error_mmu;
        double sigma = std::max(settings.precursor.value, 1e-9) / 2.0;
        candidate.parts.mass = std::exp(-0.5 * (match.error_ppm / sigma) * (match.error_ppm / sigma));
        candidate.score = candidate.parts.mass;
        candidate.peaks = spectrum.peaks.size();
        ranking.candidates.push_back(std::move(candidate));
    }
    return ranking;
}

}  // namespace masstools
