/*
 * Checks the letter-spec option scanner case by case. Each case builds an argv from its arguments,
 * calls get_option until it returns -1 or an error, and records each letter with its argument. It
 * then compares that record, the final opt_index and whatever reached the error stream. The
 * scanner keeps its place in the globals opt_arg and opt_index, so reset_option_scanner has to run
 * before every scan. Errors go to an open_memstream buffer, so the test can read them without
 * touching stderr.
 */
#include "option_scanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A letter followed by ':' takes an argument. Here h, v, p and n take none, and every other letter
// takes one.
constexpr const char* FINDER_SPEC = "hvpnt:m:c:C:H:N:M:O:D:1:S:F:L:B:P:I:A:";
constexpr const char* ISOTOPE_SPEC = "hvf";
// The one message written for every error, whether the argument is missing or the letter is
// unknown.
const std::string ERROR_LINE = "Command line option: Invalid argument\n";

struct Case {
    const char* name;
    std::vector<const char*> args;  // after the program name
    const char* spec;
    // For example "-pt5 -n" is recorded as "p t=5 n".
    std::string calls;  // each result as "c" or "c=arg", "~" for an error, joined by ' '
    // opt_index after the scan, the index of the first operand: for "-t 5 x" it is 3, pointing at
    // "x".
    int final_index;
    bool error_line;
};

// A missing argument still moves the index past "-t" (to 2, which equals argc), while an unknown
// letter leaves it at 1. Any word starting with two dashes, "--help" included, ends the scan here.
const Case cases[] = {
    {"cluster", {"-hv"}, ISOTOPE_SPEC, "h v", 2, false},
    {"glued argument", {"-t5", "x"}, FINDER_SPEC, "t=5", 2, false},
    {"separate argument", {"-t", "5", "x"}, FINDER_SPEC, "t=5", 3, false},
    {"argument ends the cluster", {"-pt5", "-n"}, FINDER_SPEC, "p t=5 n", 3, false},
    {"argument may look like an option", {"-c", "-h"}, FINDER_SPEC, "c=-h", 3, false},
    {"range key with its range", {"-C0-20"}, FINDER_SPEC, "C=0-20", 2, false},
    {"missing argument", {"-t"}, FINDER_SPEC, "~", 2, true},
    {"unknown letter", {"-x"}, ISOTOPE_SPEC, "~", 1, true},
    {"colon is never a letter", {"-:"}, FINDER_SPEC, "~", 1, true},
    {"double dash ends and is consumed", {"--", "-h"}, ISOTOPE_SPEC, "", 2, false},
    {"anything after two dashes ends too", {"--help", "-h"}, ISOTOPE_SPEC, "", 2, false},
    {"lone dash is consumed", {"-", "file"}, ISOTOPE_SPEC, "", 2, false},
    {"operand ends the options", {"file", "-h"}, ISOTOPE_SPEC, "", 1, false},
    {"options then operand", {"-f", "C6H6", "-v"}, ISOTOPE_SPEC, "f", 2, false},
    {"no arguments", {}, ISOTOPE_SPEC, "", 1, false},
};

// gtest prints a parameter through PrintTo; printing only the name keeps failure messages short.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class OptionScanner : public testing::TestWithParam<Case> {};

TEST_P(OptionScanner, ReturnsLettersArgumentsAndOperandIndex)
{
    const Case& c = GetParam();
    // The arguments are copied into owned strings because get_option takes char* and the case
    // holds string literals. storage must outlive argv, whose pointers point into it.
    std::vector<std::string> storage{"prog"};
    for (const char* a : c.args)
        storage.emplace_back(a);
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    // A trailing null as in a real argv; argc counts only the strings.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    char* err_text = nullptr;
    size_t err_size = 0;
    std::FILE* err = open_memstream(&err_text, &err_size);
    reset_option_scanner();
    std::string calls;
    // -1 means the options are over. Each other result is appended as a character, so the error
    // value shows up as the '~' the cases expect.
    for (int r; (r = get_option(argc, argv.data(), c.spec, err)) != -1;) {
        if (!calls.empty())
            calls += ' ';
        calls += static_cast<char>(r);
        // The argument is appended only when the scanner set opt_arg for this result.
        if (opt_arg != nullptr)
            calls += std::string("=") + opt_arg;
        // Stopping here keeps the recorded index and error text to those of the first error.
        if (r == OPTION_ERROR)
            break;  // the programs stop at the first error
    }
    // open_memstream settles err_text and err_size only on flush or close, so the stream is closed
    // before the text is read.
    std::fclose(err);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(opt_index, c.final_index);
    // After fclose err_text is a terminated string even when nothing was written, so an empty
    // error compares as "".
    EXPECT_EQ(std::string(err_text), c.error_line ? ERROR_LINE : "");
    std::free(err_text);
}

// gtest test names may hold only letters, digits and '_', so every other character becomes '_':
// "double dash ends and is consumed" becomes "double_dash_ends_and_is_consumed".
INSTANTIATE_TEST_SUITE_P(Cases, OptionScanner, testing::ValuesIn(cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (auto& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

}  // namespace
