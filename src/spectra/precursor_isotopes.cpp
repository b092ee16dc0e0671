#include "spectra/precursor_isotopes.h"

#include <algorithm>
#include <cmath>

#include "masstools/ion_run.h"
#include "masstools/resolution.h"
#include "masstools/spectra.h"
#include "spectra/fragment_match.h"

namespace masstools::detail {

std::vector<MeasuredPeak> precursor_isotopes(std::span<const MeasuredPeak> ms1, double precursor_mz,
                                             double tolerance, int charge)
{
    const auto first_at_least = [&](double mz) {
        return std::lower_bound(ms1.begin(), ms1.end(), mz,
                                [](const MeasuredPeak& p, double x) { return p.mz < x; });
    };
    const MeasuredPeak* mono = nullptr;
    for (auto at = first_at_least(precursor_mz - tolerance); at != ms1.end() && at->mz <= precursor_mz + tolerance;
         ++at)
        if (at->intensity > 0.0 && (mono == nullptr || at->intensity > mono->intensity)) mono = &*at;
    if (mono == nullptr) return {};
    const double z = std::max(1.0, std::fabs(static_cast<double>(charge)));
    // Sums relative to the strongest peak: intensities near the largest double must not add
    // up to infinity.
    double strongest = 0.0;
    for (const MeasuredPeak& p : ms1) strongest = std::max(strongest, p.intensity);
    std::vector<MeasuredPeak> found;
    for (int k = 0; k <= MAX_ISOTOPE_POSITION && k * ISOTOPE_SPACING / z <= MS1_PEAKS_ABOVE; ++k) {
        // The fine structure of the k-th peak spreads below k 13C spacings (34S, 37Cl, 81Br
        // lie 9-11 mu below two of them), and an instrument may report it as several peaks.
        const double centre = mono->mz + k * ISOTOPE_SPACING / z;
        const double half = (0.005 + 0.006 * k) / z + tolerance;
        double sum = 0.0, weighted = 0.0;
        for (auto at = first_at_least(centre - half); at != ms1.end() && at->mz <= centre + half; ++at) {
            const double share = at->intensity / strongest;
            sum += share;
            weighted += share * at->mz;
        }
        if (sum > 0.0) found.push_back({weighted / sum, sum});
    }
    return found;
}

double isotope_fit(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                   const std::vector<MeasuredPeak>& isotopes, const ExactScoreOptions& options)
{
    // A width far below the isotope spacing and far above the fine structure's spread.
    const double z = std::max(1.0, std::fabs(static_cast<double>(ion.charge)));
    return exact_ion_score(alphabet, counts, ion, fixed_fwhm(0.1 / z), isotopes, options);
}

}  // namespace masstools::detail
