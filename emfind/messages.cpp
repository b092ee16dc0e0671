/*
 * Writes emfind's help, version and error texts, or builds them as strings for a caller to print
 * later. The help screen lists the options from option_table, then one row per entry of
 * COMP_ELEMENTS with its option letter from RANGE_LETTERS at the same index. The long help adds
 * where masses come from and the manual pages. The other helpers format refusals of options, list
 * lines and masses, and printable keeps quoted text from breaking a message over lines.
 */
#include "messages.h"

#include "masstools/messages.h"
#include "masstools/version.h"
#include "notices.h"
#include "number_text.h"

namespace emfind {

namespace {

constexpr const char* DESCRIPTION = "Calculates possible elemental compositions for a given mass.\n\n";
constexpr const char* RANGE_HELP =
    "-X a-b  For element X, use atom range a to b. List of valid atoms:\n\n"
    "           X    key   mass (6 decimals shown)\n"
    "        -------------------------------------\n";

}  // namespace

// The version line names the suite's finder, whichever program prints it.
void print_version(const Io& io)
{
    std::fprintf(io.out, "emfind version %s. %s\n", masstools::VERSION, AUTHORS_NOTICE);
}

void print_help(const Io& io)
{
    print_version(io);
    std::fputs(DESCRIPTION, io.out);
    // The name follows io.kind, not io.program, so it stays "emfind" or "emfind-count" whatever
    // name the program was started under.
    std::fprintf(io.out, "usage: %s [options] file\n\n", io.kind == Program::emfind ? "emfind" : "emfind-count");
    std::fputs("Valid command line options are:\n", io.out);
    std::fputs(masstools::cli::format_option_help(option_table(), 0, 8).c_str(), io.out);
    std::fputs(RANGE_HELP, io.out);
    // RANGE_LETTERS is read at the index of COMP_ELEMENTS, so its letters must stay in the same
    // order as the table and be at least as many.
    for (std::size_t i = 0; i < masstools::COMP_ELEMENTS.size(); ++i) {
        const masstools::CompElement& row = masstools::COMP_ELEMENTS[i];
        // The precision bounds the string_view symbol, which need not end in a terminator, and
        // right-aligns it in four columns.
        std::fprintf(io.out, "        %4.*s     -%c %15.6f\n", static_cast<int>(row.symbol.size()), row.symbol.data(),
                     RANGE_LETTERS[i], row.mass);
    }
    std::fputs(LICENCE_NOTICE, io.out);
}

void print_long_help(const Io& io)
{
    const char* name = io.kind == Program::emfind ? "emfind" : "emfind-count";
    print_version(io);
    std::fputs(DESCRIPTION, io.out);
    std::fprintf(io.out, "usage: %s [options] [file]\n", name);
    std::fputs("The masses are read from file (- for standard input), from -m, or at the prompts.\n", io.out);
    std::fputs(masstools::cli::format_long_help(option_table(), 28).c_str(), io.out);
    // Points to the other program's page as well: emfind to emfind-count, and the reverse.
    std::fprintf(io.out, "\nThe manual pages: man %s, man %s and man isotope.\n", name,
                 io.kind == Program::emfind ? "emfind-count" : "emfind");
}

int usage_error(const Io& io)
{
    std::fprintf(io.out, "'%s -h' for help.\n", io.program);
    return 1;
}

bool refuse(const Io& io, std::string_view option, const char* text, const std::string& why)
{
    // %.*s prints the string_view option, which has no terminator of its own.
    std::fprintf(io.err, "Option --%.*s: '%s' %s.\n", static_cast<int>(option.size()), option.data(),
                 printable(text).c_str(), why.c_str());
    return false;
}

// Built as a string, not printed, so a worker thread can gather it into its batch messages, which
// the main thread prints in list order.
std::string refused_line(const Io& io, const std::string& list, long line, std::string_view why)
{
    std::string text = io.program;
    text += ": ";
    text += list;
    text += " line ";
    text += std::to_string(line);
    text += ": ";
    text += why;
    text += "; line skipped.\n";
    return text;
}

std::string too_large_text(const masstools::SearchEstimate& estimate)
{
    return masstools::size_text(estimate) + ", or add --force";
}

void print_refused_mass(const Io& io, double mass, std::string_view why)
{
    // The mass is shown in shortest_text form, as elsewhere in the reports.
    std::fprintf(io.err, "%s: m/z %s: %.*s.\n", io.program, masstools::cli::shortest_text(mass).c_str(),
                 static_cast<int>(why.size()), why.data());
}

std::string at_character(std::string_view what, std::size_t position)
{
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) of one long concatenation.
    std::string text = "(";
    text += what;
    text += " at character ";
    // position counts from 0, so position 0 reads "at character 1".
    text += std::to_string(position + 1);
    text += ')';
    return text;
}

std::string printable(const char* text, bool keep_tabs)
{
    std::string shown(text);
    for (char& c : shown)
        if ((static_cast<unsigned char>(c) < 0x20 && !(keep_tabs && c == '\t')) || c == '\x7f')
            c = '?';
    return shown;
}

}  // namespace emfind
