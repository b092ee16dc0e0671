// What emfind says besides its reports: the help and version screens, the usage hint and
// the texts of refused options.
#pragma once

#include <string>
#include <string_view>

#include "settings.h"

namespace emfind {

void print_version(const Io& io);
void print_help(const Io& io);
// --help: every option under its heading, and the manual pages.
void print_long_help(const Io& io);

// "'<program> -h' for help." on standard output; the exit status 1.
int usage_error(const Io& io);

// "Option --name: 'text' why." on standard error; false, for the caller to refuse.
bool refuse(const Io& io, std::string_view option, const char* text, const std::string& why);

// "<program>: <list> line <n>: <why>; line skipped." for a mass of a list that the library
// refused to search.
std::string refused_line(const Io& io, const std::string& list, long line, std::string_view why);
// The refusal of a search too large, and how to run it anyway.
std::string too_large_text(const masstools::SearchEstimate& estimate);
// "<program>: m/z <mass>: <why>." for a mass of -m or the prompt.
void print_refused_mass(const Io& io, double mass, std::string_view why);

// "(what at character n)", counting from 1.
std::string at_character(std::string_view what, std::size_t position);

// Control bytes of a quoted line would break the message over lines; they show as '?'.
// A table line keeps its tabs, which separate its fields and break no line.
std::string printable(const char* text, bool keep_tabs = false);

}  // namespace emfind
