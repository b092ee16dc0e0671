/*
 * Tests the table-driven option scanner and the two help formatters built on the same OptionEntry
 * rows. A row gives a letter (0 for long-only), a long name (empty for letter-only), whether a
 * value is needed, a value name and help text; GROUPED adds a group, a long-help text and a list
 * of choices. The parameterized cases build an argv, call OptionScanner::next until the end or the
 * first error, and compare the described results, index() and the captured error stream. Other
 * tests check that a finished scan stays put and that two scanners keep separate places. They also
 * check whether a lone dash or the long form was seen, and the exact help text.
 */
#include "option_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

using masstools::cli::format_long_help;
using masstools::cli::format_option_help;
using masstools::cli::OptionArg;
using masstools::cli::OptionScanner;
using masstools::cli::OptionEntry;
using masstools::cli::ScanResult;
using masstools::cli::ScanStatus;

// Short names so that each table row fits on one line.
constexpr auto NONE = OptionArg::none;
constexpr auto REQUIRED = OptionArg::required;

// The letters of emfind, a few long names, and two options with only a long form.
constexpr OptionEntry FINDER[] = {
    {'h', "help", NONE, "", ""},
    {'v', "version", NONE, "", ""},
    {'p', "", NONE, "", ""},
    {'n', "", NONE, "", ""},
    {'t', "tolerance", REQUIRED, "", ""},
    {'m', "mass", REQUIRED, "", ""},
    {'c', "comment", REQUIRED, "", ""},
    {'C', "", REQUIRED, "", ""}, {'H', "", REQUIRED, "", ""}, {'N', "", REQUIRED, "", ""},
    {'M', "", REQUIRED, "", ""}, {'O', "", REQUIRED, "", ""}, {'D', "", REQUIRED, "", ""},
    {'1', "", REQUIRED, "", ""}, {'S', "", REQUIRED, "", ""}, {'F', "", REQUIRED, "", ""},
    {'L', "", REQUIRED, "", ""}, {'B', "", REQUIRED, "", ""}, {'P', "", REQUIRED, "", ""},
    {'I', "", REQUIRED, "", ""}, {'A', "", REQUIRED, "", ""},
    {0, "quiet", NONE, "", ""},
    {0, "charge", REQUIRED, "", ""},
};
// A table with only h, v and f, so names such as --tolerance are unknown to it.
constexpr OptionEntry ISOTOPE[] = {
    {'h', "help", NONE, "", ""},
    {'v', "version", NONE, "", ""},
    {'f', "fractional", NONE, "", ""},
};

// Short-option errors write this fixed line without the program's name; long-option errors name
// the program and the option instead, as the cases show.
const std::string SHORT_ERROR = "Command line option: Invalid argument\n";

// Copies the program name and arguments into owned strings, so pointers can hand out mutable char*
// for argv.
std::vector<std::string> with_program(const char* program, const std::vector<const char*>& args)
{
    std::vector<std::string> storage{program};
    storage.insert(storage.end(), args.begin(), args.end());
    return storage;
}

