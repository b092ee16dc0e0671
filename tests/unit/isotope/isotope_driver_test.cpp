#include "isotope_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "masstools/pattern.h"
#include "memory_streams.h"

namespace {

const std::string PROMPT = "Enter a formula (no brackets). Q to quit, E to define an extra element.\n:";
const std::string C_REPORT = "   12  100.00  |" + std::string(60, '*') + "\n   13    1.12  |*\n\n";

struct Outcome {
    int status;
    std::string out, err;
};

Outcome run_isotope(std::vector<std::string> args, const std::string& input,
                    masstools::PeakAllocator& allocator = masstools::heap_allocator())
{
    args.insert(args.begin(), "isotope");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    MemoryInput in(input);
    MemoryOutput out, err;
    const int status =
        isotope::isotope_main(static_cast<int>(args.size()), argv.data(), in.file, out.file, err.file, allocator);
    return Outcome{status, out.text(), err.text()};
}

// Fuzz targets run the program many times in one process: nothing may carry over.
TEST(IsotopeDriver, RunsInOneProcessStartAfresh)
{
    const Outcome first = run_isotope({"-f"}, "E\nD\n2 100\n\nCD\nq\n");
    EXPECT_EQ(first.status, 0);
    EXPECT_NE(first.out.find("   14  0.9889  |"), std::string::npos) << first.out;

    const Outcome second = run_isotope({}, "CD\nC\nq\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, PROMPT + "Bad formula\n\n" + PROMPT + C_REPORT + PROMPT);

    const Outcome unknown = run_isotope({"-x"}, "");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(run_isotope({"C"}, "").out, C_REPORT);
}

// The library returns its parse errors; the program prints them. A bad formula at the prompt
// lets the run go on, a bad operand or a formula that is too long ends it with status 1.
TEST(IsotopeDriver, ParseErrorsArePrinted)
{
    const std::string fifty_terms(50, 'H');
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out;
    } cases[] = {
        {"bad operand", {"Xx"}, "", 1, "Bad formula\n\n"},
        {"bad operand, count beyond 32 bits", {"C99999999999"}, "", 1, "Bad formula\n\n"},
        {"bad formula at the prompt", {}, "Xx\nH1073741824\nC\nq\n", 0,
         PROMPT + "Bad formula\n\n" + PROMPT + "Bad formula\n\n" + PROMPT + C_REPORT + PROMPT},
        {"50 terms as operand", {fifty_terms}, "", 1, "Formula too long\n"},
        {"50 terms at the prompt", {}, fifty_terms + "\nC\nq\n", 1, PROMPT + "Formula too long\n"},
        {"49 terms", {std::string(49, 'F')}, "", 0, "  931  100.00  |" + std::string(60, '*') + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run_isotope(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Hands out a fixed number of blocks, then refuses.
class FailingAllocator : public masstools::PeakAllocator {
public:
    explicit FailingAllocator(int allocations) : left_(allocations) {}
    void* allocate(std::size_t bytes) override { return left_-- > 0 ? std::malloc(bytes) : nullptr; }

private:
    int left_;
};

// Nothing follows the message: not the report, not another prompt.
TEST(IsotopeDriver, OutOfMemoryEndsTheRun)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"C6H6"}, "", "\nOut of Memory!\n"},
        {{}, "C6H6\nC\nq\n", PROMPT + "\nOut of Memory!\n"},
    };
    for (const Case& c : cases) {
        FailingAllocator allocator(3);
        const Outcome r = run_isotope(c.args, c.input, allocator);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
}

}  // namespace
