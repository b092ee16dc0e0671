// Single-letter option scanner shared by the programs of the suite.
#pragma once

#include <cstdio>

// Cursor state, shared by every call of get_option.
extern int opt_index;         // next argument to examine; after the scan, the first operand
extern const char* opt_next;  // next letter inside an open cluster such as -hv, or null
extern const char* opt_arg;   // argument of the option just returned, or null

// Returned for an unknown letter or a missing option argument ('~').
inline constexpr int OPTION_ERROR = 126;

// Returns the next option letter, -1 at the end of the options, or OPTION_ERROR after
// writing "Command line option: <reason>" to err. A letter followed by ':' in spec takes
// an argument, either glued (-t10) or as the next argument (-t 10).
int get_option(int argc, char* const argv[], const char* spec, std::FILE* err = stderr);

// Puts the cursor back at the start, for a program run again inside one process.
void reset_option_scanner();
