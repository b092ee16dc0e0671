/*
 * Builds a formula's isotope pattern by folding in one atom at a time over integer masses. It
 * starts from one peak at mass 0 with intensity 1, and each atom spreads every current peak over
 * the element's isotopes into a freshly allocated window. After each atom the window is scaled so
 * its strongest peak is 1, and peaks under INTENSITY_FLOOR are removed. Only then is the previous
 * buffer released. On an allocation failure the current buffer is released and out_of_memory is
 * reported.
 */
#include "reference_pattern.h"

#include <cstring>

namespace {

using namespace masstools;

// peaks is an allocator buffer of peak_count entries. window_low and window_high span every mass
// the atoms so far could reach, and pruning never narrows them.
struct Work {
    Peak* peaks;
    std::int32_t peak_count;
    std::int32_t window_low;
    std::int32_t window_high;
};

bool add_element_reference(Work& pattern, const Element& e, PeakAllocator& allocator)
{
    // low and high take the front and back isotopes as the lightest and heaviest. A window of 0..0
    // and isotopes 12 and 13 give 12..13, so n is 2.
    const std::int32_t low = pattern.window_low + e.isotopes.front().mass;
    const std::int32_t high = pattern.window_high + e.isotopes.back().mass;
    std::int32_t n = high - low + 1;

    Peak* slots = static_cast<Peak*>(allocator.allocate(static_cast<std::size_t>(n) * sizeof(Peak)));
    if (slots == nullptr)
        return false;
    for (std::int32_t i = 0; i < n; ++i)
        slots[i] = Peak{low + i, 0.0f};

    for (const Isotope& isotope : e.isotopes) {
        for (std::int32_t k = 0; k < pattern.peak_count; ++k) {
            const Peak& source = pattern.peaks[k];
            Peak& slot = slots[source.mass + isotope.mass - low];
            // Each addition is done in double and rounded to float. The outer loop over isotopes
            // fixes the order of these roundings, which the bit-for-bit comparison depends on.
            slot.intensity = static_cast<float>(static_cast<double>(slot.intensity) +
                                                static_cast<double>(isotope.abundance) *
                                                    static_cast<double>(source.intensity));
        }
    }

    float max = 0.0f;
    for (std::int32_t i = 0; i < n; ++i)
        if (slots[i].intensity > max)
            max = slots[i].intensity;
    // Intensities of 0.5 and 0.25 become 1 and 0.5.
    for (std::int32_t i = 0; i < n; ++i)
        slots[i].intensity = static_cast<float>(static_cast<double>(slots[i].intensity) / max);

    // i is not advanced after a removal, so the peak shifted into place is tested next; the order
    // of the remaining peaks is kept.
    for (std::int32_t i = 0; i < n;) {
        if (slots[i].intensity < INTENSITY_FLOOR) {
            std::memmove(&slots[i], &slots[i + 1], static_cast<std::size_t>(n - i - 1) * sizeof(Peak));
            --n;
        } else {
            ++i;
        }
    }

    allocator.release(pattern.peaks);
    pattern = Work{slots, n, low, high};
    return true;
}

}  // namespace

PatternResult compute_pattern_reference(const Formula& formula, const ElementTable& table, PeakAllocator& allocator)
{
    PatternResult result;
    Work work{static_cast<Peak*>(allocator.allocate(sizeof(Peak))), 1, 0, 0};
    if (work.peaks == nullptr) {
        result.error = PatternError::out_of_memory;
        return result;
    }
    work.peaks[0] = Peak{0, 1.0f};
    for (const FormulaTerm& term : formula.terms) {
        const Element e = table.element_by_ref(term.element);
        for (std::int32_t atom = 0; atom < term.count; ++atom) {
            if (!add_element_reference(work, e, allocator)) {
                allocator.release(work.peaks);
                result.error = PatternError::out_of_memory;
                return result;
            }
        }
    }
    result.pattern.peaks.assign(work.peaks, work.peaks + work.peak_count);
    result.pattern.window_low = work.window_low;
    result.pattern.window_high = work.window_high;
    allocator.release(work.peaks);
    return result;
}
