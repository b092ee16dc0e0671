// Formula text in the labelled notation ([13C], 13C2., D, full stops) against the grammar
// before it: what that grammar accepts must read the same, and what it refuses without the
// new notation must stay refused the same way. The first bytes also make a composition whose
// Hill text must read back into the same atoms.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "masstools/formula_parser.h"
#include "masstools/formula_text.h"
#include "reference_formula.h"
#include "fuzz_support.h"

namespace {

bool same(const masstools::ParseResult& a, const masstools::ParseResult& b)
{
    if (a.error != b.error || a.formula.terms.size() != b.formula.terms.size())
        return false;
    for (std::size_t i = 0; i < a.formula.terms.size(); ++i)
        if (a.formula.terms[i].element != b.formula.terms[i].element ||
            a.formula.terms[i].count != b.formula.terms[i].count)
            return false;
    return true;
}

masstools::ElementTable with_extra_elements()
{
    masstools::ElementTable table;
    require(table.add_extra_element("Xy", {{12, 0.5f}, {40, 0.5f}}) == masstools::ElementError::none);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const masstools::ElementTable table = with_extra_elements();
    const std::string text(reinterpret_cast<const char*>(data), size);

    const masstools::ParseResult classic = parse_formula_classic(text, table);
    std::string content;
    for (const char c : text)
        if (c != '\r' && c != '\n')
            content += c;
    const bool new_notation = content.find_first_of("[].") != std::string::npos ||
                              (!content.empty() && content[0] >= '0' && content[0] <= '9');
    for (const masstools::BareD bare_d : {masstools::BareD::unknown, masstools::BareD::deuterium}) {
        const masstools::ParseResult parsed = masstools::parse_formula(text, table, bare_d);
        require(parsed.formula.terms.size() <= masstools::MAX_FORMULA_TERMS + 1u);
        if (classic.error == masstools::ParseError::none ||
            (!new_notation && bare_d == masstools::BareD::unknown))
            require(same(parsed, classic));
        for (const masstools::FormulaTerm& term : parsed.formula.terms)
            require(term.element != masstools::NO_ELEMENT && term.count >= 0);
    }

    // A composition from the first 14 bytes: its Hill text reads back into the same atoms.
    if (size >= masstools::COMP_ELEMENT_COUNT) {
        masstools::Composition counts{};
        for (std::size_t i = 0; i < counts.size(); ++i)
            counts[i] = data[i] % 8;
        const std::string hill = masstools::hill_formula(counts);
        const masstools::ParseResult back = masstools::parse_formula(hill, table, masstools::BareD::deuterium);
        if (hill.empty()) {
            require(back.error == masstools::ParseError::bad_formula);
        } else {
            require(back.error == masstools::ParseError::none);
            int atoms = 0;
            for (const masstools::FormulaTerm& term : back.formula.terms)
                atoms += term.count;
            int expected = 0;
            for (const int count : counts)
                expected += count;
            require(atoms == expected);
        }
    }
    return 0;
}
