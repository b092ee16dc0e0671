#include "reference_pattern.h"

#include <cstdlib>
#include <cstring>

bool add_element_reference(Pattern& pattern, ElementRef element)
{
    const Element e = element_by_ref(element);
    const std::int32_t low = pattern.window_low + first_isotope(element).mass;
    const std::int32_t high = pattern.window_high + last_isotope(element).mass;
    std::int32_t n = high - low + 1;

    Peak* slots = static_cast<Peak*>(allocate_peaks(static_cast<std::size_t>(n) * sizeof(Peak)));
    if (slots == nullptr) {
        release_pattern(pattern);
        return false;
    }
    for (std::int32_t i = 0; i < n; ++i)
        slots[i] = Peak{low + i, 0.0f};

    for (std::int32_t j = 0; j < e.isotope_count; ++j) {
        const Isotope& isotope = e.isotopes[j];
        for (std::int32_t k = 0; k < pattern.peak_count; ++k) {
            const Peak& source = pattern.peaks[k];
            Peak& slot = slots[source.mass + isotope.mass - low];
            slot.intensity = static_cast<float>(static_cast<double>(slot.intensity) +
                                                static_cast<double>(isotope.abundance) *
                                                    static_cast<double>(source.intensity));
        }
    }

    float max = 0.0f;
    for (std::int32_t i = 0; i < n; ++i)
        if (slots[i].intensity > max)
            max = slots[i].intensity;
    for (std::int32_t i = 0; i < n; ++i)
        slots[i].intensity = static_cast<float>(static_cast<double>(slots[i].intensity) / max);

    for (std::int32_t i = 0; i < n;) {
        if (slots[i].intensity < INTENSITY_FLOOR) {
            std::memmove(&slots[i], &slots[i + 1], static_cast<std::size_t>(n - i - 1) * sizeof(Peak));
            --n;
        } else {
            ++i;
        }
    }

    std::free(pattern.peaks);
    pattern = Pattern{slots, n, low, high};
    return true;
}

bool compute_pattern_reference(const Formula& f, Pattern& result, std::FILE* out)
{
    result = Pattern{static_cast<Peak*>(allocate_peaks(sizeof(Peak))), 1, 0, 0};
    if (result.peaks == nullptr) {
        std::fputs("\nOut of Memory!\n", out);
        result.peak_count = 0;
        return false;
    }
    result.peaks[0] = Peak{0, 1.0f};
    for (int t = 0; t < f.term_count; ++t) {
        for (std::int32_t atom = 0; atom < f.terms[t].count; ++atom) {
            if (!add_element_reference(result, f.terms[t].element)) {
                std::fputs("\nOut of Memory!\n", out);
                return false;
            }
        }
    }
    return true;
}
