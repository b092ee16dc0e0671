#include "isotope_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "memory_streams.h"
#include "pattern.h"

namespace {

const std::string PROMPT = "Enter a formula (no brackets). Q to quit, E to define an extra element.\n:";
const std::string C_REPORT = "   12  100.00  |" + std::string(60, '*') + "\n   13    1.12  |*\n\n";

struct Outcome {
    int status;
    std::string out, err;
};

Outcome run_isotope(std::vector<std::string> args, const std::string& input)
{
    args.insert(args.begin(), "isotope");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    MemoryInput in(input);
    MemoryOutput out, err;
    const int status = isotope_main(static_cast<int>(args.size()), argv.data(), in.file, out.file, err.file);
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

int allocations_left = 0;

void* failing_allocator(std::size_t bytes)
{
    return allocations_left-- > 0 ? std::malloc(bytes) : nullptr;
}

// Nothing follows the message: not the report, not another prompt.
TEST(IsotopeDriver, OutOfMemoryEndsTheRun)
{
    void* (*saved)(std::size_t) = allocate_peaks;
    allocate_peaks = failing_allocator;
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
    } cases[] = {
        {{"C6H6"}, "", "\nOut of Memory!\n"},
        {{}, "C6H6\nC\nq\n", PROMPT + "\nOut of Memory!\n"},
    };
    for (const Case& c : cases) {
        allocations_left = 3;
        const Outcome r = run_isotope(c.args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
    }
    allocate_peaks = saved;
}

}  // namespace
