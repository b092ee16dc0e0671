// Numbers read from option arguments and input lines the way the classic scanf formats read
// them, telling whether the whole text was a number, so that a half-read value can be named.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace masstools::cli {

enum class NumberRead {
    whole,    // a number and nothing but blanks after it
    partial,  // a number followed by other text, which was ignored
    none,     // no number at all
};

// A real number as "%lf" reads it from the start of text. NaN and infinities are read
// (callers decide); value is untouched when nothing can be read.
NumberRead read_real(const char* text, double& value);

// The shortest text that reads back as value, as in warnings ("180.0634", "5").
std::string shortest_text(double value);

// "<program>: warning: <where>: '<text>' read as <value>." on err.
void warn_read_as(std::FILE* err, std::string_view program, std::string_view where, std::string_view text,
                  std::string_view value);

}  // namespace masstools::cli
