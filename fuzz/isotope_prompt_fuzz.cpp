// Arbitrary standard input at the isotope prompt: formulas, Q, E and the dialogue after it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "isotope_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    limit_peak_allocations(1 << 16, 1 << 21);
    char program[] = "isotope", fractional[] = "-f";
    char* argv[] = {program, size % 2 ? fractional : nullptr, nullptr};
    std::string buffer;
    std::FILE* in = open_input(data, size, buffer);
    const int status = isotope_main(size % 2 ? 2 : 1, argv, in, discard_stream(), discard_stream());
    std::fclose(in);
    if (status != 0 && status != 1)
        std::abort();
    return 0;
}
