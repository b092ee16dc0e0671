// Character tests, digit runs, whole-text reals and trimming for the library's small
// notations (formulas, element lists, ion types, pattern and peak lists, resolutions).
// Internal to the library.
#pragma once

#include <cmath>
#include <cstddef>
#include <string_view>
#include <system_error>

#include "masstools/real_chars.h"

namespace masstools::detail {

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

inline bool is_lower(char c)
{
    return c >= 'a' && c <= 'z';
}

// A space or a tab: what the notations allow around their parts.
inline bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// What separates the items of an element list: a blank, a comma or a line end, so that a
// list may be written one item to a line.
inline bool is_list_separator(char c)
{
    return is_blank(c) || c == ',' || c == '\n' || c == '\r';
}

// The digits from pos on into value, which stops growing once above limit so that a long
// run cannot overflow; every digit is read all the same, so a caller tells a count too
// large by value > limit. False, with pos and value untouched, when there is no digit.
inline bool read_digits(std::string_view text, std::size_t& pos, long long& value, long long limit)
{
    if (pos >= text.size() || !is_digit(text[pos]))
        return false;
    value = 0;
    for (; pos < text.size() && is_digit(text[pos]); ++pos)
        if (value <= limit)
            value = value * 10 + (text[pos] - '0');
    return true;
}

enum class RealRead { ok, bad, not_finite };

// The whole of text as a real in the C locale (no sign but '-', no hex): bad when text is
// empty or anything is left over, not_finite beyond the range of a double.
inline RealRead read_real(std::string_view text, double& value)
{
    if (text.empty())
        return RealRead::bad;
    const auto [rest, ec] = real_from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range)
        return RealRead::not_finite;
    if (ec != std::errc() || rest != text.data() + text.size())
        return RealRead::bad;
    return std::isfinite(value) ? RealRead::ok : RealRead::not_finite;
}

// text without its leading and trailing blanks; offset: where the result starts in text.
inline std::string_view trimmed(std::string_view text, std::size_t& offset)
{
    offset = 0;
    while (offset < text.size() && is_blank(text[offset]))
        ++offset;
    std::size_t end = text.size();
    while (end > offset && is_blank(text[end - 1]))
        --end;
    return text.substr(offset, end - offset);
}

}  // namespace masstools::detail
