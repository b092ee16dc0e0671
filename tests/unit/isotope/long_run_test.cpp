// A hundred thousand lines at the isotope prompt, and every extra element a run can define:
// the runs end normally and the heap does not grow with the number of lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "isotope_driver.h"
#include "long_run.h"
#include "masstools/element_tables.h"
#include "masstools/pattern.h"
#include "memory_streams.h"
#include "report/pattern_report.h"

namespace {

void append(std::string& text, const char* format, long a, long b = 0)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b);
    text.append(buffer, static_cast<std::size_t>(n));
}

// Lines that begin with q or Q would end the run, and E alone would open the dialogue.
const Shape prompt_shapes[] = {
    {"formulas", [](long i, std::string& t) { append(t, "C%ldH%ldO2\n", i % 20 + 1, i % 30); }, "q\n"},
    {"bad formulas", [](long i, std::string& t) { append(t, "C%ld(H2O)%ld\n", i % 7, i % 3); }, "q\n"},
    {"lines far longer than the buffer",
     [](long i, std::string& t) {
         t.append(1000, 'x');  // taken in pieces of 79, each a bad formula
         append(t, "%ld\n", i);
     },
     "q\n"},
    {"binary bytes and NUL bytes",
     [](long i, std::string& t) {
         t.append("\x01\x80\xff", 3);
         t.push_back('\0');
         append(t, "H2O%ld\x7f\r", i);
         t.append("\0\xfe\n", 3);
     },
     ""},
    {"no line end after the last line", [](long i, std::string& t) { append(t, "H%ldO\n", i % 9 + 1); }, "C6H6"},
};

// Every symbol a definition may take: one uppercase letter, or one and a lowercase letter,
// that no built-in element has. 26 + 26 * 26 - 94 = 608.
const std::vector<std::string>& free_symbols()
{
    static const std::vector<std::string> symbols = [] {
        const masstools::ElementTable table;
        std::vector<std::string> list;
        for (char first = 'A'; first <= 'Z'; ++first) {
            for (char second = '`'; second <= 'z'; ++second) {
                std::string s(1, first);
                if (second != '`')
                    s += second;
                if (table.find_element(s) == masstools::NO_ELEMENT)
                    list.push_back(s);
            }
        }
        return list;
    }();
    return symbols;
}

// Refused lines in the dialogue before each definition is completed.
long junk_per_definition = 0;

// One line of a run that defines every free symbol, each after junk_per_definition refused
// lines, and then asks for definitions that cannot succeed any more until the input ends.
void definition_lines(long i, std::string& t)
{
    const auto& symbols = free_symbols();
    const long definitions = static_cast<long>(symbols.size());
    if (i >= definitions) {
        t += i == definitions ? "E\n" : "Cl\n";  // every symbol is taken now
        return;
    }
    t += "E\nCl\n";  // a symbol in use first
    t += symbols[static_cast<std::size_t>(i)];
    t += "\n";
    for (long k = 0; k < junk_per_definition; ++k) {
        switch (k % 4) {
        case 0: append(t, "0 %ld\n", k); break;             // no mass
        case 1: append(t, "%ld 0\n", k + 1); break;         // no percentage
        case 2: t.append(300, '7'); t += " 50\n"; break;   // pieces of a long line
        default: t.append("\x01\x02\0\xff 5\n", 7); break;  // binary, NUL byte inside
        }
    }
    t += "12 50\n13 50\n\nC";
    t += symbols[static_cast<std::size_t>(i)];
    t += "2\n";
}

Growth run(LineMaker line, long lines, const char* tail, int& status)
{
    LineFeeder feeder(lines, line, tail);
    char program[] = "isotope";
    char* argv[] = {program, nullptr};
    std::FILE* in = fdopen(dup(feeder.fd()), "r");
    std::FILE* err = std::fopen("/dev/null", "w");
    const Growth g = measure_growth([&](std::FILE* out) { status = isotope::isotope_main(1, argv, in, out, err); });
    std::fclose(in);
    std::fclose(err);
    return g;
}

class PromptRun : public testing::TestWithParam<Shape> {};

