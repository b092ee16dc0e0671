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

// The nominal pattern, computed with compute_pattern, of the ion of a molecule over a search
// alphabet (counts[i] of alphabet[i]): M lies at the nominal mass with every element at its
// most abundant isotope, as the element's mass in the alphabet is. Labels are single
// isotopes: they move every peak by the same mass and change no intensity, so they are left
// out of the computation and the offsets, relative to M, come out the same.
IonPatternResult ion_pattern(std::span<const AlphabetEntry> alphabet, std::span<const int> counts,
                             const IonType& ion);

// The score of the ion of molecule M against the measured peaks.
PatternScoreResult pattern_score(std::span<const AlphabetEntry> alphabet, std::span<const int> counts,
                                 const IonType& ion, const std::vector<RelativePeak>& measured);

// The atoms of ElementCounts (an ion type's added or removed atoms) as a formula of the
// built-in table; the label entries (13C, D, 15N) become labelled atoms.
Formula atoms_formula(const ElementCounts& atoms);
// The same for an ion's atoms over an alphabet of built-in elements and labels.
Formula atoms_formula(const AlphabetAtoms& atoms);

}  // namespace masstools
