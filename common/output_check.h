// Whether a program's standard output took everything written to it. A program that could
// not write its results (a full disk, a closed pipe) must not end as if it had succeeded.
#pragma once

#include <cstdio>

// Flushes out; true once any write to it has failed. Prints nothing, so a driver can stop
// early after a report and leave the message to finish_output.
bool output_failed(std::FILE* out);

// The exit status of a finished run: status when out took everything; otherwise 1, after
// "Error: Cannot write standard output: <reason>." on err. A pipe whose reader has gone
// away (as in "emfind ... | head -1") ends quietly, as command-line filters do.
int finish_output(int status, std::FILE* out, std::FILE* err);
