/*
 * Runs the isotope program: it reads the options, checks the exact-run settings together, then
 * picks a path by operand and format. An exact run or a data format reports one operand formula,
 * or a list read from in, through FormulaList. Only the text format prompts in a loop, or handles
 * an operand once as a batch. One ElementTable lives for the whole run, so an element defined with
 * E serves every later formula at the prompt. isotope_main wraps the run in an OutputCheck, which
 * settles the final status.
 */
#include "isotope_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "exact_run.h"
#include "extra_element.h"
#include "formula_list.h"
#include "masstools/formula_parser.h"
#include "masstools/version.h"
#include "notices.h"
#include "output_check.h"
#include "report/pattern_report.h"

namespace isotope {

namespace {

using masstools::cli::Format;
using masstools::cli::OptionArg;
using masstools::cli::OptionEntry;

// The headings of --help.
constexpr std::string_view GENERAL = "General";
constexpr std::string_view OUTPUT = "Output";
constexpr std::string_view FINE = "Fine structure";
constexpr std::string_view RESOLVED = "At a resolving power";
constexpr std::string_view IONS = "Ions (with --fine, --resolution or --fwhm)";

// Entries with letter 0 have only a long name; they reach the switch as '\0' and are told apart
// there by long_name.
constexpr OptionEntry OPTIONS[] = {
    {'h', "help", OptionArg::none, "", "This Help screen.", GENERAL, "This help (-h: the classic help screen)."},
    {'v', "version", OptionArg::none, "", "Display version information.", GENERAL},
    {'f', "fractional", OptionArg::none, "", "Print fractional intensities (default: scaled to 100%).", OUTPUT},
    // Not on the classic help screen, which stays as it always was; --help has them.
    {0, "format", OptionArg::required, "name", "", OUTPUT, "Output format", masstools::cli::PLOT_FORMAT_WORDS},
    // The exact runs (exact_run.h).
    {0, "fine", OptionArg::none, "", "", FINE, "Every isotopologue, with its exact mass."},
    {0, "threshold", OptionArg::required, "percent", "", FINE, "Leave out what lies below this percent (0.01)."},
    {0, "coverage", OptionArg::required, "p", "", FINE, "With --fine: the most probable, up to this probability."},
    {0, "resolution", OptionArg::required, "R[@mz]", "", RESOLVED, "Centroids at resolving power R (at m/z 200 or mz)."},
    {0, "analyzer", OptionArg::required, "name", "", RESOLVED, "How R scales with m/z", masstools::cli::ANALYSER_WORDS},
    {0, "fwhm", OptionArg::required, "Da", "", RESOLVED, "Centroids at a fixed peak width in Da."},
    {0, "profile", OptionArg::none, "", "", RESOLVED, "The profile instead of the centroids."},
    {0, "charge", OptionArg::required, "z", "", IONS, "The m/z of the ion of charge z (electrons counted)."},
    {0, "ion", OptionArg::required, "type", "", IONS, "The m/z of this ion type, e.g. [M+H]+."},
};

constexpr const char* PROMPT = "Enter a formula (no brackets). Q to quit, E to define an extra element.\n:";
constexpr const char* USAGE_LINE = "\nusage: isotope [-h] [-v] [-f] [formula]\n\nValid command line options are:\n";
constexpr const char* OPERAND_HELP = "    formula  Chemical formula, e.g. 'C12H11O11'.\n";
constexpr const char* LONG_USAGE =
    "Calculates the isotope pattern of a formula.\n\n"
    "usage: isotope [options] [formula]\n"
    "formula: a chemical formula, e.g. 'C12H11O11'; in a data format or an exact run without\n"
    "one (or with -), a list of formulas on standard input.\n";
constexpr const char* MANUAL_PAGES = "\nThe manual pages: man isotope, man emfind and man emfind-count.\n";

// Room for 79 characters and the terminator: longer lines typed at the prompt arrive in
// pieces, and a longer operand is refused rather than cut into a different formula.
constexpr std::size_t LINE_SIZE = 80;

// Its line opens every help and version screen.
void print_version(std::FILE* out)
{
    std::fprintf(out, "isotope version %s. %s\n", masstools::VERSION, AUTHORS_NOTICE);
}

// Returns the exit status: 0 after help, version, Q, end of input or a batch formula reported; 1
// for a refused option, a too-long or, in a batch, bad formula, or running out of memory.
int run_isotope(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err,
                masstools::PeakAllocator& allocator, OutputCheck& check)
{
    // Falls back to "isotope" in the hints when argv[0] is absent.
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "isotope";
    masstools::ElementTable table;
    bool fractional = false;
    Format format = Format::text;
    // Exact options are collected one by one and checked against each other only after the whole
    // command line is read.
    ExactOptions exact_options;

    masstools::cli::OptionScanner scanner(argc, argv, OPTIONS, err);
    for (;;) {
        const masstools::cli::ScanResult option = scanner.next();
        if (option.status == masstools::cli::ScanStatus::end)
            break;
        // Anything the scanner does not return as an option maps to '\0', fails both tests below
        // and reaches the default hint.
        const char c = option.status == masstools::cli::ScanStatus::option ? option.entry->letter : '\0';
        switch (c) {
        case 'f':
            fractional = true;
            break;
        case 'h':
            // --help gives the long screen, -h the classic one.
            if (option.long_form) {
                print_version(out);
                std::fputs(LONG_USAGE, out);
                std::fputs(masstools::cli::format_long_help(OPTIONS, 28).c_str(), out);
                std::fputs(MANUAL_PAGES, out);
                return 0;
            }
            print_version(out);
            std::fputs(USAGE_LINE, out);
            std::fputs(masstools::cli::format_option_help(OPTIONS, 4, 9).c_str(), out);
            std::fputs(OPERAND_HELP, out);
            std::fputs(LICENCE_NOTICE, out);
            return 0;
        case 'v':
            print_version(out);
            return 0;
        case '\0':
            if (option.status == masstools::cli::ScanStatus::option && option.entry->long_name == "format") {
                const std::optional<Format> named = masstools::value_named<Format>(masstools::cli::PLOT_FORMAT_NAMES, option.arg);
                if (named) {
                    format = *named;
                    // Assigned on every --format, so a later --format=text after --format=svg
                    // clears plot again.
                    exact_options.plot = format == Format::svg;
                    break;
                }
                std::fprintf(err, "Option --format: '%s' is not %s.\n", option.arg,
                             masstools::choice_list(masstools::cli::PLOT_FORMAT_NAMES).c_str());
            } else if (option.status == masstools::cli::ScanStatus::option && is_exact_option(option.entry->long_name)) {
                const std::string refused = read_exact_option(option.entry->long_name, option.arg, exact_options);
                if (refused.empty())
                    break;
                std::fprintf(err, "%s\n", refused.c_str());
            }
            // A refused value, after its message, joins unknown options at the hint and status 1.
            [[fallthrough]];
        default:
            std::fprintf(out, "'%s -h' for help.\n", program);
            return 1;
        }
    }

    ExactSettings exact;
    // The settled values go to exact; a conflict ends the run like a refused option.
    if (const std::string conflict = settle_exact_options(exact_options, exact); !conflict.empty()) {
        std::fprintf(err, "%s\n", conflict.c_str());
        std::fprintf(out, "'%s -h' for help.\n", program);
        return 1;
    }

    // Only the first operand is read; argv after it is not looked at.
    const int operand = scanner.index();
    // A lone "-" ending the options counts as the operand "-", meaning a list on standard input.
    const char* given = operand < argc && argv[operand] != nullptr ? argv[operand]
                        : scanner.ended_at_dash()                  ? "-"
                                                                   : nullptr;
    const std::unique_ptr<PatternReport> printer = make_report(format, fractional, out);
    const FormulaList formulas{program, *printer, table, allocator, check, err, exact};
    // An exact run never prompts, in any format: an operand, or a list as in the data formats.
    if (exact.records != Records::nominal || exact.ion) {
        if (given != nullptr && std::strcmp(given, "-") != 0) {
            // Blanks are removed as the prompt does, so "C6 H12 O6" names the same formula.
            std::string formula = given;
            std::erase(formula, ' ');
            return formulas.report(formula, "", true) ? 0 : 1;
        }
        // Plotting needs a single formula, so a list is refused here rather than read.
        if (exact_options.plot) {
            std::fputs("Option --format=svg plots one formula: give it as the operand.\n", err);
            std::fprintf(out, "'%s -h' for help.\n", program);
            return 1;
        }
        return formulas.report_list(in);
    }
    // The data formats never prompt: without an operand they read a list too.
    if ((given != nullptr && std::strcmp(given, "-") == 0) || (given == nullptr && format != Format::text))
        return formulas.report_list(in);
    if (given != nullptr && format != Format::text) {
        std::string formula = given;
        std::erase(formula, ' ');
        printer->header();
        // The header comes first, since report prints only the rows of this formula.
        return formulas.report(formula, "") ? 0 : 1;
    }

    char line[LINE_SIZE];
    const bool batch = given != nullptr;
    if (batch) {
        // An operand of 80 or more characters would not fit with its terminator and is refused
        // before strcpy; 79 characters fit exactly.
        if (std::strlen(argv[operand]) >= LINE_SIZE) {
            std::fputs("Formula too long\n", out);
            return 1;
        }
        std::strcpy(line, argv[operand]);
    }

    for (;;) {
        // The end of the input quits like "Q": the buffer would only hold the previous line.
        if (!batch) {
            // Once out has failed, prompting further would only write into the failed stream.
            if (check.failed())  // nobody reads the reports any more
                return 1;
            std::fputs(PROMPT, out);
            if (std::fgets(line, LINE_SIZE, in) == nullptr)
                return 0;
        }
        // Blanks go first; the line end that fgets keeps is then cut at the first '\r' or '\n'.
        masstools::remove_spaces(line);
        line[std::strcspn(line, "\r\n")] = '\0';

        // Only the first character counts: "quit" or "Qx" also end the run, with status 0.
        if (line[0] == 'q' || line[0] == 'Q')
            return 0;
        // Only a lone E defines an element; any longer line starting with E goes on to the parser.
        if ((line[0] == 'e' || line[0] == 'E') && line[1] == '\0') {
            // A batch run has no further formula to work on once the element is defined.
            if (!define_extra_element(table, in, out) || batch)
                return 0;
            continue;
        }

        const masstools::ParseResult parsed = masstools::parse_formula(line, table);
        // Unlike a bad formula, a too-long one ends even an interactive run with status 1.
        if (parsed.error == masstools::ParseError::too_long) {
            std::fputs("Formula too long\n", out);
            return 1;
        }
        // At the prompt a bad formula only costs that line; the next prompt follows.
        if (parsed.error == masstools::ParseError::bad_formula) {
            std::fputs("Bad formula\n\n", out);
            if (batch)
                return 1;
            continue;
        }
        const masstools::PatternResult result = masstools::compute_pattern(parsed.formula, table, allocator);
        if (result.error != masstools::PatternError::none) {
            std::fputs("\nOut of Memory!\n", out);
            return 1;
        }
        // The label is the line as cleaned, without blanks or line end.
        printer->pattern(line, result.pattern);
        if (batch)
            return 0;
    }
}

}  // namespace

// Exposes the same table that drives scanning and both help screens.
std::span<const OptionEntry> isotope_options()
{
    return OPTIONS;
}

int isotope_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err,
                 masstools::PeakAllocator& allocator)
{
    OutputCheck check(out);
    // finish receives the run's own status and may turn it into 1 when out failed.
    return check.finish(run_isotope(argc, argv, in, out, err, allocator, check), err);
}

}  // namespace isotope
