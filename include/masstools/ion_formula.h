// The formula of an ion of any molecule (isotope reads any): n times its atoms, plus the atoms the
// ion type adds, less those it removes. ion_atoms works on the finder's rows only; a
// formula here may hold any element or label.
#pragma once

#include <string>

#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"
#include "masstools/ion_types.h"

namespace masstools {

enum class IonFormulaError {
    none,
    missing_atoms,  // the ion removes more atoms of an element than n M holds
    too_large,      // a count leaves the 32-bit range
};

struct IonFormula {
    IonFormulaError error = IonFormulaError::none;
    masstools::Formula formula;  // one term per element, in the order first named
};

IonFormula ion_formula(const masstools::Formula& molecule, const masstools::IonType& ion);

// What follows the quoted formula in a message when its ion cannot be formed; empty for none.
std::string ion_formula_problem(IonFormulaError error, const masstools::IonType& ion);

// The ion's formula as text isotope reads back: each element with its count, in the order
// the formula holds them ("C6H13O6" for C6H12O6 as [M+H]+).
std::string formula_text(const masstools::Formula& formula, const masstools::ElementTable& table);

}  // namespace masstools
