#include "masstools/ion_run.h"

#include <cmath>

#include "ions/run_parts.h"
#include "masstools/ion_pattern.h"

// The scores of an ion run's candidates: the nominal pattern of the ion's atoms against the
// measured pattern, or its centroids at the run's resolution against the measured peaks.

namespace masstools {

double peak_tolerance_ppm(const Tolerance& tolerance, double measured_mz)
{
    const double ppm = tolerance.unit == ToleranceUnit::ppm ? tolerance.value
                                                             : tolerance.value * 1e3 / measured_mz;
    return std::isfinite(ppm) && ppm > 0.0 ? ppm : DEFAULT_PEAK_TOLERANCE_PPM;
}

double exact_ion_score(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                       const ResolutionModel& resolution, const std::vector<MeasuredPeak>& peaks,
                       const ExactScoreOptions& options)
{
    const std::optional<AlphabetAtoms> atoms = ion_atoms(alphabet, counts, ion);
    if (!atoms)
        return -1.0;
    // Only the built-in elements and their labels reach a candidate: one constant table serves all.
    static const ElementTable table;
    CentroidOptions centroids;
    centroids.charge = ion.charge;
    const CentroidPattern pattern = centroid_pattern(atoms_formula(*atoms), table, resolution, centroids);
    if (pattern.error != FineError::none)
        return -1.0;
    return exact_pattern_score(pattern.centroids, peaks, options).score;
}

double exact_ion_score(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                       const IonRunSettings& settings, double measured_mz)
{
    ExactScoreOptions options;
    options.tolerance_ppm = peak_tolerance_ppm(settings.tolerance, measured_mz);
    options.match_factor = PEAK_MATCH_FACTOR;
    return exact_ion_score(alphabet, counts, ion, settings.resolution, settings.peaks, options);
}

namespace detail {

double score_of(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                const IonRunSettings& settings, double measured_mz)
{
    if (!settings.scored)
        return -1.0;
    if (!settings.peaks.empty())
        return exact_ion_score(alphabet, counts, ion, settings, measured_mz);
    const PatternScoreResult s = pattern_score(alphabet, counts, ion, settings.pattern);
    return s.error == PatternScoreError::none ? s.score : -1.0;
}

}  // namespace detail

}  // namespace masstools
