// Arbitrary standard input to the extra-element dialogue, then formulas that name each
// element it defined.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "extra_element.h"
#include "fuzz_support.h"
#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"
#include "masstools/pattern.h"
#include "pattern_checks.h"
#include "report/pattern_report.h"

namespace {

using masstools::ElementTable;

// Every element a formula can name has an isotope, lightest first, within the 32-bit masses.
void check_element(const ElementTable& table, std::size_t position)
{
    // An extra element's ref is EXTRA_REF_BASE plus its place in definition order, so position 0
    // is the first element defined.
    const masstools::ElementRef ref = masstools::EXTRA_REF_BASE + static_cast<masstools::ElementRef>(position);
    const masstools::Element e = table.element_by_ref(ref);
    const std::string_view symbol = e.symbol;
    require((symbol.size() == 1 || symbol.size() == 2) && std::isupper(static_cast<unsigned char>(symbol[0])) &&
            (symbol.size() == 1 || std::islower(static_cast<unsigned char>(symbol[1]))));
    // Looking the symbol up must lead back to this very ref and not to any other element.
    require(table.find_element(symbol) == ref);
    require(!e.isotopes.empty());
    for (std::size_t i = 0; i < e.isotopes.size(); ++i) {
        require(e.isotopes[i].mass >= 1);
        require(e.isotopes[i].abundance > 0.0f && e.isotopes[i].abundance <= 1.0f);
        // Masses may repeat but never decrease from one isotope to the next.
        require(i == 0 || e.isotopes[i].mass >= e.isotopes[i - 1].mass);
    }
}

void compute(const std::string& text, const ElementTable& table, masstools::PeakAllocator& allocator)
{
    const masstools::ParseResult parsed = masstools::parse_formula(text, table);
    // A formula the parser refuses is not a finding; only accepted formulas go on to the pattern.
    if (parsed.error != masstools::ParseError::none)
        return;
    check_formula(parsed.formula, table);
    const masstools::PatternResult r = masstools::compute_pattern(parsed.formula, table, allocator);
    if (r.error != masstools::PatternError::none)  // the fuzzing budget ran out
        return;
    check_pattern(parsed.formula, table, r.pattern);
    isotope::print_pattern(r.pattern, false, discard_stream());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ElementTable table;
    // One array may hold at most 65,536 peaks and the whole input at most 2,097,152. This one
    // budget is shared by every compute call below.
    PeakBudget budget(1 << 16, 1 << 21);

    std::string buffer;
    std::FILE* in = open_input(data, size, buffer);
    // Definitions go on until the dialogue defines nothing more or 50 elements exist. Each new
    // element is checked as soon as it is added, at the last position.
    while (table.extra_element_count() < 50 && isotope::define_extra_element(table, in, discard_stream()))
        check_element(table, table.extra_element_count() - 1);
    std::fclose(in);

    for (std::size_t position = 0; position < table.extra_element_count(); ++position) {
        const std::string symbol(
            table.element_by_ref(masstools::EXTRA_REF_BASE + static_cast<masstools::ElementRef>(position)).symbol);
        // Each symbol is tried alone, with a count of 3, beside carbon and hydrogen, and with a
        // zero count.
        for (const std::string& text : {symbol, symbol + "3", "C6" + symbol + "2H", symbol + "0"})
            compute(text, table, budget);
    }
    return 0;
}
