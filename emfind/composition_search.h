// The composition search: every count combination inside the ranges whose ion mass lies
// within the tolerance of the measured mass and that passes the plausibility and RDB rules.
#pragma once

#include <cstdio>

// Prints the header, the accepted compositions (emfind only) and the summary to out.
// Returns the number of compositions found.
unsigned long long find_compositions(double measured, std::FILE* out = stdout);
