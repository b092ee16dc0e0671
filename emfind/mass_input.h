// Where the masses come from: the lines of a mass list, and the prompts' lines.
#pragma once

#include <cstdio>
#include <string>

#include "settings.h"

namespace emfind {

// Room for 179 characters, a line end and the terminator's place.
inline constexpr std::size_t LINE_SIZE = COMMENT_LIMIT + 1;

// Reads one line, keeping at most LINE_SIZE - 1 bytes of it (line end included) and
// dropping the rest of a longer line, so a long line never turns into several; cut tells
// whether anything but a line end was dropped. False at the end of the input.
bool read_line(std::FILE* in, char (&line)[LINE_SIZE], bool& cut);
bool read_line(std::FILE* in, char (&line)[LINE_SIZE]);

// Cuts line at its first carriage return or line feed; returns the remaining length.
std::size_t strip_line_end(char* line);

// A mass as "%lf" reads it: 0.0 unless a finite number starts the text. Warns unless the
// whole text was that number; where names the text in the warning.
double read_mass(const Io& io, const std::string& where, const char* text);

// One mass of a mass list, with its label (empty for none) and the line it was read from.
struct MassLine {
    std::string label;
    double mass = 0.0;
    long number = 0;
};

// The lines of a mass list, one search each, up to the end of the input or the first empty
// line. The text report reads them as it always has (a mass that cannot be read is 0, with
// a warning); the data formats skip a malformed line with a message instead.
class MassList {
public:
    MassList(const Io& io, masstools::cli::Format format, std::FILE* file, std::string name)
        : io_(io), format_(format), file_(file), name_(std::move(name))
    {
    }

    // The next search; false at the end of the list.
    bool next(MassLine& next);

    // Lines left out: a reason for status 1.
    long skipped() const { return skipped_; }
    // Counts one more line left out after it was read.
    void skip() { ++skipped_; }
    const std::string& name() const { return name_; }

private:
    bool read_classic(const std::string& where, const char* line, MassLine& next);
    bool read_strict(const std::string& where, const char* line, bool cut, MassLine& next);

    const Io& io_;
    masstools::cli::Format format_;
    std::FILE* file_;
    std::string name_;
    long line_number_ = 0;
    long skipped_ = 0;
};

}  // namespace emfind
