#include "float_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/compile.h>
#include <fmt/format.h>

// libstdc++ defines the macro once it has the floating-point overloads; libc++ 14 has
// only the integer ones.
#if defined(__cpp_lib_to_chars) && !defined(__EMSCRIPTEN__)
#define MASSTOOLS_FLOAT_TO_CHARS 1
#endif

namespace masstools::cli {

namespace detail {

namespace {

// fmt's "{}" writes the shortest digits that read back (the nearest of them), but lays
// them out by its own rule: fixed up to 16 integer digits, and an integer padded with
// zeros. Its digits are read back out and laid out as std::to_chars does.
template <typename T>
char* shortest(char* text, char* end, T value)
{
    char written[48];
    char* const written_end = fmt::format_to(written, FMT_COMPILE("{}"), value);
    *written_end = '\0';  // for the exponent's std::atoi
    const char* const stop = written_end;
    const char* at = written;
    char* out = text;
    if (*at == '-')
        *out++ = *at++;
    if (!std::isfinite(value))  // "inf", "nan", as std::to_chars writes them
        return std::copy(at, stop, out);

    // The digits without their point; value ~ 0.digits * 10^(integer_digits + power).
    char digits[24];
    int count = 0;
    int integer_digits = -1;
    int leading_zeros = 0;
    for (; at != stop && *at != 'e'; ++at) {
        if (*at == '.') {
            integer_digits = count + leading_zeros;
            continue;
        }
        if (count == 0 && *at == '0')
            ++leading_zeros;
        else
            digits[count++] = *at;
    }
    if (integer_digits < 0)
        integer_digits = count + leading_zeros;
    if (count == 0) {
        *out++ = '0';
        return out;
    }
    const int power = at == stop ? 0 : std::atoi(at + 1);
    int exponent = power + integer_digits - leading_zeros - 1;  // value ~ d.ddd * 10^exponent
    while (count > 1 && digits[count - 1] == '0')
        --count;

    // Both forms' lengths without the sign; fixed wins a tie.
    const int exponent_digits = std::abs(exponent) >= 100 ? 3 : 2;
    const int scientific_length = count + (count > 1 ? 1 : 0) + 2 + exponent_digits;
    const int fixed_length = exponent >= 0 ? std::max(count, exponent + 1) + (count > exponent + 1 ? 1 : 0)
                                           : 2 + (-exponent - 1) + count;
    if (fixed_length <= scientific_length) {
        if (exponent + 1 >= count) {
            // An integer: std::to_chars writes its exact digits, not zeros after the shortest.
            return fmt::format_to_n(out, static_cast<std::size_t>(end - out), FMT_COMPILE("{:.0f}"),
                                    std::fabs(static_cast<double>(value)))
                .out;
        }
        if (exponent >= 0) {
            out = std::copy(digits, digits + exponent + 1, out);
            *out++ = '.';
            return std::copy(digits + exponent + 1, digits + count, out);
        }
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy(digits, digits + count, out);
    }
    *out++ = digits[0];
    if (count > 1) {
        *out++ = '.';
        out = std::copy(digits + 1, digits + count, out);
    }
    return fmt::format_to_n(out, static_cast<std::size_t>(end - out), FMT_COMPILE("e{}{:02}"), exponent < 0 ? '-' : '+',
                            std::abs(exponent))
        .out;
}

}  // namespace

char* fmt_shortest_chars(char* text, char* end, double value) { return shortest(text, end, value); }
char* fmt_shortest_chars(char* text, char* end, float value) { return shortest(text, end, value); }

char* fmt_fixed_chars(char* text, char* end, double value, int precision)
{
    return fmt::format_to_n(text, static_cast<std::size_t>(end - text), "{:.{}f}", value, precision).out;
}

}  // namespace detail

#if MASSTOOLS_FLOAT_TO_CHARS
char* shortest_chars(char* text, char* end, double value) { return std::to_chars(text, end, value).ptr; }
char* shortest_chars(char* text, char* end, float value) { return std::to_chars(text, end, value).ptr; }
char* fixed_chars(char* text, char* end, double value, int precision)
{
    return std::to_chars(text, end, value, std::chars_format::fixed, precision).ptr;
}
#else
char* shortest_chars(char* text, char* end, double value) { return detail::fmt_shortest_chars(text, end, value); }
char* shortest_chars(char* text, char* end, float value) { return detail::fmt_shortest_chars(text, end, value); }
char* fixed_chars(char* text, char* end, double value, int precision)
{
    return detail::fmt_fixed_chars(text, end, value, precision);
}
#endif

}  // namespace masstools::cli
