#include "emfind_driver.h"

#include <cmath>
#include <cstring>
#include <string>

#include "masstools/composition_search.h"
#include "masstools/version.h"
#include "notices.h"
#include "number_text.h"
#include "output_check.h"
#include "search_report.h"

namespace emfind {

namespace {

using masstools::COMP_ELEMENTS;
using masstools::MAX_ATOM_COUNT;
using masstools::cli::NumberRead;
using masstools::cli::OptionArg;
using masstools::cli::OptionSpec;

constexpr OptionSpec OPTIONS[] = {
    {'h', "help", OptionArg::none, "", "This Help screen."},
    {'v', "version", OptionArg::none, "", "Display version information."},
    {'t', "tolerance", OptionArg::required, "tol", "Set tolerance to 'tol' mmu (default 5)."},
    {'m', "mass", OptionArg::required, "mz", "Set mass to 'mz'."},
    {'c', "comment", OptionArg::required, "txt", "Set comment to 'txt' (only useful together with '-m')."},
    {'p', "positive", OptionArg::none, "", "Positive ions; electron mass is removed from the formula."},
    {'n', "negative", OptionArg::none, "", "Negative ions; electron mass is added to the formula."},
    // One range option per element row, listed with the rows below the options.
    {'C', "carbon", OptionArg::required, "a-b", ""},
    {'1', "carbon-13", OptionArg::required, "a-b", ""},
    {'H', "hydrogen", OptionArg::required, "a-b", ""},
    {'D', "deuterium", OptionArg::required, "a-b", ""},
    {'N', "nitrogen", OptionArg::required, "a-b", ""},
    {'M', "nitrogen-15", OptionArg::required, "a-b", ""},
    {'O', "oxygen", OptionArg::required, "a-b", ""},
    {'F', "fluorine", OptionArg::required, "a-b", ""},
    {'A', "sodium", OptionArg::required, "a-b", ""},
    {'I', "silicon", OptionArg::required, "a-b", ""},
    {'P', "phosphorus", OptionArg::required, "a-b", ""},
    {'S', "sulfur", OptionArg::required, "a-b", ""},
    {'L', "chlorine", OptionArg::required, "a-b", ""},
    {'B', "bromine", OptionArg::required, "a-b", ""},
};

constexpr const char* DESCRIPTION = "Calculates possible elemental compositions for a given mass.\n\n";
constexpr const char* RANGE_HELP =
    "-X a-b  For element X, use atom range a to b. List of valid atoms:\n\n"
    "           X    key   mass (6 decimals shown)\n"
    "        -------------------------------------\n";

// A comment keeps at most 179 characters, as a line of input does.
constexpr std::size_t COMMENT_LIMIT = 179;
// Room for 179 characters, a line end and the terminator's place.
constexpr std::size_t LINE_SIZE = COMMENT_LIMIT + 1;

// What one run works with: the request of every search and where its report goes.
struct Run {
    const char* program;  // invocation name, for messages
    Program kind;
    std::FILE* in;
    std::FILE* out;
    std::FILE* err;
    masstools::SearchRequest request;
    TextReportSink report;
    bool mass_given = false;
};

std::string comment_text(const char* text)
{
    return std::string(text, strnlen(text, COMMENT_LIMIT));
}

// Reads one line, keeping at most LINE_SIZE - 1 bytes of it (line end included) and
// dropping the rest of a longer line, so a long line never turns into several.
// False at the end of the input.
bool read_line(std::FILE* in, char (&line)[LINE_SIZE])
{
    std::size_t n = 0;
    int c = std::getc(in);
    if (c == EOF)
        return false;
    for (; c != EOF; c = std::getc(in)) {
        if (n + 1 < LINE_SIZE)
            line[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return true;
}

// A mass as "%lf" reads it: 0.0 unless a finite number starts the text. Warns unless the
// whole text was that number.
double read_mass(const Run& run, const std::string& where, const char* text)
{
    double mass = 0.0;
    const NumberRead read = masstools::cli::read_real(text, mass);
    if (read == NumberRead::none || !std::isfinite(mass)) {
        mass = 0.0;
        const std::size_t blank = std::strspn(text, " \t\n\v\f\r");
        if (text[blank] == '\0')
            std::fprintf(run.err, "%s: warning: %s: no mass; read as 0.\n", run.program, where.c_str());
        else
            masstools::cli::warn_read_as(run.err, run.program, where, text, "0");
    } else if (read == NumberRead::partial) {
        masstools::cli::warn_read_as(run.err, run.program, where, text, masstools::cli::shortest_text(mass));
    }
    return mass;
}

// A decimal integer as "%d" reads it: leading white space, a sign, digits. Saturates far
// outside the int range instead of overflowing. Returns the text after it, or null.
const char* scan_count(const char* s, long long& value)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    if (*s < '0' || *s > '9')
        return nullptr;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 10'000'000'000LL)
            v = v * 10 + (*s - '0');
    value = negative ? -v : v;
    return s;
}

// Reads "a-b" (or "a" alone, keeping the upper bound) into the range; a field that cannot
// be read keeps its value. False when a bound read lies outside 0..MAX_ATOM_COUNT.
bool read_range(const Run& run, char key, masstools::ElementRange& range, const char* text)
{
    long long min = range.min, max = range.max;
    const char* rest = scan_count(text, min);
    bool whole = rest != nullptr;
    if (rest != nullptr && *rest == '-') {
        rest = scan_count(rest + 1, max);
        whole = rest != nullptr;
    }
    if (min < 0 || min > MAX_ATOM_COUNT || max < 0 || max > MAX_ATOM_COUNT)
        return false;
    if (min > max)
        std::swap(min, max);
    range = masstools::ElementRange{static_cast<int>(min), static_cast<int>(max)};
    if (!whole || rest[std::strspn(rest, " \t\n\v\f\r")] != '\0') {
        const std::string where = std::string("option -") + key;
        masstools::cli::warn_read_as(run.err, run.program, where, text,
                                     std::to_string(range.min) + "-" + std::to_string(range.max));
    }
    return true;
}

// The version line names the suite's finder, whichever program prints it.
void print_version(const Run& run)
{
    std::fprintf(run.out, "emfind version %s. %s\n", masstools::VERSION, AUTHORS_NOTICE);
}

void print_help(const Run& run)
{
    print_version(run);
    std::fputs(DESCRIPTION, run.out);
    std::fprintf(run.out, "usage: %s [options] file\n\n", run.kind == Program::emfind ? "emfind" : "emfind-count");
    std::fputs("Valid command line options are:\n", run.out);
    std::fputs(masstools::cli::format_option_help(OPTIONS, 0, 8).c_str(), run.out);
    std::fputs(RANGE_HELP, run.out);
    for (const auto& row : COMP_ELEMENTS)
        std::fprintf(run.out, "        %4.*s     -%c %15.6f\n", static_cast<int>(row.symbol.size()), row.symbol.data(),
                     row.key, row.mass);
    std::fputs(LICENCE_NOTICE, run.out);
}

int usage_error(const Run& run)
{
    std::fprintf(run.out, "'%s -h' for help.\n", run.program);
    return 1;
}

void search(Run& run, double measured)
{
    run.request.measured = measured;
    masstools::find_compositions(run.request, run.report);
}

// Asks for a comment and a mass. False when the user asked to quit (an empty mass line
// or the end of the input).
bool prompt_for_mass(Run& run, double& mass)
{
    char line[LINE_SIZE];
    mass = 0.0;
    std::fputs("Comment             : ", run.out);
    if (!read_line(run.in, line))
        return false;
    strip_line_end(line);
    run.report.set_comment(comment_text(line));
    std::fputs("Mass (ENTER to quit): ", run.out);
    if (!read_line(run.in, line) || strip_line_end(line) == 0)
        return false;
    mass = read_mass(run, "mass prompt", line);
    return true;
}

// Searches every mass line of the file, stopping early once out fails. 0 after reading it,
// 1 when it cannot be read.
int process_mass_file(Run& run, const char* path)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(run.err, "Error: Cannot open %s.", path);
        return 1;
    }
    char line[LINE_SIZE];
    long line_number = 0;
    while (read_line(file, line)) {
        ++line_number;
        if (line[0] == ';')
            continue;
        if (strip_line_end(line) == 0)
            break;
        char word[LINE_SIZE] = "";
        char number[LINE_SIZE] = "";
        const int words = std::sscanf(line, "%179s %179s", word, number);
        const std::string where = std::string(path) + " line " + std::to_string(line_number);
        double mass = 0.0;
        // A line of one number alone is that mass, without a label.
        if (words == 1 && masstools::cli::read_real(word, mass) == NumberRead::whole && std::isfinite(mass)) {
            word[0] = '\0';
        } else {
            mass = read_mass(run, where, number);
        }
        run.report.set_comment(word);
        search(run, mass);
        if (output_failed(run.out))  // nobody reads the rest
            break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(run.err, "Error: Cannot read %s.\n", path);
        return 1;
    }
    return 0;
}

int run_emfind(Run& run, int argc, char* argv[])
{
    double measured = 0.0;
    masstools::cli::OptionScanner scanner(argc, argv, OPTIONS, run.err);
    for (;;) {
        const masstools::cli::ScanResult option = scanner.next();
        if (option.status == masstools::cli::ScanStatus::end)
            break;
        if (option.status == masstools::cli::ScanStatus::error)
            return usage_error(run);
        const char c = option.spec->letter;
        switch (c) {
        case 'p':
            run.request.charge = +1.0;
            break;
        case 'n':
            run.request.charge = -1.0;
            break;
        case 't':
        case 'm': {
            double value = c == 't' ? run.request.tolerance_mmu : 0.0;
            const NumberRead read = masstools::cli::read_real(option.arg, value);
            if (read != NumberRead::none && !std::isfinite(value)) {
                std::fprintf(run.err, "Option -%c: '%s' is not a finite number.\n", c, option.arg);
                return usage_error(run);
            }
            if (read != NumberRead::whole)
                masstools::cli::warn_read_as(run.err, run.program, std::string("option -") + c, option.arg,
                                             masstools::cli::shortest_text(value));
            if (c == 't') {
                run.request.tolerance_mmu = value;
            } else {
                measured = value;
                run.mass_given = true;
            }
            break;
        }
        case 'c':
            run.report.set_comment(comment_text(option.arg));
            break;
        case 'h':
            print_help(run);
            return 0;
        case 'v':
            print_version(run);
            return 0;
        default: {
            const int row = masstools::find_comp_row(c);
            if (row < 0)
                return usage_error(run);
            if (!read_range(run, c, run.request.ranges[static_cast<std::size_t>(row)], option.arg)) {
                std::fprintf(run.err, "Option -%c: atom counts must lie between 0 and %d.\n", c, MAX_ATOM_COUNT);
                return usage_error(run);
            }
        }
        }
    }

    const int operand = scanner.index();
    if (operand < argc && argv[operand] != nullptr)
        return process_mass_file(run, argv[operand]);
    if (run.mass_given) {
        search(run, measured);
        return 0;
    }
    while (prompt_for_mass(run, measured)) {
        search(run, measured);
        std::fputs("\n", run.out);
        if (output_failed(run.out))
            break;
    }
    return 0;
}

}  // namespace

std::span<const OptionSpec> emfind_options()
{
    return OPTIONS;
}

std::size_t strip_line_end(char* line)
{
    const std::size_t n = std::strcspn(line, "\r\n");
    line[n] = '\0';
    return n;
}

int emfind_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err, Program program)
{
    const char* name = program == Program::emfind ? "emfind" : "emfind-count";
    Run run{argc > 0 && argv[0] != nullptr ? argv[0] : name, program, in, out, err, {},
            TextReportSink(out, program == Program::emfind)};
    return finish_output(run_emfind(run, argc, argv), out, err);
}

}  // namespace emfind
