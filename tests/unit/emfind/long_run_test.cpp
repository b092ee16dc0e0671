// A hundred thousand mass lines or prompt answers: the run ends normally and its heap does
// not grow with the number of lines, whatever the lines look like.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "emfind_driver.h"
#include "long_run.h"

namespace {

// Formats line i with its index and a mass from 12.0 to 51.0 that repeats every 40 lines. The
// format must take a long, then a double. n is the length snprintf reports, and that many bytes
// are appended.
void append(std::string& text, const char* format, long i)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, i, 12.0 + static_cast<double>(i % 40));
    text.append(buffer, static_cast<std::size_t>(n));
}

// Each shape has a name, a generator that appends line i, and a tail written after the last line.
// The last shape's tail ends without a newline.
const Shape file_shapes[] = {
    {"plain lines", [](long i, std::string& t) { append(t, "sample%ld %.4f\n", i); }, ""},
    {"comment lines between", [](long i, std::string& t) { append(t, i % 2 ? "; note %ld %.1f\n" : "s%ld %.4f\n", i); }, ""},
    {"lines far longer than the buffer",
     [](long i, std::string& t) {
         t.append(1000, 'w');
         append(t, "%ld %.4f\r\n", i);
     },
     ""},
    {"binary bytes and NUL bytes inside lines",
     [](long i, std::string& t) {
         // The bytes 0x01, 0x80, 0xff and a NUL come before the fields, and another NUL and 0xfe
         // come before the line end.
         t.append("\x01\x80\xff", 3);
         t.push_back('\0');
         append(t, "\t%ld\x7f %.2f", i);
         t.append("\0\xfe\n", 3);
     },
     ""},
    {"no line end after the last line", [](long i, std::string& t) { append(t, "sample%ld %.4f\n", i); }, "last 30.0106"},
};

// Each prompt record is a comment answer followed by a mass answer. The "\n" tail is the empty
// mass line that ends prompting, and the last shape ends its input without one.
const Shape prompt_shapes[] = {
    {"plain answers", [](long i, std::string& t) { append(t, "sample %ld\n%.4f\n", i); }, "\n"},
    {"comments far longer than the buffer",
     [](long i, std::string& t) {
         t.append(1000, 'c');
         append(t, "%ld\n%.4f\n", i);
     },
     "\n"},
    {"binary bytes and NUL bytes in answers",
     [](long i, std::string& t) {
         t.append("\x01\0\xff", 3);
         append(t, "%ld\n%.1f\x80", i);
         t.append("\0z\n", 3);
     },
     "\n"},
    {"input ending without an empty mass line", [](long i, std::string& t) { append(t, "c%ld\n%.4f\n", i); }, "last"},
};

// Small ranges keep each search to a few hundred evaluations.
Growth run(const Shape& shape, long lines, bool prompts)
{
    LineFeeder feeder(lines, shape.line, shape.tail);
    std::string path = feeder.path();
    char program[] = "emfind", c[] = "-C0-3", h[] = "-H0-6", n[] = "-N0-2", o[] = "-O0-2";
    // The argv list ends in a null pointer. Prompt runs put null in the path slot and pass argc 5,
    // and file runs pass 6 so the path is included.
    char* argv[] = {program, c, h, n, o, prompts ? nullptr : path.data(), nullptr};
    // dup gives fdopen its own descriptor, so the later fclose(in) closes only that copy and
    // leaves the feeder's descriptor open. File runs read standard input from /dev/null.
    std::FILE* in = prompts ? fdopen(dup(feeder.fd()), "r") : std::fopen("/dev/null", "r");
    std::FILE* err = std::fopen("/dev/null", "w");
    const Growth g = measure_growth([&](std::FILE* out) {
        EXPECT_EQ(emfind::emfind_main(prompts ? 5 : 6, argv, in, out, err, emfind::Program::emfind), 0);
    });
    std::fclose(in);
    std::fclose(err);
    return g;
}

void expect_no_growth(const Shape& shape, bool prompts)
{
    // The 100000-line run must write more than 90 times the 1000-line output, which shows most
    // lines were searched. Its peak heap and the heap left at the end may exceed the small run's
    // only by SLACK, and the heap left must stay within SLACK outright.
    const Growth few = run(shape, 1000, prompts);
    const Growth many = run(shape, 100000, prompts);
    EXPECT_GT(many.written, 90 * few.written) << shape.name;  // every line was searched
    EXPECT_LE(many.peak, few.peak + SLACK) << shape.name;
    EXPECT_LE(many.left, few.left + SLACK) << shape.name;
    EXPECT_LE(many.left, SLACK) << shape.name;
}

class MassFileRun : public testing::TestWithParam<Shape> {};
class PromptRun : public testing::TestWithParam<Shape> {};

TEST_P(MassFileRun, HeapDoesNotGrowWithLines)
{
    expect_no_growth(GetParam(), false);
}

TEST_P(PromptRun, HeapDoesNotGrowWithAnswers)
{
    expect_no_growth(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(LongRun, MassFileRun, testing::ValuesIn(file_shapes), case_name);
INSTANTIATE_TEST_SUITE_P(LongRun, PromptRun, testing::ValuesIn(prompt_shapes), case_name);

}  // namespace
