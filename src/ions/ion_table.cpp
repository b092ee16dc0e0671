/*
 * Lookups over ION_ELEMENTS: a symbol's index, with "2H" as another name for the D row; the mass
 * of a count vector; and an entry as a FormulaElement carrying the table's mass.
 */
#include "masstools/ion_table.h"

#include "masstools/element_tables.h"

namespace masstools {

int find_ion_element(std::string_view symbol)
{
    if (symbol == "2H")
        return static_cast<int>(row_index(CompRow::D));
    for (std::size_t i = 0; i < ION_ELEMENTS.size(); ++i)
        if (ION_ELEMENTS[i].symbol == symbol)
            return static_cast<int>(i);
    return -1;
}

double atoms_mass(const ElementCounts& counts)
{
    double mass = 0.0;
    // counts must be indexed like ION_ELEMENTS.
    for (std::size_t i = 0; i < ION_ELEMENTS.size(); ++i)
        mass += counts[i] * ION_ELEMENTS[i].mass;
    return mass;
}

FormulaElement ion_element_entry(std::size_t ion_element)
{
    const IonElement& e = ION_ELEMENTS[ion_element];
    // Label entries with no natural name take H for D, and otherwise their symbol without its
    // first two characters.
    const std::string_view symbol = e.natural.empty() ? std::string_view(e.symbol == "D" ? "H" : e.symbol.substr(2))
                                                      : e.natural;
    const int z = builtin_atomic_number(symbol);
    FormulaElement entry = *make_formula_element(z, e.natural.empty() ? e.mass_number : 0);
    // The table's own mass replaces the one make_formula_element gave.
    entry.mass = e.mass;
    return entry;
}

}  // namespace masstools
