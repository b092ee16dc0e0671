// The literal composition walk that the program's search must match byte for byte.
#pragma once

#include <cstdio>

// Same report and result as find_compositions.
unsigned long long find_compositions_reference(double measured, std::FILE* out);

// Resets the settings and applies ranges written "key:min-max ..." (such as "C:0-5 H:0-12")
// on top of the defaults. False when the text is malformed or names no row.
bool set_ranges_from_text(const char* ranges);
