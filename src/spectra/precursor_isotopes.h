// The precursor's isotope peaks in the MS1 scan paired with its entry. Internal.
#pragma once

#include <span>
#include <vector>

#include "masstools/formula_alphabet.h"
#include "masstools/ion_types.h"
#include "masstools/peak_list.h"

namespace masstools::detail {

// M+10 at most: past it a small molecule's pattern holds nothing measurable.
inline constexpr int MAX_ISOTOPE_POSITION = 10;

// The peaks of ms1 (ascending m/z) around the precursor's isotope positions, each position's
// peaks summed into one at their intensity-weighted m/z: the monoisotopic one at the
// strongest peak within tolerance (u) of precursor_mz, then k 1.00335 / |charge| above it
// for k = 1, 2, ... wherever ms1 has peaks, in units of ms1's strongest peak. Empty when no
// peak lies at the precursor.
std::vector<MeasuredPeak> precursor_isotopes(std::span<const MeasuredPeak> ms1, double precursor_mz,
                                             double tolerance, int charge);

// How well the ion of molecule counts (over alphabet) fits the isotope peaks: its centroids,
// each position's fine structure merged, scored by exact_pattern_score with options; -1 when
// the ion cannot be formed or its pattern computed.
double isotope_fit(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                   const std::vector<MeasuredPeak>& isotopes, const ExactScoreOptions& options);

}  // namespace masstools::detail
