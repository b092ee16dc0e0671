// What the patterns of pattern/ make of ions: the nominal pattern of an ion's atoms and its
// score against a measured one, and an ion's atoms as a formula for fine structure. Ions
// sit above patterns: pattern/ computes from formulas and knows nothing of ion types.
#pragma once

#include <span>
#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/fine_structure.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_parser.h"
#include "masstools/ion_types.h"
#include "masstools/pattern_score.h"

namespace masstools {

// The nominal pattern of atoms computed with compute_pattern. Labels are single isotopes:
// they move every peak by the same mass and change no intensity, so they are left out of
// the computation and the offsets, relative to M, come out the same.
IonPatternResult atoms_pattern(const ElementCounts& atoms);

// The pattern of the ion of molecule M.
IonPatternResult ion_pattern(const Composition& molecule, const IonType& ion);

// The same for a molecule over a search alphabet (counts[i] of alphabet[i]): M lies at the
// nominal mass with every element at its most abundant isotope, as the element's mass in
// the alphabet is; labels are left out as above.
IonPatternResult ion_pattern(std::span<const AlphabetEntry> alphabet, std::span<const int> counts,
                             const IonType& ion);

// The score of the ion of molecule M against the measured peaks.
PatternScoreResult pattern_score(const Composition& molecule, const IonType& ion,
                                 const std::vector<RelativePeak>& measured);
PatternScoreResult pattern_score(std::span<const AlphabetEntry> alphabet, std::span<const int> counts,
                                 const IonType& ion, const std::vector<RelativePeak>& measured);

// The atoms of ElementCounts (a finder composition or an ion's atoms) as a formula of the
// built-in table; the label entries (13C, D, 15N) become labelled atoms.
Formula atoms_formula(const ElementCounts& atoms);

}  // namespace masstools
