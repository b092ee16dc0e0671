/*
 * Gives the mass of a built-in element's most abundant isotope, or 0.0 when the element has no
 * masses.
 */
#include "masstools/isotope_masses.h"

#include <cstddef>

#include "masstools/element_tables.h"

namespace masstools {

double monoisotopic_mass(int atomic_number)
{
    const std::span<const IsotopeMass> masses = builtin_isotope_masses(atomic_number);
    if (masses.empty())
        return 0.0;
    const std::span<const Isotope> isotopes = builtin_elements()[static_cast<std::size_t>(atomic_number - 1)].isotopes;
    std::size_t best = 0;
    // Strict > keeps the first of equally abundant isotopes.
    for (std::size_t i = 1; i < isotopes.size(); ++i)
        if (isotopes[i].abundance > isotopes[best].abundance)
            best = i;
    return masses[best].mass;
}

}  // namespace masstools
