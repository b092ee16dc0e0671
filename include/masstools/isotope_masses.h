// The exact masses of the built-in elements' natural isotopes, beside the nominal masses
// and abundances of element_tables.h: what fine isotope structure, any-element searches and
// ion types compute with. The one table of the built-in elements' symbols is here too, so
// that every lookup of a symbol, at compile time or at run time, reads the same list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace masstools {

struct IsotopeMass {
    std::int32_t nominal;  // the isotope's mass number, as in the abundance table
    double mass;           // exact relative atomic mass, u
};

namespace detail {

struct ElementIsotopes {
    std::string_view symbol;
    std::size_t isotope_count;
};

#include "masstools/isotope_masses_table.h"

}  // namespace detail

inline constexpr int BUILTIN_ELEMENT_COUNT = 94;
static_assert(std::size(detail::BUILTIN_ELEMENT_ISOTOPES) == BUILTIN_ELEMENT_COUNT);

// The atomic number of the built-in element with exactly this symbol (case-sensitive:
// "Co" is cobalt, "CO" none), 0 if there is none.
constexpr int builtin_atomic_number(std::string_view symbol)
{
    for (std::size_t k = 0; k < std::size(detail::BUILTIN_ELEMENT_ISOTOPES); ++k)
        if (detail::BUILTIN_ELEMENT_ISOTOPES[k].symbol == symbol)
            return static_cast<int>(k) + 1;
    return 0;
}

// The symbol of built-in element `atomic_number`; empty outside 1..94.
constexpr std::string_view builtin_symbol(int atomic_number)
{
    if (atomic_number < 1 || atomic_number > BUILTIN_ELEMENT_COUNT)
        return {};
    return detail::BUILTIN_ELEMENT_ISOTOPES[static_cast<std::size_t>(atomic_number - 1)].symbol;
}

// The isotopes of built-in element `atomic_number` (1 is H, up to 94), in the order of
// builtin_elements()[atomic_number - 1].isotopes; empty outside 1..94.
constexpr std::span<const IsotopeMass> builtin_isotope_masses(int atomic_number)
{
    if (atomic_number < 1 || atomic_number > BUILTIN_ELEMENT_COUNT)
        return {};
    std::size_t first = 0;
    for (int z = 1; z < atomic_number; ++z)
        first += detail::BUILTIN_ELEMENT_ISOTOPES[static_cast<std::size_t>(z - 1)].isotope_count;
    return std::span<const IsotopeMass>(detail::BUILTIN_ISOTOPE_MASSES + first,
                                        detail::BUILTIN_ELEMENT_ISOTOPES[static_cast<std::size_t>(atomic_number - 1)].isotope_count);
}

// The exact mass of the natural isotope `mass_number` of the built-in element `symbol`
// ("Fe", 56); 0 when there is none. Constant tables take their masses from here, so that no
// isotope's mass is written twice.
constexpr double isotope_mass(std::string_view symbol, std::int32_t mass_number)
{
    for (const IsotopeMass& m : builtin_isotope_masses(builtin_atomic_number(symbol)))
        if (m.nominal == mass_number)
            return m.mass;
    return 0.0;
}

// The exact mass of the element's most abundant isotope (56Fe for iron, 80Se for selenium):
// the monoisotopic mass as the field uses it. 0 outside 1..94.
double monoisotopic_mass(int atomic_number);

}  // namespace masstools
