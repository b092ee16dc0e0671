#include "isotope_driver.h"

#include <cstring>

#include "element_tables.h"
#include "extra_element.h"
#include "formula_parser.h"
#include "notices.h"
#include "option_scanner.h"
#include "output_check.h"
#include "pattern.h"
#include "pattern_report.h"

namespace {

constexpr const char* VERSION = "20050617";
constexpr const char* OPTION_SPEC = "hvf";
constexpr const char* PROMPT = "Enter a formula (no brackets). Q to quit, E to define an extra element.\n:";
constexpr const char* USAGE =
    "\nusage: isotope [-h] [-v] [-f] [formula]\n\n"
    "Valid command line options are:\n"
    "    -h       This Help screen.\n"
    "    -v       Display version information.\n"
    "    -f       Print fractional intensities (default: scaled to 100%).\n"
    "    formula  Chemical formula, e.g. 'C12H11O11'.\n";

// Room for 79 characters and the terminator: longer lines typed at the prompt arrive in
// pieces, and a longer operand is refused rather than cut into a different formula.
constexpr std::size_t LINE_SIZE = 80;

void print_version(std::FILE* out)
{
    std::fprintf(out, "isotope version %s. %s\n", VERSION, AUTHORS_NOTICE);
}

}  // namespace

static int run_isotope(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "isotope";
    reset_option_scanner();
    reset_extra_elements();
    init_isotope_table();
    formula.term_count = 0;
    bool fractional = false;

    for (int c; (c = get_option(argc, argv, OPTION_SPEC, err)) != -1;) {
        switch (c) {
        case 'f':
            fractional = true;
            break;
        case 'h':
            print_version(out);
            std::fputs(USAGE, out);
            std::fputs(LICENCE_NOTICE, out);
            return 0;
        case 'v':
            print_version(out);
            return 0;
        default:
            std::fprintf(out, "'%s -h' for help.\n", program);
            return 1;
        }
    }

    char line[LINE_SIZE];
    const bool batch = opt_index < argc && argv[opt_index] != nullptr;
    if (batch) {
        if (std::strlen(argv[opt_index]) >= LINE_SIZE) {
            std::fputs("Formula too long\n", out);
            return 1;
        }
        std::strcpy(line, argv[opt_index]);
    }

    for (;;) {
        // The end of the input quits like "Q": the buffer would only hold the previous line.
        if (!batch) {
            if (output_failed(out))  // nobody reads the reports any more
                return 1;
            std::fputs(PROMPT, out);
            if (std::fgets(line, LINE_SIZE, in) == nullptr)
                return 0;
        }
        remove_spaces(line);
        line[std::strcspn(line, "\r\n")] = '\0';

        if (line[0] == 'q' || line[0] == 'Q')
            return 0;
        if ((line[0] == 'e' || line[0] == 'E') && line[1] == '\0') {
            // A batch run has no further formula to work on once the element is defined.
            if (!define_extra_element(in, out) || batch)
                return 0;
            continue;
        }

        formula.term_count = 0;
        const ParseResult parsed = parse_formula(line, formula, out);
        if (parsed == PARSE_TOO_LONG)
            return 1;
        if (parsed == PARSE_BAD) {
            if (batch)
                return 1;
            continue;
        }
        Pattern pattern;
        if (!compute_pattern(formula, pattern, out))
            return 1;
        print_pattern(pattern, fractional, out);
        if (batch)
            return 0;
    }
}

int isotope_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err)
{
    return finish_output(run_isotope(argc, argv, in, out, err), out, err);
}
