// A formula line through blank removal, parsing and the pattern computation, with a few
// extra elements defined so that their symbols parse too. Small patterns are compared bit
// for bit with the literal window walk of the tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "extra_element.h"
#include "formula_parser.h"
#include "fuzz_support.h"
#include "pattern.h"
#include "pattern_checks.h"
#include "pattern_report.h"
#include "reference_pattern.h"

namespace {

// D (one isotope), Xy (two, entered heaviest first) and Qq (far apart, a wide window).
constexpr const char* EXTRA_ELEMENTS = "D\n2 100\n\nXy\n40 30\n12 70\n\nQq\n1 50\n250 50\n\n";

// A pattern costs about atoms × window; past these the computation is valid but slow.
constexpr std::int64_t MAX_ATOMS = 2000;
constexpr std::int64_t MAX_WINDOW = 20000;
// The literal walk shifts the window for every slot it drops: only small ones.
constexpr std::int64_t MAX_REFERENCE_WORK = 50'000'000;

void define_extra_elements()
{
    init_isotope_table();
    reset_extra_elements();
    std::string buffer;
    std::FILE* in = open_input(reinterpret_cast<const std::uint8_t*>(EXTRA_ELEMENTS),
                               std::strlen(EXTRA_ELEMENTS), buffer);
    while (define_extra_element(in, discard_stream())) {
    }
    std::fclose(in);
    require(extra_elements.size() == 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (define_extra_elements(), true);
    (void)ready;

    std::string text(reinterpret_cast<const char*>(data), size);
    std::string expected = text.c_str();
    expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
    remove_spaces(text.data());
    require(expected == text.c_str());

    Formula f{};
    const ParseResult parsed = parse_formula(text.c_str(), f, discard_stream());
    require(f.term_count <= FORMULA_SLOTS);
    if (parsed != PARSE_OK)
        return 0;
    check_formula(f);
    std::int64_t atoms = 0, width = 0;
    formula_size(f, atoms, width);
    if (atoms > MAX_ATOMS || width > MAX_WINDOW)
        return 0;
    Pattern p{};
    require(compute_pattern(f, p, discard_stream()));
    check_pattern(f, p);
    if (atoms * width * width <= MAX_REFERENCE_WORK) {
        Pattern r{};
        require(compute_pattern_reference(f, r, discard_stream()));
        require(r.peak_count == p.peak_count && r.window_low == p.window_low && r.window_high == p.window_high);
        require(std::memcmp(r.peaks, p.peaks, sizeof(Peak) * static_cast<std::size_t>(p.peak_count)) == 0);
        release_pattern(r);
    }
    print_pattern(p, size % 2 == 0, discard_stream());
    return 0;
}
