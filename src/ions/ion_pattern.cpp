/*
 * Builds the nominal isotope pattern of the ion that a set of alphabet counts forms, scores it
 * against a measured pattern, and converts either of two atom lists into a Formula. ion_pattern
 * gets the ion's atoms from ion_atoms. It keeps only natural, non-zero entries and sums their
 * rounded monoisotopic masses and heaviest-isotope masses for relative_pattern. pattern_score runs
 * ion_pattern and scores only when no error came back.
 */
#include "masstools/ion_pattern.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "masstools/element_tables.h"

namespace masstools {

IonPatternResult ion_pattern(std::span<const AlphabetEntry> alphabet, std::span<const int> counts,
                             const IonType& ion)
{
    // nullopt means the ion cannot be formed from these counts; the result then holds not_formable
    // and no peaks.
    const std::optional<AlphabetAtoms> atoms = ion_atoms(alphabet, counts, ion);
    if (!atoms) {
        IonPatternResult result;
        result.error = PatternScoreError::not_formable;
        return result;
    }
    const ElementTable table;
    Formula formula;
    std::int64_t monoisotopic = 0, heaviest = 0, atom_count = 0;
    for (std::size_t i = 0; i < atoms->elements.size(); ++i) {
        const FormulaElement& element = atoms->elements[i].element;
        const int n = atoms->counts[i];
        // Entries with a mass number are single labelled isotopes. They are left out of the
        // formula, both masses and the atom count, so labels add nothing to this pattern.
        if (n == 0 || element.mass_number != 0)
            continue;
        const ElementRef ref = element.atomic_number;
        formula.terms.push_back(FormulaTerm{ref, n});
        // Each atom's mass is rounded before it is multiplied: 6 atoms of mass 12.0 add 72.
        monoisotopic += std::int64_t{n} * std::llround(element.mass);
        // The heaviest reachable mass: every atom taken at its element's last isotope in the
        // table.
        heaviest += std::int64_t{n} * table.last_isotope(ref).mass;
        atom_count += n;
    }
    return relative_pattern(formula, table, monoisotopic, heaviest, atom_count);
}

PatternScoreResult pattern_score(std::span<const AlphabetEntry> alphabet, std::span<const int> counts,
                                 const IonType& ion, const std::vector<RelativePeak>& measured)
{
    PatternScoreResult result;
    const IonPatternResult computed = ion_pattern(alphabet, counts, ion);
    result.error = computed.error;
    // Without a pattern the score keeps its default and only the error is passed on.
    if (computed.error == PatternScoreError::none)
        result.score = pattern_score(computed.peaks, measured);
    return result;
}

// Counts are indexed like ION_ELEMENTS. Natural entries are found by their natural name and D by
// its own label. Any other entry is labelled by the last character of its symbol and its mass
// number.
Formula atoms_formula(const ElementCounts& atoms)
{
    // Static, so the table is built once and shared by every call.
    static const ElementTable table;
    Formula formula;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (atoms[i] == 0)
            continue;
        const IonElement& element = ION_ELEMENTS[i];
        ElementRef ref = NO_ELEMENT;
        if (!element.natural.empty())
            ref = table.find_element(element.natural);
        else if (element.symbol == "D")
            ref = deuterium_label();
        else
            ref = find_label(element.symbol.substr(element.symbol.size() - 1), element.mass_number);
        formula.terms.push_back(FormulaTerm{ref, atoms[i]});
    }
    return formula;
}

Formula atoms_formula(const AlphabetAtoms& atoms)
{
    const std::span<const Element> builtin = builtin_elements();
    Formula formula;
    for (std::size_t i = 0; i < atoms.elements.size(); ++i) {
        if (atoms.counts[i] == 0)
            continue;
        const FormulaElement& e = atoms.elements[i].element;
        // A zero mass number makes the atomic number the reference itself. Otherwise the label is
        // found by the built-in symbol at atomic_number - 1, so the built-in list starts at atomic
        // number 1.
        const ElementRef ref = e.mass_number == 0
                                   ? static_cast<ElementRef>(e.atomic_number)
                                   : find_label(builtin[static_cast<std::size_t>(e.atomic_number - 1)].symbol,
                                                e.mass_number);
        formula.terms.push_back(FormulaTerm{ref, atoms.counts[i]});
    }
    return formula;
}

}  // namespace masstools
