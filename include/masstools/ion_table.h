// The elements an ion type may add or remove: the finder's rows first, then the adduct
// cations and anions, each at one exact mass; atom counts over them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "masstools/comp_elements.h"
#include "masstools/formula_alphabet.h"
#include "masstools/isotope_masses.h"

namespace masstools {

// An element an ion type may add or remove.
struct IonElement {
    std::string_view symbol;   // as written: "Na", "D"; a label "13C" is written [13C]
    double mass;               // exact mass of the monoisotopic isotope, u
    int mass_number;           // that isotope's nominal mass
    std::string_view natural;  // the element whose natural isotopes make its pattern;
                               // empty for a label, which is one isotope only
};

inline constexpr int ION_ELEMENT_COUNT = 26;

// A natural element an adduct brings, at the exact mass of its isotope `mass_number` from the
// isotope table (isotope_masses.h); a symbol or mass number without an entry there does not
// compile.
consteval IonElement adduct_element(std::string_view symbol, int mass_number)
{
    const double mass = isotope_mass(symbol, mass_number);
    if (!(mass > 0.0))
        throw "no such isotope in the isotope table";
    return IonElement{symbol, mass, mass_number, symbol};
}

// The first COMP_ELEMENT_COUNT entries are the finder's rows in row order with the rows'
// own masses, so a molecule's counts carry over unchanged and its mass agrees to the bit.
// Beyond them, the cations and anions that adducts commonly bring, at the isotope table's
// masses, so that [M+K]+ and a formula holding K use the same potassium.
inline constexpr std::array<IonElement, ION_ELEMENT_COUNT> ION_ELEMENTS = {{
    {"C", COMP_ELEMENTS[0].mass, 12, "C"},
    {"13C", COMP_ELEMENTS[1].mass, 13, ""},
    {"H", COMP_ELEMENTS[2].mass, 1, "H"},
    {"D", COMP_ELEMENTS[3].mass, 2, ""},
    {"N", COMP_ELEMENTS[4].mass, 14, "N"},
    {"15N", COMP_ELEMENTS[5].mass, 15, ""},
    {"O", COMP_ELEMENTS[6].mass, 16, "O"},
    {"F", COMP_ELEMENTS[7].mass, 19, "F"},
    {"Na", COMP_ELEMENTS[8].mass, 23, "Na"},
    {"Si", COMP_ELEMENTS[9].mass, 28, "Si"},
    {"P", COMP_ELEMENTS[10].mass, 31, "P"},
    {"S", COMP_ELEMENTS[11].mass, 32, "S"},
    {"Cl", COMP_ELEMENTS[12].mass, 35, "Cl"},
    {"Br", COMP_ELEMENTS[13].mass, 79, "Br"},
    adduct_element("Li", 7),   adduct_element("B", 11),   adduct_element("Mg", 24), adduct_element("K", 39),
    adduct_element("Ca", 40),  adduct_element("Fe", 56),  adduct_element("Cu", 63), adduct_element("Zn", 64),
    adduct_element("Rb", 85),  adduct_element("Ag", 107), adduct_element("I", 127), adduct_element("Cs", 133),
}};

namespace detail {

constexpr bool ion_elements_start_with_finder_rows()
{
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        if (ION_ELEMENTS[i].symbol != COMP_ELEMENTS[i].symbol || ION_ELEMENTS[i].mass != COMP_ELEMENTS[i].mass)
            return false;
    return true;
}

}  // namespace detail

static_assert(detail::ion_elements_start_with_finder_rows(), "the first entries must be the finder's rows in order");

// Atom counts, one per ION_ELEMENTS entry.
using ElementCounts = std::array<int, ION_ELEMENT_COUNT>;

// The entry with this symbol ("13C", "15N" and "2H" name the labels), or -1.
int find_ion_element(std::string_view symbol);

// Sum of count times mass, in table order.
double atoms_mass(const ElementCounts& counts);

// The alphabet entry an ION_ELEMENTS entry names: 13C, 15N and D as labels.
FormulaElement ion_element_entry(std::size_t ion_element);

}  // namespace masstools
