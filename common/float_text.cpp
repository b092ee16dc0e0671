#include "float_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

// libstdc++ defines the macro once it has the floating-point overloads; libc++ 14 has
// only the integer ones.
#if defined(__cpp_lib_to_chars) && !defined(__EMSCRIPTEN__)
#define MASSTOOLS_FLOAT_TO_CHARS 1
#endif

namespace masstools::cli {

namespace detail {

namespace {

double read_back(const char* text, double) { return std::strtod(text, nullptr); }
float read_back(const char* text, float) { return std::strtof(text, nullptr); }

// The fewest significant digits that read back as value, found by asking printf for one
// digit more at a time: "%.*e" rounds the exact binary value, so the first precision that
// reads back is the shortest, and its digits are the ones nearest the value.
template <typename T>
char* shortest(char* text, char* end, T value, int max_digits)
{
    if (std::isnan(value)) {
        const char* word = std::signbit(value) ? "-nan" : "nan";
        return std::copy(word, word + std::strlen(word), text);
    }
    if (std::isinf(value)) {
        const char* word = value < 0 ? "-inf" : "inf";
        return std::copy(word, word + std::strlen(word), text);
    }
    // Ask printf for one more digit at a time: the first length at which the nearest digits,
    // or their neighbour one unit away in the last digit, read back is the shortest. Of
    // those, the nearest digits win, as std::to_chars picks the closest shortest text.
    char scientific[48];
    bool negative = false;
    std::uint64_t mantissa = 0;
    int exponent = 0;
    for (int digits = 1; digits <= max_digits; ++digits) {
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, static_cast<double>(value));
        const char* at = scientific;
        negative = *at == '-';
        if (negative)
            ++at;
        mantissa = 0;
        for (; *at != 'e'; ++at)
            if (*at != '.')
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
        exponent = std::atoi(at + 1) - (digits - 1);  // value ~ mantissa * 10^exponent
        if (read_back(scientific, value) == value || digits == max_digits)
            break;
        bool found = false;
        for (const std::uint64_t neighbour : {mantissa + 1, mantissa - 1}) {
            char text[48];
            std::snprintf(text, sizeof text, "%s%llue%d", negative ? "-" : "",
                          static_cast<unsigned long long>(neighbour), exponent);
            if (neighbour != 0 && read_back(text, value) == value) {
                mantissa = neighbour;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    char mantissa_text[24];
    int count = std::snprintf(mantissa_text, sizeof mantissa_text, "%llu", static_cast<unsigned long long>(mantissa));
    exponent += count - 1;  // now value ~ d.ddd * 10^exponent
    while (count > 1 && mantissa_text[count - 1] == '0')
        --count;
    const char* const digits_of = mantissa_text;

    // Both forms' lengths without the sign; fixed wins a tie.
    const int exponent_digits = std::abs(exponent) >= 100 ? 3 : 2;
    const int scientific_length = count + (count > 1 ? 1 : 0) + 2 + exponent_digits;
    int fixed_length = 0;
    if (exponent >= 0)
        fixed_length = std::max(count, exponent + 1) + (count > exponent + 1 ? 1 : 0);
    else
        fixed_length = 2 + (-exponent - 1) + count;

    char* out = text;
    if (negative)
        *out++ = '-';
    if (fixed_length <= scientific_length) {
        if (exponent + 1 >= count) {
            // An integer: std::to_chars writes its exact digits, not zeros after the shortest.
            out += std::snprintf(out, static_cast<std::size_t>(end - out), "%.0f", std::fabs(static_cast<double>(value)));
        } else if (exponent >= 0) {
            for (int i = 0; i <= exponent; ++i)
                *out++ = i < count ? digits_of[i] : '0';
            if (count > exponent + 1) {
                *out++ = '.';
                out = std::copy(digits_of + exponent + 1, digits_of + count, out);
            }
        } else {
            *out++ = '0';
            *out++ = '.';
            out = std::fill_n(out, -exponent - 1, '0');
            out = std::copy(digits_of, digits_of + count, out);
        }
    } else {
        *out++ = digits_of[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits_of + 1, digits_of + count, out);
        }
        out += std::snprintf(out, static_cast<std::size_t>(end - out), "e%c%02d", exponent < 0 ? '-' : '+',
                             std::abs(exponent));
    }
    return out;
}

}  // namespace

char* fallback_shortest_chars(char* text, char* end, double value) { return shortest(text, end, value, 17); }
char* fallback_shortest_chars(char* text, char* end, float value) { return shortest(text, end, value, 9); }

char* fallback_fixed_chars(char* text, char* end, double value, int precision)
{
    const int length = std::snprintf(text, static_cast<std::size_t>(end - text), "%.*f", precision, value);
    return text + std::min<std::ptrdiff_t>(std::max(length, 0), end - text - 1);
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
char* shortest_chars(char* text, char* end, double value) { return detail::fallback_shortest_chars(text, end, value); }
char* shortest_chars(char* text, char* end, float value) { return detail::fallback_shortest_chars(text, end, value); }
char* fixed_chars(char* text, char* end, double value, int precision)
{
    return detail::fallback_fixed_chars(text, end, value, precision);
}
#endif

}  // namespace masstools::cli
