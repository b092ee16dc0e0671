// The literal composition walk that the program's search must match byte for byte.
#pragma once

#include <cstdio>

// Same report and result as find_compositions.
unsigned long long find_compositions_reference(double measured, std::FILE* out);
