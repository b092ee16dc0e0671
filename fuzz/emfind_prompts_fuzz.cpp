// Arbitrary standard input at the comment and mass prompts of emfind. The ranges are small
// so that every search is tiny and the fuzzer's time goes into the reading.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "emfind_driver.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    char program[] = "emfind";
    char c[] = "-C0-3", h[] = "-H0-6", n[] = "-N0-2", o[] = "-O0-2", charge[] = "-p";
    // The charge adds the electron mass, another path through the report.
    char* argv[] = {program, c, h, n, o, size % 2 ? charge : nullptr, nullptr};
    const int argc = size % 2 ? 6 : 5;
    std::string buffer;
    std::FILE* in = open_input(data, size, buffer);
    const int status =
        emfind::emfind_main(argc, argv, in, discard_stream(), discard_stream(), emfind::Program::emfind);
    std::fclose(in);
    if (status != 0)
        std::abort();
    return 0;
}
