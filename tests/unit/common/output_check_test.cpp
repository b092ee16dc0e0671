#include "output_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string message_of(int status_in, std::FILE* out, int& status_out)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* err = open_memstream(&text, &size);
    OutputCheck check(out);
    std::fputs("a report\n", out);
    status_out = check.finish(status_in, err);
    std::fclose(err);
    std::string message(text, size);
    std::free(text);
    return message;
}

// Each run's check starts clean: a failed run before it, on a stream that may be reopened
// at the same address, leaves nothing behind.
TEST(OutputCheck, EachRunStartsClean)
{
    const struct Case {
        const char* path;
        int status_in;
        int status;
        const char* message;
    } cases[] = {
        {"/dev/full", 0, 1, "Error: Cannot write standard output: No space left on device.\n"},
        {"/dev/null", 0, 0, ""},
        {"/dev/null", 3, 3, ""},
        {"/dev/full", 0, 1, "Error: Cannot write standard output: No space left on device.\n"},
        {"/dev/null", 0, 0, ""},
    };
    for (const Case& c : cases) {
        std::FILE* out = std::fopen(c.path, "w");
        ASSERT_NE(out, nullptr);
        int status = -1;
        EXPECT_EQ(message_of(c.status_in, out, status), c.message) << c.path;
        EXPECT_EQ(status, c.status) << c.path;
        std::fclose(out);
    }
}

// The reason is that of the first failure, even after later writes left errno elsewhere.
TEST(OutputCheck, FailedStaysTrueWithTheFirstReason)
{
    std::FILE* out = std::fopen("/dev/full", "w");
    ASSERT_NE(out, nullptr);
    OutputCheck check(out);
    std::fputs("x", out);
    EXPECT_TRUE(check.failed());
    EXPECT_TRUE(check.failed());
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(check.finish(0, err), 1);
    std::rewind(err);
    char line[200] = "";
    ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
    EXPECT_STREQ(line, "Error: Cannot write standard output: No space left on device.\n");
    std::fclose(err);
    std::fclose(out);
}

}  // namespace
