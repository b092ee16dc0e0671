// The emfind and emfind-count programs: options, then masses from a file, from -m, or
// from the prompts, each searched and reported on the given streams.
#pragma once

#include <cstdio>
#include <span>

#include "option_table.h"

namespace emfind {

enum class Program {
    emfind,        // lists every accepted composition
    emfind_count,  // the same searches and counts without the candidate lines
};

// Runs the whole program and returns its exit status: 1 also when out could not take the
// output.
int emfind_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err,
                Program program = Program::emfind);

// The options of both programs, in the order of the help screen.
std::span<const masstools::cli::OptionEntry> emfind_options();

}  // namespace emfind
