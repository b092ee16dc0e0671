// Mass, rings plus double bonds and the plausibility rules of one composition: pure
// functions, called once per evaluated composition.
#pragma once

#include "masstools/comp_elements.h"

namespace masstools {

// Ion mass in u: the counts times the row masses, summed in row order, less one electron
// mass per positive charge.
double formula_mass(const Composition& counts, double charge);

// Rings plus double bonds, 1 + sum(count * rdb_factor) / 2, in single precision.
float formula_rdb(const Composition& counts);

// True when the C, H, N, O, P and S counts pass the element ratio and count rules.
bool plausible(const Composition& counts);

// Only a whole, non-negative RDB describes a neutral closed-shell structure.
bool acceptable_rdb(float rdb);

}  // namespace masstools
