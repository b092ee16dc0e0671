// Arbitrary standard input to the extra-element dialogue, then formulas that name each
// element it defined.
#include <cctype>
#include <cstdint>
#include <string>

#include "element_tables.h"
#include "extra_element.h"
#include "formula_parser.h"
#include "fuzz_support.h"
#include "pattern.h"
#include "pattern_checks.h"
#include "pattern_report.h"

namespace {

// Every element a formula can name has an isotope, lightest first, within the 32-bit masses.
void check_element(std::size_t position)
{
    const ExtraElement& x = extra_elements[position];
    require(std::isupper(static_cast<unsigned char>(x.symbol[0])) &&
            (x.symbol[1] == '\0' || (std::islower(static_cast<unsigned char>(x.symbol[1])) && x.symbol[2] == '\0')));
    const ElementRef ref = find_element(x.symbol);
    require(ref == EXTRA_REF_BASE + static_cast<ElementRef>(position));
    require(x.isotope_count >= 1 && x.first_entry + static_cast<std::size_t>(x.isotope_count) <= extra_isotopes.size());
    const Element e = element_by_ref(ref);
    for (int i = 0; i < e.isotope_count; ++i) {
        require(e.isotopes[i].mass >= 1);
        require(e.isotopes[i].abundance > 0.0f && e.isotopes[i].abundance <= 1.0f);
        require(i == 0 || e.isotopes[i].mass >= e.isotopes[i - 1].mass);
    }
}

void compute(const std::string& text)
{
    Formula f{};
    if (parse_formula(text.c_str(), f, discard_stream()) != PARSE_OK)
        return;
    check_formula(f);
    Pattern p{};
    if (!compute_pattern(f, p, discard_stream()))  // the fuzzing budget ran out
        return;
    check_pattern(f, p);
    print_pattern(p, false, discard_stream());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    init_isotope_table();
    reset_extra_elements();
    limit_peak_allocations(1 << 16, 1 << 21);

    std::string buffer;
    std::FILE* in = open_input(data, size, buffer);
    while (extra_elements.size() < 50 && define_extra_element(in, discard_stream()))
        check_element(extra_elements.size() - 1);
    std::fclose(in);

    for (const ExtraElement& x : extra_elements) {
        const std::string symbol = x.symbol;
        for (const std::string& text : {symbol, symbol + "3", "C6" + symbol + "2H", symbol + "0"})
            compute(text);
    }
    return 0;
}
