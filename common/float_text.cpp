#include "float_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <type_traits>

// libstdc++ defines the macro once it has the floating-point overloads; libc++ 14 has
// only the integer ones.
#if defined(__cpp_lib_to_chars) && !defined(__EMSCRIPTEN__)
#define MASSTOOLS_FLOAT_TO_CHARS 1
#endif

namespace masstools::cli {

namespace detail {

namespace {

constexpr double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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
    // The shortest length is found by bisection over 1..max_digits, one printf of all the
    // digits and a strtod per try, as printf once per length is far too slow in the browser.
    // At a length, the nearest digits read back, or their neighbour one unit away in the
    // last digit does (the shortest is not always the nearest); the nearest win, as
    // std::to_chars picks the closest shortest text.
    char full[48];
    std::snprintf(full, sizeof full, "%.*e", max_digits - 1, static_cast<double>(value));
    const bool negative = full[0] == '-';
    char all_digits[24];
    int all_count = 0;
    const char* at = full + (negative ? 1 : 0);
    for (; *at != 'e'; ++at)
        if (*at != '.')
            all_digits[all_count++] = *at;
    const int full_exponent = std::atoi(at + 1);

    struct Digits {
        std::uint64_t mantissa;
        int exponent;  // value ~ mantissa * 10^exponent
    };
    const auto nearest = [&](int length) {
        Digits d{0, full_exponent - (length - 1)};
        for (int i = 0; i < length; ++i)
            d.mantissa = d.mantissa * 10 + static_cast<std::uint64_t>(all_digits[i] - '0');
        if (length == all_count)
            return d;
        bool tie = all_digits[length] == '5';
        for (int i = length + 1; tie && i < all_count; ++i)
            tie = all_digits[i] == '0';
        if (!tie) {
            d.mantissa += all_digits[length] >= '5' ? 1 : 0;
            return d;
        }
        // Rounding the rounded digits again may be off on a tie: printf rounds the exact value.
        char text[48];
        std::snprintf(text, sizeof text, "%.*e", length - 1, static_cast<double>(value));
        d.mantissa = 0;
        const char* c = text + (negative ? 1 : 0);
        for (; *c != 'e'; ++c)
            if (*c != '.')
                d.mantissa = d.mantissa * 10 + static_cast<std::uint64_t>(*c - '0');
        d.exponent = std::atoi(c + 1) - (length - 1);
        return d;
    };
    const auto reads_back = [&](Digits d) {
        // Clinger's fast path: an integer and a power of ten both exact in a double, so one
        // correctly rounded multiplication or division is what strtod would give. Floats
        // would round twice: they always take strtof.
        if constexpr (std::is_same_v<T, double>) {
            if (d.mantissa <= (std::uint64_t{1} << 53) && d.exponent >= -22 && d.exponent <= 22) {
                const double m = static_cast<double>(d.mantissa);
                const double read = d.exponent < 0 ? m / POWERS_OF_TEN[-d.exponent] : m * POWERS_OF_TEN[d.exponent];
                return (negative ? -read : read) == value;
            }
        }
        char text[48];
        std::snprintf(text, sizeof text, "%s%llue%d", negative ? "-" : "", static_cast<unsigned long long>(d.mantissa),
                      d.exponent);
        return read_back(text, value) == value;
    };
    const auto shortest_at = [&](int length, Digits& found) {
        const Digits d = nearest(length);
        if (reads_back(d)) {
            found = d;
            return true;
        }
        for (const std::uint64_t neighbour : {d.mantissa + 1, d.mantissa - 1}) {
            const Digits n{neighbour, d.exponent};
            if (neighbour != 0 && reads_back(n)) {
                found = n;
                return true;
            }
        }
        return false;
    };
    Digits found{};
    int low = 1;
    int high = all_count;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (shortest_at(middle, found))
            high = middle;
        else
            low = middle + 1;
    }
    while (high > 1 && shortest_at(high - 1, found))
        --high;
    shortest_at(high, found);
    const std::uint64_t mantissa = found.mantissa;
    int exponent = found.exponent;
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
