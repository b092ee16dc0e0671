// The composition search: every count combination inside the ranges whose ion mass lies
// within the tolerance of the measured mass and that passes the plausibility and RDB rules.
#pragma once

#include <cstdio>

#include "comp_elements.h"

// Loops from the outermost in. H is innermost, so a mass above the window ends it.
inline constexpr int SEARCH_NESTING[COMP_ELEMENT_COUNT] = {ROW_BR, ROW_CL,  ROW_S, ROW_P,   ROW_SI, ROW_NA, ROW_F,
                                                           ROW_O,  ROW_15N, ROW_N, ROW_13C, ROW_C,  ROW_D,  ROW_H};

// After its inner loop, the loop at the same position stops once this element's loop was
// left at its first value, i.e. the lightest remaining choice already lay above the window.
// -1: the loop runs to its end.
inline constexpr int SEARCH_WATCHED[COMP_ELEMENT_COUNT] = {ROW_CL, ROW_S, ROW_P, ROW_SI, ROW_F, -1, ROW_O,
                                                           ROW_N,  -1,    ROW_C, -1,     ROW_H, -1, -1};

// Prints the header, the accepted compositions (emfind only) and the summary to out.
// Returns the number of compositions found.
unsigned long long find_compositions(double measured, std::FILE* out = stdout);

// The rules after the mass window, on the composition held in comp_elements: plausible
// and a whole, non-negative RDB. Prints the candidate line (emfind only) when accepted.
bool report_if_accepted(std::FILE* out, double measured, double mass);
