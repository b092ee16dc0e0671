// The isotope program: options, then one formula from the command line or many at the prompt.
#pragma once

#include <cstdio>

// Runs the whole program on the given streams and returns its exit status: 1 also when out
// could not take the output.
int isotope_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err);
