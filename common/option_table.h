// Command-line options of one program, described once in a table that drives both the
// scanner and the help lines, so the two cannot drift apart.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "masstools/named_values.h"

namespace masstools::cli {

enum class OptionArg { none, required };

struct OptionEntry {
    char letter;                 // 0 for an option that has only a long form
    std::string_view long_name;  // without the leading "--"; empty for a letter only
    OptionArg arg;
    std::string_view arg_name;   // shown in help after the letter, e.g. "tol"; empty when none
    std::string_view help;       // the classic help line; empty: not listed by format_option_help
    std::string_view group{};    // the heading format_long_help lists the option under
    std::string_view long_help{};  // its line there; empty: help
    // The named values the argument takes, for the help and the completion; empty: any text.
    std::span<const std::string_view> choices{};
};

enum class ScanStatus { option, end, error };

// entry: the option found; for an error, the entry concerned when the name was known
// (--help=x, a missing argument), otherwise null. arg: the option's argument, or null.
struct ScanResult {
    ScanStatus status;
    const OptionEntry* entry;
    const char* arg;
    bool long_form = false;  // given as --name, as --help is told from -h
};

// Scans argv from argv[1], one option per call to next(). Short options: clusters (-hv),
// an argument glued (-t10) or separate (-t 10), where an argument-taking letter ends its
// cluster. Long options: --name, --name=value or --name value, exact names only. The
// options end at the first operand, or at a lone "-" or "--", which is consumed.
//
// Errors write one line to err: "Command line option: Invalid argument" for a short
// option, "<program>: ..." for a long one. Once next() has returned end or error it keeps
// returning the same and writes nothing more.
//
// All state lives in the object; argv and table must outlive it.
class OptionScanner {
public:
    OptionScanner(int argc, char* const argv[], std::span<const OptionEntry> table, std::FILE* err);

    ScanResult next();

    // The next argument to examine; after the end, the index of the first operand.
    int index() const { return index_; }

    // True once the options ended at a lone "-", which a program may take as standard input.
    bool ended_at_dash() const { return ended_at_dash_; }

private:
    ScanResult short_option();
    ScanResult long_option(const char* text);
    const OptionEntry* find_letter(char letter) const;
    const OptionEntry* find_long(std::string_view name) const;
    ScanResult end();
    ScanResult short_error();
    ScanResult long_error(const OptionEntry* entry, const char* before, std::string_view name,
                          const char* after);

    int argc_;
    char* const* argv_;
    std::span<const OptionEntry> table_;
    std::FILE* err_;
    int index_ = 1;
    const char* cluster_ = nullptr;  // next letter inside an open cluster such as -hv
    ScanStatus finished_ = ScanStatus::option;  // end or error once the scan is over
    bool ended_at_dash_ = false;
};

// Help lines for every entry with help text, in table order: indent blanks, then "-x"
// (or "--name" for an option with only a long form) followed by " arg_name" when it has
// one, padded with blanks to width columns (at least one blank), then the help text and
// a line end.
std::string format_option_help(std::span<const OptionEntry> table, int indent, int width);

// The long help: under each group's heading ("Search:"), groups in the order they first
// appear, a line per option of the group in table order: "  -t, --tolerance=tol" (or
// "      --ppm=X"), padded with blanks to width columns (at least one blank), its line
// (long_help, else help) and, for an option with choices, ": a, b or c.". A blank line
// before each heading.
std::string format_long_help(std::span<const OptionEntry> table, int width);

}  // namespace masstools::cli
