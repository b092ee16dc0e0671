// The formula of an ion of any molecule (isotope reads any): n times its atoms, plus the atoms the
// ion type adds, less those it removes. ion_atoms works on the finder's rows only; a
// formula here may hold any element or label.
#pragma once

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

}  // namespace masstools
