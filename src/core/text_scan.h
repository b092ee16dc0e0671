// Character tests and trimming for the library's small notations (formulas, ion types,
// pattern lists). Internal to the library.
#pragma once

#include <cstddef>
#include <string_view>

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
