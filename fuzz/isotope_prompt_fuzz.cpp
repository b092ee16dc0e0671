// Arbitrary standard input at the isotope prompt: formulas, Q, E and the dialogue after it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "isotope_driver.h"

namespace {

// isotope folds one atom at a time, so C99999999 is a valid formula that takes minutes; the
// fuzzer must spend its time elsewhere. Atoms asked for by one input, at most:
constexpr long MAX_ATOMS = 5000;

bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool is_letter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The counts written after a letter, added up, with blanks dropped as the driver drops them.
// Counts over several lines are added too: an estimate from above.
long atoms_asked(const std::uint8_t* data, std::size_t size)
{
    long total = 0, count = 0;
    bool in_count = false, after_letter = false;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t c = data[i];
        if (c == ' ')
            continue;
        if (is_digit(c) && (in_count || after_letter)) {
            count = std::min(count * 10 + (c - '0'), 1'000'000'000L);
            in_count = true;
            after_letter = false;
            continue;
        }
        total = std::min(total + count, 1'000'000'000L);
        count = 0;
        in_count = false;
        after_letter = is_letter(c);
    }
    return total + count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (atoms_asked(data, size) > MAX_ATOMS)
        return 0;
    // Extra elements with many isotopes far apart can still make wide patterns.
    PeakBudget budget(1 << 16, 1 << 21);
    char program[] = "isotope", fractional[] = "-f";
    char* argv[] = {program, size % 2 ? fractional : nullptr, nullptr};
    std::string buffer;
    std::FILE* in = open_input(data, size, buffer);
    const int status = isotope::isotope_main(size % 2 ? 2 : 1, argv, in, discard_stream(), discard_stream(), budget);
    std::fclose(in);
    if (status != 0 && status != 1)
        std::abort();
    return 0;
}
