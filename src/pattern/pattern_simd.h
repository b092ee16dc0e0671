// Lane-parallel steps of the pattern fold, for patterns whose live peaks have consecutive
// masses. Each lane does the same double operations, rounded the same way, as the one-slot
// loop, so the results are bit for bit those of the scalar fold. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "masstools/pattern.h"

namespace masstools::detail {

// scalar: the slot-by-slot fold only. The others use vector units of that width.
enum class FoldLevel { scalar, sse2, avx2 };

inline constexpr FoldLevel FOLD_LEVELS[] = {FoldLevel::scalar, FoldLevel::sse2, FoldLevel::avx2};

// The widest level this processor runs.
FoldLevel best_fold_level();

// Whether this processor runs level.
bool fold_level_supported(FoldLevel level);

struct FoldKernels {
    // out[k] = the intensity of peaks[k], widened, as normalise leaves it.
    void (*widen)(const Peak* peaks, std::size_t count, double* out);
    // sums[k] = float(0 + abundance * source[k]) for every k below count, the first isotope
    // into cleared slots; returns the largest of 0 and the new sums, NaN passed over.
    float (*fold_cleared)(float* sums, const double* source, std::size_t count, double abundance);
    // The same with sums[k] + abundance * source[k], for the other isotopes.
    float (*fold)(float* sums, const double* source, std::size_t count, double abundance);
    // The largest of 0 and the sums; a NaN sum is passed over.
    float (*maximum)(const float* sums, std::size_t count);
    // Writes Peak{first_mass + i, float(sums[i] / max)} for each i whose quotient is not
    // below the floor, in order, and the quotient widened at the same place of widened;
    // returns how many. out and widened have room for count.
    std::size_t (*normalise)(const float* sums, std::size_t count, float max, std::int32_t first_mass, Peak* out,
                             double* widened);
};

// The steps of a vector level; null for the scalar one.
const FoldKernels* fold_kernels(FoldLevel level);

// compute_pattern and add_element with the fold at a level of the caller's choice (one
// this processor runs), so that tests compare the levels; the public ones use the best.
PatternResult compute_pattern_at(const Formula& formula, const ElementTable& table, PeakAllocator& allocator,
                                 FoldLevel level);
PatternResult add_element_at(const Pattern& pattern, ElementRef element, const ElementTable& table,
                             PeakAllocator& allocator, FoldLevel level);

}  // namespace masstools::detail
