/*
 * Writes a composition as Hill-order text through one writer built on first call from the default
 * ranges.
 */
#include "masstools/formula_text.h"

#include "masstools/formula_alphabet.h"

namespace masstools {

std::string hill_formula(const Composition& counts)
{
    static const HillWriter rows(rows_alphabet(default_ranges()));
    return rows.text(counts);
}

}  // namespace masstools
