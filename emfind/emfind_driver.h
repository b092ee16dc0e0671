// The emfind program: options, then masses from a file, from -m, or from the prompts.
#pragma once

#include <cstddef>
#include <cstdio>

// Runs the whole program on the given streams and returns its exit status: 1 also when out
// could not take the output.
int emfind_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err);

// Asks for a comment and a mass. False when the user asked to quit (an empty mass line
// or the end of the input).
bool prompt_for_mass(std::FILE* in, std::FILE* out, double& mass);

// Searches every mass line of the file, stopping early once out fails. 0 after reading it,
// 1 when it cannot be read.
int process_mass_file(const char* path, std::FILE* out, std::FILE* err);

// Cuts line at its first carriage return or line feed; returns the remaining length.
std::size_t strip_line_end(char* line);
