// std::from_chars for a double, or the same reading where the standard library lacks the
// floating-point overloads (libc++ before 17, which the WebAssembly build uses).
#pragma once

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace masstools::detail {

// What std::from_chars reads in the general format: an optional '-' (no '+', no blanks, no
// hex), digits with an optional point and exponent, or inf, infinity, nan, nan(chars).
inline std::from_chars_result fallback_real_from_chars(const char* first, const char* last, double& value)
{
    const char* at = first;
    if (at != last && *at == '-')
        ++at;
    const auto word = [&](const char* w) {
        const char* p = at;
        for (; *w; ++w, ++p)
            if (p == last || std::tolower(static_cast<unsigned char>(*p)) != *w)
                return static_cast<const char*>(nullptr);
        return p;
    };
    const auto digit = [&](const char* p) { return p != last && *p >= '0' && *p <= '9'; };
    const char* end = nullptr;
    bool nonzero = false;
    bool special = false;
    if (const char* p = word("infinity")) {
        end = p;
        special = true;
    } else if (const char* q = word("inf")) {
        end = q;
        special = true;
    } else if (const char* n = word("nan")) {
        end = n;
        special = true;
        if (n != last && *n == '(') {
            const char* c = n + 1;
            while (c != last && (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_'))
                ++c;
            if (c != last && *c == ')')
                end = c + 1;
        }
    } else {
        const char* p = at;
        bool digits = false;
        for (; digit(p); ++p, digits = true)
            nonzero = nonzero || *p != '0';
        if (p != last && *p == '.') {
            ++p;
            for (; digit(p); ++p, digits = true)
                nonzero = nonzero || *p != '0';
        }
        if (!digits)
            return {first, std::errc::invalid_argument};
        if (p != last && (*p == 'e' || *p == 'E')) {
            const char* e = p + 1;
            if (e != last && (*e == '+' || *e == '-'))
                ++e;
            if (digit(e)) {
                while (digit(e))
                    ++e;
                p = e;
            }
        }
        end = p;
    }
    const std::string text(first, end);
    const double read = std::strtod(text.c_str(), nullptr);
    if (!special && (std::isinf(read) || (read == 0.0 && nonzero)))
        return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc()};
}

inline std::from_chars_result real_from_chars(const char* first, const char* last, double& value)
{
#if defined(__cpp_lib_to_chars) && !defined(__EMSCRIPTEN__)
    return std::from_chars(first, last, value, std::chars_format::general);
#else
    return fallback_real_from_chars(first, last, value);
#endif
}

}  // namespace masstools::detail
