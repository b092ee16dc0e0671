#include "pattern_report.h"

void print_pattern(Pattern& pattern, bool fractional, std::FILE* out)
{
    double sum = 0.0;
    float max = 0.0f;
    for (std::int32_t i = 0; i < pattern.peak_count; ++i) {
        sum += pattern.peaks[i].intensity;
        if (pattern.peaks[i].intensity > max)
            max = pattern.peaks[i].intensity;
    }

    // The shown values are stored back in single precision, and the bars are measured
    // from those rounded values.
    const double scale = fractional ? max / sum : max * 100.0;
    for (std::int32_t i = 0; i < pattern.peak_count; ++i) {
        float& intensity = pattern.peaks[i].intensity;
        intensity = static_cast<float>(fractional ? intensity / sum : intensity * 100.0);
    }

    char bar[BAR_WIDTH + 1];
    for (std::int32_t i = 0; i < pattern.peak_count; ++i) {
        const Peak& peak = pattern.peaks[i];
        const double length = peak.intensity * 60.0 / scale + 0.5;
        // Truncation toward zero rounds half up; the bound only guards the buffer.
        const int stars = length >= BAR_WIDTH ? BAR_WIDTH : length > 0.0 ? static_cast<int>(length) : 0;
        for (int s = 0; s < stars; ++s)
            bar[s] = '*';
        bar[stars] = '\0';
        std::fprintf(out, fractional ? "%5d%8.4f  |%s\n" : "%5d%8.2f  |%s\n", peak.mass,
                     static_cast<double>(peak.intensity), bar);
    }
    std::fputs("\n", out);
    release_pattern(pattern);
}
