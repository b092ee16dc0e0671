// The exact masses of the built-in elements' natural isotopes, beside the nominal masses
// and abundances of element_tables.h: what fine isotope structure and any-element searches
// compute with.
#pragma once

#include <cstdint>
#include <span>

namespace masstools {

struct IsotopeMass {
    std::int32_t nominal;  // the isotope's mass number, as in the abundance table
    double mass;           // exact relative atomic mass, u
};

// The isotopes of built-in element `atomic_number` (1 is H, up to 94), in the order of
// builtin_elements()[atomic_number - 1].isotopes; empty outside 1..94.
std::span<const IsotopeMass> builtin_isotope_masses(int atomic_number);

// The exact mass of the element's most abundant isotope (56Fe for iron, 80Se for selenium):
// the monoisotopic mass as the field uses it. 0 outside 1..94.
double monoisotopic_mass(int atomic_number);

}  // namespace masstools
