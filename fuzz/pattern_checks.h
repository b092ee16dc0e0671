// What every parsed formula and computed pattern must satisfy, checked by the isotope fuzz
// targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"
#include "masstools/pattern.h"

#include "fuzz_support.h"

// Terms name known elements with counts of at least 0, and the heaviest possible mass
// fits the pattern's 32-bit masses.
inline void check_formula(const masstools::Formula& f, const masstools::ElementTable& table)
{
    require(!f.terms.empty() && f.terms.size() <= static_cast<std::size_t>(masstools::MAX_FORMULA_TERMS));
    std::int64_t heaviest = 0;
    for (const masstools::FormulaTerm& term : f.terms) {
        require(term.element != masstools::NO_ELEMENT && term.count >= 0);
        heaviest += std::int64_t{term.count} * table.last_isotope(term.element).mass;
    }
    require(heaviest <= INT32_MAX);
}

// Atoms in the formula and the width of the final mass window, the two costs of a pattern.
inline void formula_size(const masstools::Formula& f, const masstools::ElementTable& table, std::int64_t& atoms,
                         std::int64_t& width)
{
    atoms = 0;
    width = 0;
    for (const masstools::FormulaTerm& term : f.terms) {
        atoms += term.count;
        width += std::int64_t{term.count} * (table.last_isotope(term.element).mass - table.first_isotope(term.element).mass);
    }
}

// Peaks ascend inside the window, none is below the floor or above 1, the strongest is 1.
inline void check_pattern(const masstools::Formula& f, const masstools::ElementTable& table,
                          const masstools::Pattern& p)
{
    std::int64_t low = 0, high = 0;
    for (const masstools::FormulaTerm& term : f.terms) {
        low += std::int64_t{term.count} * table.first_isotope(term.element).mass;
        high += std::int64_t{term.count} * table.last_isotope(term.element).mass;
    }
    require(p.window_low == low && p.window_high == high);
    require(!p.peaks.empty() && static_cast<std::int64_t>(p.peaks.size()) <= high - low + 1);
    bool strongest = false;
    for (std::size_t i = 0; i < p.peaks.size(); ++i) {
        const masstools::Peak& peak = p.peaks[i];
        require(peak.mass >= low && peak.mass <= high);
        require(i == 0 || peak.mass > p.peaks[i - 1].mass);
        require(!(peak.intensity < masstools::INTENSITY_FLOOR) && peak.intensity <= 1.0f);
        strongest = strongest || peak.intensity == 1.0f;
    }
    require(strongest);
}
