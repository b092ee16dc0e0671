/*
 * Reads a mass list line by line into a label, a mass and a line number. read_line bounds each
 * line to a fixed buffer and reports a cut, and strip_line_end drops the line end. MassList::next
 * then hands each line to the classic parser for the text format or to the strict one otherwise.
 * The classic parser always yields a mass, warning through read_mass, while the strict one refuses
 * a malformed or cut line and next counts it as skipped.
 */
#include "mass_input.h"

#include <cmath>
#include <cstring>

#include "messages.h"
#include "number_text.h"

namespace emfind {

using masstools::cli::NumberRead;

bool read_line(std::FILE* in, char (&line)[LINE_SIZE], bool& cut)
{
    std::size_t n = 0;
    cut = false;
    int c = std::getc(in);
    // Empty input gives false, but a last line without a line end still gives true.
    if (c == EOF)
        return false;
    for (; c != EOF; c = std::getc(in)) {
        // n + 1 < LINE_SIZE leaves line[n] for the terminator. Bytes past that are dropped while
        // the loop reads on to the line end, so the tail of a long line is consumed here and never
        // read as a line of its own.
        if (n + 1 < LINE_SIZE)
            line[n++] = static_cast<char>(c);
        else if (c != '\n' && c != '\r')
            cut = true;
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return true;
}

bool read_line(std::FILE* in, char (&line)[LINE_SIZE])
{
    bool cut = false;
    return read_line(in, line, cut);
}

std::size_t strip_line_end(char* line)
{
    // strcspn stops at the first CR or LF, so both "\r\n" and a lone "\r" endings go, along with
    // anything after a stray CR.
    const std::size_t n = std::strcspn(line, "\r\n");
    line[n] = '\0';
    return n;
}

double read_mass(const Io& io, const std::string& where, const char* text)
{
    double mass = 0.0;
    const NumberRead read = masstools::cli::read_real(text, mass);
    // A mass that cannot be read, or one that is not finite, becomes 0. Text of blanks only, such
    // as the empty second word of a one-word line, gets the "no mass" warning instead of a quote.
    if (read == NumberRead::none || !std::isfinite(mass)) {
        mass = 0.0;
        const std::size_t blank = std::strspn(text, " \t\n\v\f\r");
        if (text[blank] == '\0')
            std::fprintf(io.err, "%s: warning: %s: no mass; read as 0.\n", io.program, where.c_str());
        else
            masstools::cli::warn_read_as(io.err, io.program, where, text, "0");
    } else if (read == NumberRead::partial) {
        masstools::cli::warn_read_as(io.err, io.program, where, text, masstools::cli::shortest_text(mass));
    }
    return mass;
}

bool MassList::next(MassLine& next)
{
    char line[LINE_SIZE];
    bool cut = false;
    while (read_line(file_, line, cut)) {
        ++line_number_;
        // A ';' line neither ends nor shortens the list, but it still counts in the line numbers
        // shown in messages.
        if (line[0] == ';')
            continue;
        // Only a line empty after stripping, such as "\r\n", ends the list; a line of spaces does
        // not.
        if (strip_line_end(line) == 0)
            return false;
        const std::string where = name_ + " line " + std::to_string(line_number_);
        next.number = line_number_;
        // A refused line counts as skipped and reading goes on with the next line.
        if (format_ == masstools::cli::Format::text ? read_classic(where, line, next)
                                                    : read_strict(where, line, cut, next))
            return true;
        ++skipped_;
    }
    return false;
}

bool MassList::read_classic(const std::string& where, const char* line, MassLine& next)
{
    char word[LINE_SIZE] = "";
    char number[LINE_SIZE] = "";
    // An all-blank line makes sscanf return EOF, so the else branch warns "no mass" and the mass
    // is 0. A third word is ignored here.
    const int words = std::sscanf(line, "%179s %179s", word, number);
    // A line of one number alone is that mass, without a label.
    if (words == 1 && masstools::cli::read_real(word, next.mass) == NumberRead::whole && std::isfinite(next.mass)) {
        // Clearing word keeps a lone number from also becoming the label.
        word[0] = '\0';
    } else {
        // "abc" alone gives label "abc" and mass 0 with a warning.
        next.mass = read_mass(io_, where, number);
    }
    next.label = word;
    return true;
}

// "label mass" or "mass", each mass a finite number read to its end.
bool MassList::read_strict(const std::string& where, const char* line, bool cut, MassLine& next)
{
    // A cut line lost its tail, so it is refused before parsing.
    if (cut) {
        std::fprintf(io_.err, "%s: %s: longer than %zu characters; line skipped.\n", io_.program, where.c_str(),
                     COMMENT_LIMIT);
        return false;
    }
    char word[LINE_SIZE] = "";
    char number[LINE_SIZE] = "";
    char rest[LINE_SIZE] = "";
    // rest catches a third word: "A 12.5" gives label A and 12.5, "12.5" gives no label, and "A
    // 12.5 x" (words 3) is refused.
    const int words = std::sscanf(line, "%179s %179s %179s", word, number, rest);
    const char* mass_text = words == 1 ? word : number;
    if ((words == 1 || words == 2) && masstools::cli::read_real(mass_text, next.mass) == NumberRead::whole &&
        std::isfinite(next.mass)) {
        next.label = words == 2 ? word : "";
        return true;
    }
    std::fprintf(io_.err, "%s: %s: '%s' is not a label and a mass; line skipped.\n", io_.program, where.c_str(),
                 printable(line).c_str());
    return false;
}

}  // namespace emfind
