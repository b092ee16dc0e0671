// Isotope patterns at nominal-mass resolution, built one atom at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "element_tables.h"
#include "formula_parser.h"

struct Peak {
    std::int32_t mass;  // sum of the isotope masses of the atoms behind this peak
    float intensity;    // relative to the strongest peak of the same pattern
};

// Peaks in ascending mass order, none weaker than INTENSITY_FLOOR, the strongest exactly 1.
// The array may have room for more than the peak_count entries in use.
struct Pattern {
    Peak* peaks;
    std::int32_t peak_count;
    std::int32_t window_low;   // sum of the lightest isotope masses of the atoms so far
    std::int32_t window_high;  // sum of the heaviest ones
};

// Peaks weaker than this, relative to the strongest, are dropped after every atom.
inline constexpr double INTENSITY_FLOOR = 1e-7;

// The pattern of the formula's atoms, in the order written. Its cost follows the peaks that
// stay above the floor, not the width of the window. False, after printing
// "\nOut of Memory!", when an array cannot be allocated; nothing is left to release then.
// The caller owns the result and hands it to print_pattern or release_pattern.
bool compute_pattern(const Formula& f, Pattern& result, std::FILE* out);

// Folds one atom of element into pattern, which it replaces. On allocation failure the old
// pattern is released and false returned.
bool add_element(Pattern& pattern, ElementRef element);

void release_pattern(Pattern& pattern);

// Allocates every peak array; replaceable so that running out of memory can be tested.
extern void* (*allocate_peaks)(std::size_t bytes);
