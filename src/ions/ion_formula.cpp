/*
 * Builds an ion's formula from a molecule and an ion type, reports its failures as text, and
 * writes a formula as symbols and counts. ion_formula sums, element by element, the molecule times
 * the multiplier plus the added atoms less the removed atoms. It keeps the order in which elements
 * first appear, then checks each total.
 */
#include "masstools/ion_formula.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "masstools/ion_pattern.h"

namespace masstools {

IonFormula ion_formula(const masstools::Formula& molecule, const masstools::IonType& ion)
{
    std::vector<std::pair<masstools::ElementRef, std::int64_t>> atoms;
    const auto add = [&](const masstools::Formula& formula, std::int64_t times) {
        for (const masstools::FormulaTerm& term : formula.terms) {
            if (term.count == 0)
                continue;
            auto same = atoms.begin();
            // The linear search keeps elements in first-seen order: the molecule's first, then the
            // ones the ion adds.
            while (same != atoms.end() && same->first != term.element)
                ++same;
            if (same == atoms.end()) {
                atoms.emplace_back(term.element, 0);
                same = atoms.end() - 1;
            }
            same->second += times * term.count;
        }
    };
    add(molecule, ion.multiplier);
    add(masstools::atoms_formula(ion.added), 1);
    add(masstools::atoms_formula(ion.removed), -1);

    IonFormula result;
    for (const auto& [element, count] : atoms) {
        // A negative total means the ion removes more than the molecule holds; removing H2O from
        // CH4 leaves O at -1.
        if (count < 0) {
            result.error = IonFormulaError::missing_atoms;
            return result;
        }
        if (count > INT32_MAX) {
            result.error = IonFormulaError::too_large;
            return result;
        }
        // Zero totals are left out, so an element removed entirely does not appear.
        if (count > 0)
            result.formula.terms.push_back(masstools::FormulaTerm{element, static_cast<std::int32_t>(count)});
    }
    return result;
}

std::string ion_formula_problem(IonFormulaError error, const masstools::IonType& ion)
{
    switch (error) {
    case IonFormulaError::none: return "";
    case IonFormulaError::missing_atoms: return "has fewer atoms than " + ion.name + " removes";
    case IonFormulaError::too_large: return "has more atoms of one element than the limit as " + ion.name;
    }
    // Reached only for a value outside the enumerators; it gives the same empty text as none.
    return "";
}

std::string formula_text(const masstools::Formula& formula, const masstools::ElementTable& table)
{
    std::string text;
    for (const masstools::FormulaTerm& term : formula.terms) {
        text += table.element_by_ref(term.element).symbol;
        // A count of 1 is written bare, so C1H4 prints as CH4.
        if (term.count != 1)
            text += std::to_string(term.count);
    }
    return text;
}

}  // namespace masstools
