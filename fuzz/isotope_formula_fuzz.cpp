// A formula line through blank removal, parsing and the pattern computation, with a few
// extra elements defined so that their symbols parse too. Small patterns are compared bit
// for bit with the literal window walk of the tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "extra_element.h"
#include "fuzz_support.h"
#include "masstools/formula_parser.h"
#include "masstools/pattern.h"
#include "pattern_checks.h"
#include "report/pattern_report.h"
#include "reference_pattern.h"

namespace {

// D (one isotope), Xy (two, entered heaviest first) and Qq (far apart, a wide window).
constexpr const char* EXTRA_ELEMENTS = "D\n2 100\n\nXy\n40 30\n12 70\n\nQq\n1 50\n250 50\n\n";

// A pattern costs about atoms × window; past these the computation is valid but slow.
constexpr std::int64_t MAX_ATOMS = 2000;
constexpr std::int64_t MAX_WINDOW = 20000;
// The literal walk shifts the window for every slot it drops: only small ones.
constexpr std::int64_t MAX_REFERENCE_WORK = 50'000'000;

masstools::ElementTable with_extra_elements()
{
    masstools::ElementTable table;
    std::string buffer;
    std::FILE* in = open_input(reinterpret_cast<const std::uint8_t*>(EXTRA_ELEMENTS),
                               std::strlen(EXTRA_ELEMENTS), buffer);
    while (isotope::define_extra_element(table, in, discard_stream())) {
    }
    std::fclose(in);
    require(table.extra_element_count() == 3);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const masstools::ElementTable table = with_extra_elements();

    std::string text(reinterpret_cast<const char*>(data), size);
    std::string expected = text.c_str();
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    const std::size_t length = masstools::remove_spaces(text.data());
    require(expected == text.c_str() && length == expected.size());

    // As the program reads a line: up to its first NUL byte.
    const masstools::ParseResult parsed = masstools::parse_formula(text.c_str(), table);
    require(parsed.formula.terms.size() <= masstools::MAX_FORMULA_TERMS + 1u);
    if (parsed.error != masstools::ParseError::none)
        return 0;
    const masstools::Formula& f = parsed.formula;
    check_formula(f, table);
    std::int64_t atoms = 0, width = 0;
    formula_size(f, table, atoms, width);
    if (atoms > MAX_ATOMS || width > MAX_WINDOW)
        return 0;
    const masstools::PatternResult fast = masstools::compute_pattern(f, table);
    require(fast.error == masstools::PatternError::none);
    const masstools::Pattern& p = fast.pattern;
    check_pattern(f, table, p);
    if (atoms * width * width <= MAX_REFERENCE_WORK) {
        const masstools::PatternResult literal = compute_pattern_reference(f, table);
        require(literal.error == masstools::PatternError::none);
        const masstools::Pattern& r = literal.pattern;
        require(r.peaks.size() == p.peaks.size() && r.window_low == p.window_low && r.window_high == p.window_high);
        require(std::memcmp(r.peaks.data(), p.peaks.data(), sizeof(masstools::Peak) * p.peaks.size()) == 0);
    }
    isotope::print_pattern(p, size % 2 == 0, discard_stream());
    return 0;
}
