/*
 * Reads real numbers the way scanf's "%lf" does, and writes values back in their shortest form for
 * warnings that name what was read.
 */
#include "number_text.h"

#include <cstring>

#include "float_text.h"

namespace masstools::cli {

NumberRead read_real(const char* text, double& value)
{
    double v = 0.0;
    int used = 0;
    if (std::sscanf(text, "%lf%n", &v, &used) != 1)
        return NumberRead::none;
    value = v;
    const char* rest = text + used;
    // Trailing blanks still count as whole: "5 \n" is whole, while "5x" is partial.
    rest += std::strspn(rest, " \t\n\v\f\r");
    return *rest == '\0' ? NumberRead::whole : NumberRead::partial;
}

std::string shortest_text(double value)
{
    char text[64];
    // The buffer is wider than the 32 characters that shortest_chars needs.
    return std::string(text, shortest_chars(text, text + sizeof text, value));
}

void warn_read_as(std::FILE* err, std::string_view program, std::string_view where, std::string_view text,
                  std::string_view value)
{
    std::fprintf(err, "%.*s: warning: %.*s: '%.*s' read as %.*s.\n", static_cast<int>(program.size()),
                 program.data(), static_cast<int>(where.size()), where.data(), static_cast<int>(text.size()),
                 text.data(), static_cast<int>(value.size()), value.data());
}

}  // namespace masstools::cli
