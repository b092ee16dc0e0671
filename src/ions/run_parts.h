// What the parts of an ion run share: the alphabet of a run of its own elements (the
// plan, ion_run.cpp) and a candidate's score (ion_score.cpp). Internal to the library.
#pragma once

#include <span>
#include <vector>

#include "masstools/ion_run.h"

namespace masstools::detail {

// The alphabet of a run of the settings' own elements at this m/z: resolved for the largest
// neutral mass of its ion types, with the settings' valences.
Alphabet elements_alphabet(const IonRunSettings& settings, const std::vector<IonSearch>& plans);

// A candidate's score against the settings' pattern or peaks; -1 when the settings carry
// neither or none can be computed.
double score_of(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                const IonRunSettings& settings, double measured_mz);

}  // namespace masstools::detail
