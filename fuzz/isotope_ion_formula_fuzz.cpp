// An ion type applied to any formula isotope reads (--ion with --fine or --resolution): the
// ion's formula holds each element's count as n M + added - removed, never below zero, or
// the refusal says why.
#include <cstdint>
#include <map>
#include <string_view>

#include "fuzz_support.h"
#include "masstools/ion_formula.h"
#include "masstools/ion_pattern.h"

// The input: the ion type, a line feed, the formula.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos)
        return 0;
    const masstools::IonTypeResult ion = masstools::parse_ion_type(text.substr(0, newline));
    static const masstools::ElementTable table;
    const masstools::ParseResult molecule =
        masstools::parse_formula(text.substr(newline + 1), table, masstools::BareD::deuterium);
    if (ion.error.error != masstools::IonError::none || molecule.error != masstools::ParseError::none)
        return 0;

    std::map<masstools::ElementRef, std::int64_t> expected;
    for (const masstools::FormulaTerm& t : molecule.formula.terms)
        expected[t.element] += std::int64_t{ion.ion.multiplier} * t.count;
    for (const masstools::FormulaTerm& t : masstools::atoms_formula(ion.ion.added).terms)
        expected[t.element] += t.count;
    for (const masstools::FormulaTerm& t : masstools::atoms_formula(ion.ion.removed).terms)
        expected[t.element] -= t.count;
    bool negative = false, large = false;
    for (const auto& [element, count] : expected) {
        negative = negative || count < 0;
        large = large || count > INT32_MAX;
    }

    const masstools::IonFormula result = masstools::ion_formula(molecule.formula, ion.ion);
    if (negative || large) {
        require(result.error != masstools::IonFormulaError::none);
        return 0;
    }
    require(result.error == masstools::IonFormulaError::none);
    std::size_t non_zero = 0;
    for (const auto& [element, count] : expected)
        non_zero += count > 0 ? 1 : 0;
    require(result.formula.terms.size() == non_zero);
    for (const masstools::FormulaTerm& t : result.formula.terms)
        require(t.count > 0 && expected[t.element] == t.count);
    return 0;
}