TEST_P(PromptRun, HeapDoesNotGrowWithLines)
{
    const Shape& shape = GetParam();
    int status = -1;
    const Growth few = run(shape.line, 1000, shape.tail, status);
    EXPECT_EQ(status, 0);
    const Growth many = run(shape.line, 100000, shape.tail, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(many.written, 90 * few.written);  // every line was handled
    EXPECT_LE(many.peak, few.peak + SLACK);
    EXPECT_LE(many.left, few.left + SLACK);
    EXPECT_LE(many.left, SLACK);
}

INSTANTIATE_TEST_SUITE_P(LongRun, PromptRun, testing::ValuesIn(prompt_shapes), case_name);

// The whole input of a run made up front. LineFeeder's writer thread frees its chunk
// whenever it ends, which moves the heap figures by a megabyte at a random point of a short
// run: these runs' elements take more than SLACK, so they read from memory instead.
std::string generated(LineMaker line, long lines)
{
    std::string text;
    for (long i = 0; i < lines; ++i)
        line(i, text);
    return text;
}

Growth run_from_memory(const std::string& input, int& status)
{
    MemoryInput in(input);
    char program[] = "isotope";
    char* argv[] = {program, nullptr};
    std::FILE* err = std::fopen("/dev/null", "w");
    const Growth g =
        measure_growth([&](std::FILE* out) { status = isotope::isotope_main(1, argv, in.file, out, err); });
    std::fclose(err);
    return g;
}

std::string captured_output(const std::string& input)
{
    MemoryInput in(input);
    MemoryOutput out, err;
    char program[] = "isotope";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(isotope::isotope_main(1, argv, in.file, out.file, err.file), 0);
    return out.text();
}

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The report of C<symbol>2 for an element of isotopes 12 and 13 at 50 % each.
std::string report_of_defined_element()
{
    masstools::ElementTable table;
    EXPECT_EQ(table.add_extra_element("Zz", {{12, 0.5f}, {13, 0.5f}}), masstools::ElementError::none);
    const masstools::ParseResult parsed = masstools::parse_formula("CZz2", table);
    const masstools::PatternResult result = masstools::compute_pattern(parsed.formula, table);
    EXPECT_EQ(result.error, masstools::PatternError::none);
    MemoryOutput out;
    isotope::print_pattern(result.pattern, false, out.file);
    return out.text();
}

// A thousand definitions: the 608 that can succeed, then requests that are refused until
// the input ends. Only the elements themselves stay: refused lines cost nothing.
TEST(LongRun, ThousandDefinitionsKeepOnlyTheElements)
{
    const long definitions = static_cast<long>(free_symbols().size());
    ASSERT_EQ(definitions, 608);
    int status = -1;
    junk_per_definition = 1;
    const Growth few = run_from_memory(generated(definition_lines, 1000), status);
    EXPECT_EQ(status, 0);
    junk_per_definition = 160;  // about 100,000 lines
    const std::string input = generated(definition_lines, 1000);
    const Growth many = run_from_memory(input, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(many.written, 15 * few.written);  // every refused line was answered
    EXPECT_LE(many.peak, few.peak + SLACK);
    EXPECT_LE(many.left, few.left + SLACK);

    // The same input again, read back: all 608 were defined (each formula naming one gives
    // the report of its two isotopes, so the refused lines added none), and the 391 requests
    // after them met symbols in use only.
    const std::string output = captured_output(input);
    EXPECT_EQ(occurrences(output, report_of_defined_element()), 608u);
    EXPECT_EQ(occurrences(output, "Bad formula"), 0u);
    EXPECT_EQ(occurrences(output, "Enter symbol for element: "), 608u * 2 + 1000 - 608);
}

// The fuzzer found Sn2000 taking half a minute: every atom allocated and cleared the whole
// mass window, and pruning moved the rest of it down one slot for every slot it dropped, so
// each atom cost the window's width squared. Each atom now works on the span its live peaks
// reach, so all the peak arrays of these wide patterns together stay small (the window of
// Sn2000 alone has 24,001 slots, and the old way asked for it at every one of 2,000 atoms).
class CountingAllocator : public masstools::PeakAllocator {
public:
    void* allocate(std::size_t bytes) override
    {
        requested += bytes;
        return std::malloc(bytes);
    }

    std::size_t requested = 0;
};

TEST(LongRun, WideWindowOfTwoThousandTinAtomsFollowsItsLivePeaks)
{
    char input[] = "Sn2000\nXe2000\nq\n";
    std::FILE* in = fmemopen(input, sizeof input - 1, "r");
    std::FILE* out = std::fopen("/dev/null", "w");
    char program[] = "isotope";
    char* argv[] = {program, nullptr};
    CountingAllocator counting;
    EXPECT_EQ(isotope::isotope_main(1, argv, in, out, out, counting), 0);
    EXPECT_LT(counting.requested, std::size_t{1} << 20);
    std::fclose(in);
    std::fclose(out);
}

}  // namespace
