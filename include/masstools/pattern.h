// Nominal isotope patterns, one peak per nominal mass, built one atom at a time. The exact
// masses of the isotopologues are fine_structure.h's; their centroids and profile at a
// resolving power are resolution.h's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"

namespace masstools {

struct Peak {
    std::int32_t mass;  // sum of the isotope masses of the atoms behind this peak
    float intensity;    // relative to the strongest peak of the same pattern
};

// Peaks in ascending mass order, none weaker than INTENSITY_FLOOR, the strongest exactly 1.
struct Pattern {
    std::vector<Peak> peaks;
    std::int32_t window_low = 0;   // sum of the lightest isotope masses of the atoms so far
    std::int32_t window_high = 0;  // sum of the heaviest ones
};

// Peaks weaker than this, relative to the strongest, are dropped after every atom.
inline constexpr double INTENSITY_FLOOR = 1e-7;

// Where the working arrays of a computation come from. A caller may bound them (a refused
// allocation ends the computation as out of memory) or count them.
class PeakAllocator {
public:
    virtual ~PeakAllocator() = default;
    // Null when the memory cannot be had.
    virtual void* allocate(std::size_t bytes);
    virtual void release(void* block);
};

// The allocator of plain heap memory.
PeakAllocator& heap_allocator();

enum class PatternError { none, out_of_memory };

struct PatternResult {
    PatternError error = PatternError::none;
    Pattern pattern;  // empty on an error
};

// The pattern of the formula's atoms, folded in the order written. Its cost follows the
// peaks that stay above the floor, not the width of the window.
PatternResult compute_pattern(const Formula& formula, const ElementTable& table,
                              PeakAllocator& allocator = heap_allocator());

// One atom of element folded into pattern.
PatternResult add_element(const Pattern& pattern, ElementRef element, const ElementTable& table,
                          PeakAllocator& allocator = heap_allocator());

}  // namespace masstools
