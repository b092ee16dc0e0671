// What every computed pattern must satisfy, checked by the isotope fuzz targets.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "element_tables.h"
#include "formula_parser.h"
#include "pattern.h"

inline void require(bool ok)
{
    if (!ok)
        std::abort();
}

// Terms name known elements with counts of at least 0, and the heaviest possible mass
// fits the pattern's 32-bit masses.
inline void check_formula(const Formula& f)
{
    require(f.term_count >= 1 && f.term_count <= MAX_FORMULA_TERMS);
    std::int64_t heaviest = 0;
    for (int t = 0; t < f.term_count; ++t) {
        require(f.terms[t].element != NO_ELEMENT && f.terms[t].count >= 0);
        heaviest += std::int64_t{f.terms[t].count} * last_isotope(f.terms[t].element).mass;
    }
    require(heaviest <= INT32_MAX);
}

// Atoms in the formula and the width of the final mass window, the two costs of a pattern.
inline void formula_size(const Formula& f, std::int64_t& atoms, std::int64_t& width)
{
    atoms = 0;
    width = 0;
    for (int t = 0; t < f.term_count; ++t) {
        const ElementRef e = f.terms[t].element;
        atoms += f.terms[t].count;
        width += std::int64_t{f.terms[t].count} * (last_isotope(e).mass - first_isotope(e).mass);
    }
}

// Peaks ascend inside the window, none is below the floor or above 1, the strongest is 1.
inline void check_pattern(const Formula& f, const Pattern& p)
{
    std::int64_t low = 0, high = 0;
    for (int t = 0; t < f.term_count; ++t) {
        low += std::int64_t{f.terms[t].count} * first_isotope(f.terms[t].element).mass;
        high += std::int64_t{f.terms[t].count} * last_isotope(f.terms[t].element).mass;
    }
    require(p.window_low == low && p.window_high == high);
    require(p.peak_count >= 1 && p.peak_count <= high - low + 1);
    bool strongest = false;
    for (int i = 0; i < p.peak_count; ++i) {
        const Peak& peak = p.peaks[i];
        require(peak.mass >= low && peak.mass <= high);
        require(i == 0 || peak.mass > p.peaks[i - 1].mass);
        require(!(peak.intensity < INTENSITY_FLOOR) && peak.intensity <= 1.0f);
        strongest = strongest || peak.intensity == 1.0f;
    }
    require(strongest);
}
