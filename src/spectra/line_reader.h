// The lines of a text spectra file, read in chunks: a line longer than MAX_SPECTRUM_LINE is
// cut there and flagged rather than held, so binary junk without line ends costs no memory.
// Internal to the library.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace masstools::detail {

class LineReader {
public:
    explicit LineReader(std::istream& in);

    // The next line, without its CR LF or LF; false at the end of the stream.
    bool next();
    // Hands the current line out once more on the next call of next().
    void put_back() { put_back_ = true; }

    std::string_view text() const { return line_; }
    std::size_t number() const { return number_; }
    bool too_long() const { return too_long_; }
    // Control characters other than tab: not a text line.
    bool binary() const { return binary_; }

    // The first bytes of the stream, read but not consumed: enough to tell its format.
    std::string_view head();
    // Everything not yet handed out as a line; for a reader that needs the whole text.
    std::string rest();
    // The errno of a read that failed (the stream then ends there), or 0.
    int read_error() const { return read_error_; }

private:
    bool fill();

    std::istream& in_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    std::string line_;
    std::size_t number_ = 0;
    bool too_long_ = false;
    bool binary_ = false;
    bool put_back_ = false;
    int read_error_ = 0;
};

}  // namespace masstools::detail
