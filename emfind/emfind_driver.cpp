#include "emfind_driver.h"

#include <cmath>
#include <cstring>

#include "comp_elements.h"
#include "composition_search.h"
#include "notices.h"
#include "option_scanner.h"
#include "output_check.h"

namespace {

constexpr const char* VERSION = "20050617";
constexpr const char* OPTION_SPEC = "hvpnt:m:c:C:H:N:M:O:D:1:S:F:L:B:P:I:A:";
constexpr const char* USAGE =
    "Calculates possible elemental compositions for a given mass.\n\n"
    "usage: emfind [options] file\n\n"
    "Valid command line options are:\n"
    "-h      This Help screen.\n"
    "-v      Display version information.\n"
    "-t tol  Set tolerance to 'tol' mmu (default 5).\n"
    "-m mz   Set mass to 'mz'.\n"
    "-c txt  Set comment to 'txt' (only useful together with '-m').\n"
    "-p      Positive ions; electron mass is removed from the formula.\n"
    "-n      Negative ions; electron mass is added to the formula.\n"
    "-X a-b  For element X, use atom range a to b. List of valid atoms:\n\n"
    "           X    key   mass (6 decimals shown)\n"
    "        -------------------------------------\n";

// Room for 179 characters, a line end and the terminator's place.
constexpr std::size_t LINE_SIZE = COMMENT_SIZE;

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

// A real number as "%lf" reads it; NaN and infinities count as unreadable.
bool scan_mass(const char* text, double& value)
{
    double v = 0.0;
    if (std::sscanf(text, "%lf", &v) != 1 || !std::isfinite(v))
        return false;
    value = v;
    return true;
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

// Reads "a-b" into the row's range; a field that cannot be read keeps its value.
// False when a bound read lies outside 0..MAX_ATOM_COUNT.
bool read_range(CompElement& row, const char* text)
{
    long long min = row.min, max = row.max;
    const char* rest = scan_count(text, min);
    if (rest != nullptr && *rest == '-')
        scan_count(rest + 1, max);
    if (min < 0 || min > MAX_ATOM_COUNT || max < 0 || max > MAX_ATOM_COUNT)
        return false;
    set_range(row, static_cast<int>(min), static_cast<int>(max));
    return true;
}

void print_version(std::FILE* out)
{
    std::fprintf(out, "emfind version %s. %s\n", VERSION, AUTHORS_NOTICE);
}

void print_help(std::FILE* out)
{
    print_version(out);
    std::fputs(USAGE, out);
    for (const auto& row : comp_elements)
        std::fprintf(out, "        %4s     -%c %15.6f\n", row.symbol, row.key, row.mass);
    std::fputs(LICENCE_NOTICE, out);
}

int usage_error(const char* program, std::FILE* out)
{
    std::fprintf(out, "'%s -h' for help.\n", program);
    return 1;
}

}  // namespace

std::size_t strip_line_end(char* line)
{
    const std::size_t n = std::strcspn(line, "\r\n");
    line[n] = '\0';
    return n;
}

bool prompt_for_mass(std::FILE* in, std::FILE* out, double& mass)
{
    char line[LINE_SIZE];
    mass = 0.0;
    std::fputs("Comment             : ", out);
    if (!read_line(in, line))
        return false;
    strip_line_end(line);
    set_comment(line);
    std::fputs("Mass (ENTER to quit): ", out);
    if (!read_line(in, line) || strip_line_end(line) == 0)
        return false;
    scan_mass(line, mass);
    return true;
}

int process_mass_file(const char* path, std::FILE* out, std::FILE* err)
{
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(err, "Error: Cannot open %s.", path);
        return 1;
    }
    char line[LINE_SIZE];
    while (read_line(file, line)) {
        if (line[0] == ';')
            continue;
        if (strip_line_end(line) == 0)
            break;
        char word[LINE_SIZE] = "";
        char number[LINE_SIZE] = "";
        double mass = 0.0;
        std::sscanf(line, "%179s %179s", word, number);
        scan_mass(number, mass);
        set_comment(word);
        find_compositions(mass, out);
        if (output_failed(out))  // nobody reads the rest
            break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(err, "Error: Cannot read %s.\n", path);
        return 1;
    }
    return 0;
}

static int run_emfind(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "emfind";
    reset_option_scanner();
    reset_search_settings();
    double measured = 0.0;

    for (int c; (c = get_option(argc, argv, OPTION_SPEC, err)) != -1;) {
        switch (c) {
        case 'p':
            settings.charge = +1.0;
            break;
        case 'n':
            settings.charge = -1.0;
            break;
        case 't':
        case 'm': {
            double value = 0.0;
            const int read = std::sscanf(opt_arg, "%lf", &value);
            if (read == 1 && !std::isfinite(value)) {
                std::fprintf(err, "Option -%c: '%s' is not a finite number.\n", c, opt_arg);
                return usage_error(program, out);
            }
            if (c == 't') {
                if (read == 1)
                    settings.tolerance = value;
            } else {
                measured = value;
                settings.mass_given = true;
            }
            break;
        }
        case 'c':
            set_comment(opt_arg);
            break;
        case 'h':
            print_help(out);
            return 0;
        case 'v':
            print_version(out);
            return 0;
        default: {
            CompElement* row = find_comp_element(c);
            if (row == nullptr)
                return usage_error(program, out);
            if (!read_range(*row, opt_arg)) {
                std::fprintf(err, "Option -%c: atom counts must lie between 0 and %d.\n", c, MAX_ATOM_COUNT);
                return usage_error(program, out);
            }
        }
        }
    }

    if (opt_index < argc && argv[opt_index] != nullptr)
        return process_mass_file(argv[opt_index], out, err);
    if (settings.mass_given) {
        find_compositions(measured, out);
        return 0;
    }
    while (prompt_for_mass(in, out, measured)) {
        find_compositions(measured, out);
        std::fputs("\n", out);
        if (output_failed(out))
            break;
    }
    return 0;
}

int emfind_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err)
{
    return finish_output(run_emfind(argc, argv, in, out, err), out, err);
}