// The pointers point into storage, so storage must stay alive and unchanged while argv is used; a
// null ends the list as in a real argv.
std::vector<char*> pointers(std::vector<std::string>& storage)
{
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

// "h", "t=5" or "quiet" for an option, "~" for an error.
std::string describe(const ScanResult& r)
{
    // An error result may still point at an entry (see ErrorNamesTheEntryWhenKnown), but it is
    // described as "~" either way.
    if (r.status == ScanStatus::error)
        return "~";
    // An entry with a letter is shown by its letter even when given in long form, so
    // "--tolerance=5" reads "t=5"; only long-only entries show their name.
    std::string text = r.entry->letter != 0 ? std::string(1, r.entry->letter)
                                           : std::string(r.entry->long_name);
    if (r.arg != nullptr)
        text += std::string("=") + r.arg;
    return text;
}

struct Case {
    const char* name;
    std::vector<const char*> args;  // after the program name
    // A span lets tables of different lengths fill the same field.
    std::span<const OptionEntry> table;
    std::string calls;  // each result described, joined by ' '
    int final_index;
    std::string error;  // everything written to the error stream
    // The last case passes an empty name, and the messages then say "program" instead.
    const char* program = "prog";
};

// "-hxv" gives "h ~" with the index still 1: h is reported, the error comes inside the same word,
// and the index stays on that word. Unlike the letter-spec scanner, "--help" is read as a long
// option here. A value taken by --comment may be "--" and does not end the options, so "-h" after
// it is still read. Control bytes in an unknown name are printed as '?'.
const Case cases[] = {
    // Short options, as the drivers have always read them.
    {"cluster", {"-hv"}, ISOTOPE, "h v", 2, ""},
    {"glued argument", {"-t5", "x"}, FINDER, "t=5", 2, ""},
    {"separate argument", {"-t", "5", "x"}, FINDER, "t=5", 3, ""},
    {"argument ends the cluster", {"-pt5", "-n"}, FINDER, "p t=5 n", 3, ""},
    {"argument may look like an option", {"-c", "-h"}, FINDER, "c=-h", 3, ""},
    {"range key with its range", {"-C0-20"}, FINDER, "C=0-20", 2, ""},
    {"missing argument", {"-t"}, FINDER, "~", 2, SHORT_ERROR},
    {"unknown letter", {"-x"}, ISOTOPE, "~", 1, SHORT_ERROR},
    {"unknown letter inside a cluster", {"-hxv"}, ISOTOPE, "h ~", 1, SHORT_ERROR},
    {"colon is never a letter", {"-:"}, FINDER, "~", 1, SHORT_ERROR},
    {"long only option has no letter", {"-q"}, FINDER, "~", 1, SHORT_ERROR},
    {"double dash ends and is consumed", {"--", "-h"}, ISOTOPE, "", 2, ""},
    {"lone dash is consumed", {"-", "file"}, ISOTOPE, "", 2, ""},
    {"operand ends the options", {"file", "-h"}, ISOTOPE, "", 1, ""},
    {"options then operand", {"-f", "C6H6", "-v"}, ISOTOPE, "f", 2, ""},
    {"no arguments", {}, ISOTOPE, "", 1, ""},

    // Long options.
    {"long option", {"--help", "-h"}, ISOTOPE, "h h", 3, ""},
    {"long only", {"--quiet", "-p"}, FINDER, "quiet p", 3, ""},
    {"long with glued value", {"--tolerance=5", "x"}, FINDER, "t=5", 2, ""},
    {"long with separate value", {"--charge", "2", "x"}, FINDER, "charge=2", 3, ""},
    {"empty value", {"--comment="}, FINDER, "c=", 2, ""},
    {"value keeps later equals signs", {"--comment=a=b"}, FINDER, "c=a=b", 2, ""},
    {"value may look like an option", {"--comment", "-h"}, FINDER, "c=-h", 3, ""},
    {"value may be a double dash", {"--comment", "--", "-h"}, FINDER, "c=-- h", 4, ""},
    {"long after a cluster", {"-pn", "--mass", "180", "file"}, FINDER, "p n m=180", 4, ""},
    {"operand ends long options", {"--help", "file", "--version"}, ISOTOPE, "h", 2, ""},
    {"double dash before a long option", {"--", "--help"}, ISOTOPE, "", 2, ""},
    {"unknown name", {"--frob", "-h"}, ISOTOPE, "~", 1, "prog: unknown option '--frob'\n"},
    {"unknown name with value", {"--frob=1"}, FINDER, "~", 1, "prog: unknown option '--frob'\n"},
    {"no abbreviations", {"--hel"}, ISOTOPE, "~", 1, "prog: unknown option '--hel'\n"},
    {"no case folding", {"--Help"}, ISOTOPE, "~", 1, "prog: unknown option '--Help'\n"},
    {"name of another program", {"--fractional"}, FINDER, "~", 1,
     "prog: unknown option '--fractional'\n"},
    {"empty name with value", {"--=5"}, FINDER, "~", 1, "prog: unknown option '--'\n"},
    {"three dashes", {"---"}, FINDER, "~", 1, "prog: unknown option '---'\n"},
    {"control bytes in the name", {"--a\nb\x1b"}, FINDER, "~", 1, "prog: unknown option '--a?b?'\n"},
    {"value for an option without one", {"-h", "--help=yes"}, ISOTOPE, "h ~", 2,
     "prog: option '--help' takes no argument\n"},
    {"missing value", {"-p", "--tolerance"}, FINDER, "p ~", 3,
     "prog: option '--tolerance' needs an argument\n"},
    {"program name stands in when empty", {"--frob"}, ISOTOPE, "~", 1,
     "program: unknown option '--frob'\n", ""},
};

// Prints only the name, to keep parameter dumps short.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class OptionTableScan : public testing::TestWithParam<Case> {};

TEST_P(OptionTableScan, ReturnsOptionsArgumentsAndOperandIndex)
{
    const Case& c = GetParam();
    auto storage = with_program(c.program, c.args);
    auto argv = pointers(storage);
    const int argc = static_cast<int>(storage.size());

    char* err_text = nullptr;
    size_t err_size = 0;
    std::FILE* err = open_memstream(&err_text, &err_size);
    // The scanner keeps its own position, so no reset is needed before the scan.
    OptionScanner scanner(argc, argv.data(), c.table, err);
    std::string calls;
    // Declared outside the loop so the last status, end or error, can be compared with a repeated
    // call.
    ScanResult r{};
    while ((r = scanner.next()).status != ScanStatus::end) {
        if (!calls.empty())
            calls += ' ';
        calls += describe(r);
        if (r.status == ScanStatus::error)
            break;
    }
    // A finished scan stays finished, silently.
    const int index = scanner.index();
    // Calling next again after the end or an error gives the same status, does not move the index,
    // and writes nothing more, since the error text is compared later.
    EXPECT_EQ(scanner.next().status, r.status);
    EXPECT_EQ(scanner.index(), index);
    // Closed before reading, because the memstream buffer is settled only on close.
    std::fclose(err);

    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(index, c.final_index);
    EXPECT_EQ(std::string(err_text), c.error);
    std::free(err_text);
}

INSTANTIATE_TEST_SUITE_P(Cases, OptionTableScan, testing::ValuesIn(cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// A known long name missing its value fails with the result still pointing at its row (FINDER[4],
// tolerance) and no value. /dev/null swallows the message because only the result is checked.
TEST(OptionTableScan, ErrorNamesTheEntryWhenKnown)
{
    auto storage = with_program("prog", {"--tolerance"});
    auto argv = pointers(storage);
    std::FILE* err = std::fopen("/dev/null", "w");
    ASSERT_NE(err, nullptr);
    OptionScanner scanner(2, argv.data(), FINDER, err);
    const ScanResult r = scanner.next();
    std::fclose(err);
    EXPECT_EQ(r.status, ScanStatus::error);
    EXPECT_EQ(r.entry, &FINDER[4]);
    EXPECT_EQ(r.arg, nullptr);
}

// Only a lone "-" that ends the options tells the program to read standard input; one
// taken as a value or after "--" is an ordinary argument.
TEST(OptionTableScan, TellsWhetherALoneDashEndedTheOptions)
{
    struct DashCase {
        std::vector<const char*> args;
        bool ended_at_dash;
    } dash_cases[] = {
        {{"-"}, true}, {{"-p", "-", "file"}, true}, {{"--", "-"}, false}, {{"-c", "-"}, false},
        {{"C6H6", "-"}, false}, {{}, false},
    };
    // "-p - file" counts because the lone dash comes right where the options end. After "--" the
    // options had already ended, after "-c" the dash is the value, after "C6H6" an operand ended
    // them, and with no arguments there is no dash at all.
    for (const DashCase& c : dash_cases) {
        std::vector<std::string> storage = with_program("prog", c.args);
        std::vector<char*> argv = pointers(storage);
        OptionScanner scanner(static_cast<int>(storage.size()), argv.data(), FINDER, stderr);
        // next() is called until it returns anything but an option; the loop body is empty.
        while (scanner.next().status == ScanStatus::option) {
        }
        // The argv size in the message tells the failing case apart.
        EXPECT_EQ(scanner.ended_at_dash(), c.ended_at_dash) << storage.size();
    }
}

// Calls to two scanners over different argvs are interleaved; each must keep its own index and
// results, which the global-state get_option could not.
TEST(OptionTableScan, TwoScannersKeepTheirOwnPlace)
{
    auto first_storage = with_program("emfind", {"-pt5", "--comment", "x", "file"});
    auto second_storage = with_program("isotope", {"-hv", "--fractional", "C6H6"});
    auto first_argv = pointers(first_storage);
    auto second_argv = pointers(second_storage);
    // argc is the program name plus the four arguments.
    OptionScanner first(5, first_argv.data(), FINDER, stderr);
    OptionScanner second(4, second_argv.data(), ISOTOPE, stderr);

    std::string first_calls;
    std::string second_calls;
    for (bool first_done = false, second_done = false; !first_done || !second_done;) {
        if (!first_done) {
            const ScanResult r = first.next();
            first_done = r.status != ScanStatus::option;
            if (!first_done)
                first_calls += describe(r) + ' ';
        }
        if (!second_done) {
            const ScanResult r = second.next();
            second_done = r.status != ScanStatus::option;
            if (!second_done)
                second_calls += describe(r) + ' ';
        }
    }
    EXPECT_EQ(first_calls, "p t=5 c=x ");
    // Index 4 points at "file": "--comment x" took two words.
    EXPECT_EQ(first.index(), 4);
    EXPECT_EQ(second_calls, "h v f ");
    // Index 3 points at the operand "C6H6".
    EXPECT_EQ(second.index(), 3);
}

// The 'C' row has empty help text and gets no line in the output, so rows without help are left
// out.
constexpr OptionEntry EMFIND_HELP[] = {
    {'h', "help", NONE, "", "This Help screen."},
    {'v', "version", NONE, "", "Display version information."},
    {'t', "tolerance", REQUIRED, "tol", "Set tolerance to 'tol' mmu (default 5)."},
    {'m', "mass", REQUIRED, "mz", "Set mass to 'mz'."},
    {'c', "comment", REQUIRED, "txt", "Set comment to 'txt' (only useful together with '-m')."},
    {'C', "", REQUIRED, "a-b", ""},  // the element ranges are listed in a table of their own
};
constexpr OptionEntry ISOTOPE_HELP[] = {
    {'h', "help", NONE, "", "This Help screen."},
    {'f', "fractional", NONE, "", "Print fractional intensities (default: scaled to 100%)."},
};
constexpr OptionEntry ODD_HELP[] = {
    {0, "charge", REQUIRED, "z", "Charge state."},
    {'x', "", REQUIRED, "a-very-long-name", "Overflows its column."},
};

// indent is the number of spaces before each line; width is the column, counted after the indent,
// where the help text starts.
struct HelpCase {
    const char* name;
    std::span<const OptionEntry> table;
    int indent;
    int width;
    std::string expected;
};

// With width 8, "-t tol" (6 characters) is padded with 2 spaces. A long-only row is written as
// "--charge z". "-x a-very-long-name" is 19 characters, more than 12, so it gets one space and the
// text follows on the same line.
const HelpCase help_cases[] = {
    {"emfind", EMFIND_HELP, 0, 8,
     "-h      This Help screen.\n"
     "-v      Display version information.\n"
     "-t tol  Set tolerance to 'tol' mmu (default 5).\n"
     "-m mz   Set mass to 'mz'.\n"
     "-c txt  Set comment to 'txt' (only useful together with '-m').\n"},
    {"isotope", ISOTOPE_HELP, 4, 9,
     "    -h       This Help screen.\n"
     "    -f       Print fractional intensities (default: scaled to 100%).\n"},
    {"long form and overflow", ODD_HELP, 2, 12,
     "  --charge z  Charge state.\n"
     "  -x a-very-long-name Overflows its column.\n"},
};

TEST(FormatOptionHelp, MatchesTheProgramsHelpLines)
{
    for (const HelpCase& c : help_cases)
        EXPECT_EQ(format_option_help(c.table, c.indent, c.width), c.expected) << c.name;
}

// --help is told from -h by the form it was given in.
TEST(OptionScanner, SaysWhetherTheLongFormWasGiven)
{
    struct LongCase {
        std::vector<const char*> args;
        bool long_form;
    } long_cases[] = {
        {{"-h"}, false},
        {{"--help"}, true},
        {{"-t5"}, false},
        {{"--tolerance=5"}, true},
        {{"--tolerance", "5"}, true},
        {{"--quiet"}, true},
    };
    // The separate form "--tolerance 5" still counts as long form, and so does the long-only
    // --quiet.
    for (const LongCase& c : long_cases) {
        std::vector<std::string> storage = with_program("prog", c.args);
        std::vector<char*> argv = pointers(storage);
        OptionScanner scanner(static_cast<int>(storage.size()), argv.data(), FINDER, stderr);
        const ScanResult r = scanner.next();
        // Each case's first result must be an option; the first argument labels the failure.
        ASSERT_EQ(r.status, ScanStatus::option) << c.args[0];
        EXPECT_EQ(r.long_form, c.long_form) << c.args[0];
    }
}

// The choices are listed after the help text as "red, green or blue".
constexpr std::string_view COLOURS[] = {"red", "green", "blue"};
// Field six is the group, seven the long-help text, eight the choices. The -t row has no long-help
// text, so its ordinary help is used instead.
constexpr OptionEntry GROUPED[] = {
    {'h', "help", NONE, "", "This Help screen.", "General", "This help."},
    {'t', "tolerance", REQUIRED, "tol", "Set tolerance to 'tol' mmu.", "Search"},
    {'v', "version", NONE, "", "Display version information.", "General"},
    {0, "colour", REQUIRED, "name", "", "Search", "Colour of the bars", COLOURS},
    {'C', "", REQUIRED, "a-b", "", "Ranges", "Carbon atoms."},
    {0, "a-very-long-option-name", REQUIRED, "x", "", "Ranges", "Overflows its column."},
};

// Groups come in order of first appearance, so -v joins General although Search began between
// them. Each group opens with a blank line and "Name:". Width 22 counts the two-space indent: "
// -t, --tolerance=tol" is 21 characters plus one space. Long-only rows get six spaces where "-x, "
// would stand. A name longer than the column gets a single space before its text.
TEST(FormatLongHelp, GroupsInOrderOfFirstAppearanceWithChoices)
{
    EXPECT_EQ(format_long_help(GROUPED, 22),
              "\nGeneral:\n"
              "  -h, --help          This help.\n"
              "  -v, --version       Display version information.\n"
              "\nSearch:\n"
              "  -t, --tolerance=tol Set tolerance to 'tol' mmu.\n"
              "      --colour=name   Colour of the bars: red, green or blue.\n"
              "\nRanges:\n"
              "  -C a-b              Carbon atoms.\n"
              "      --a-very-long-option-name=x Overflows its column.\n");
}

}  // namespace
