// Whether a program's standard output took everything written to it. A program that could
// not write its results (a full disk, a closed pipe) must not end as if it had succeeded.
#pragma once

#include <cstdio>

// The output of one run, watched from its first write to its exit status.
class OutputCheck {
public:
    explicit OutputCheck(std::FILE* out) : out_(out) {}

    // Flushes the output; true once any write to it has failed. Prints nothing, so a driver
    // can stop early after a report and leave the message to finish.
    bool failed();

    // The exit status of the finished run: status when the output took everything;
    // otherwise 1, after "Error: Cannot write standard output: <reason>." on err. A pipe
    // whose reader has gone away (as in "emfind ... | head -1") ends quietly, as
    // command-line filters do.
    int finish(int status, std::FILE* err);

private:
    std::FILE* out_;
    // The reason of the first failed flush: once a write has failed, the stream may hold
    // nothing more to flush, and errno would no longer say why.
    bool failed_ = false;
    int first_error_ = 0;
};
