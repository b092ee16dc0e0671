// A composition of the finder's rows as formula text in Hill order, which isotope (and any
// reader of the labelled-atom notation) reads back into the same atoms.
#pragma once

#include <string>

#include "masstools/comp_elements.h"

namespace masstools {

// Hill order: with carbon present (C or 13C), C, [13C], H and D first and then the other
// elements alphabetically; without carbon, every element alphabetically. A label follows
// its element: [13C] after C, D after H, [15N] after N. A count of 1 is not written; rows
// at 0 are left out, so the empty composition is the empty text. C6H12O6, C[13C]2H6D,
// BrH, H2[15N]O3. The rows' hill_text (formula_alphabet.h).
std::string hill_formula(const Composition& counts);

}  // namespace masstools
