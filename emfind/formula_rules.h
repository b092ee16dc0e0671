// Mass, rings-plus-double-bonds and plausibility of the composition held in the
// count fields of comp_elements. Called once per evaluated composition.
#pragma once

// Ion mass in u: the counts times the row masses, summed in row order, less one
// electron mass per positive charge.
double formula_mass();

// Rings plus double bonds, 1 + sum(count * rdb_factor) / 2, in single precision.
float formula_rdb();

// True when the C, H, N, O, P and S counts pass the element ratio and count rules.
bool plausible();
