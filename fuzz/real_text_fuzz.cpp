// The WebAssembly build's number text against the standard library's: the bytes read as
// text must stop and read as std::from_chars does, and read as a double or a float must
// print as std::to_chars prints them.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include "masstools/real_chars.h"
#include "float_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* first = reinterpret_cast<const char*>(data);
    double want = 0.0;
    double got = 0.0;
    const auto expected = std::from_chars(first, first + size, want, std::chars_format::general);
    const auto actual = masstools::detail::real_from_chars(first, first + size, got);
    if (expected.ptr != actual.ptr || expected.ec != actual.ec ||
        (expected.ec == std::errc() && std::memcmp(&want, &got, sizeof want) != 0 && want == want))
        __builtin_trap();

    char native[64];
    char fallback[64];
    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        const std::string a(native, std::to_chars(native, native + sizeof native, value).ptr);
        const std::string b(fallback, masstools::cli::detail::fmt_shortest_chars(fallback, fallback + sizeof fallback, value));
        if (value == value && a != b)
            __builtin_trap();
    }
    if (size >= sizeof(float)) {
        float value;
        std::memcpy(&value, data, sizeof value);
        const std::string a(native, std::to_chars(native, native + sizeof native, value).ptr);
        const std::string b(fallback, masstools::cli::detail::fmt_shortest_chars(fallback, fallback + sizeof fallback, value));
        if (value == value && a != b)
            __builtin_trap();
    }
    return 0;
}
