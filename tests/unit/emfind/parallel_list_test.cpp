// emfind -j: a mass list searched on several threads prints what one thread prints, in the
// order of the list, and stops early when nobody reads the output. Run under
// ThreadSanitizer in CI with the other concurrency tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "emfind_driver.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome run_emfind(std::vector<std::string> args, const std::string& input, bool closed_output = false)
{
    args.insert(args.begin(), "emfind");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    char *out_text = nullptr, *err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = closed_output ? std::fopen("/dev/full", "w") : open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    const int status = emfind::emfind_main(static_cast<int>(args.size()), argv.data(), in, out, err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    Outcome o{status, out_text != nullptr ? std::string(out_text, out_size) : "", std::string(err_text, err_size)};
    std::free(out_text);
    std::free(err_text);
    return o;
}

std::string without_seconds(const std::string& report)
{
    static const std::regex seconds("found in +[0-9]+ seconds");
    return std::regex_replace(report, seconds, "found in N seconds");
}

// 300 masses, some malformed, so that batches, skipped lines and warnings all interleave.
std::string mass_list()
{
    std::string text;
    for (int i = 0; i < 300; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, i % 37 == 5 ? "m%d %.4fx\n" : "m%d %.4f\n", i, 30 + i * 0.731);
        text += line;
    }
    return text;
}

TEST(ParallelList, SameOutputAsOneThreadInListOrder)
{
    const std::string list = mass_list();
    for (const char* format : {"--format=text", "--format=tsv"}) {
        const std::vector<std::string> options = {format, "-C0-10", "-H0-20", "-N0-3", "-O0-4", "-"};
        std::vector<std::string> one = options, three = options;
        one.insert(one.begin(), "-j1");
        three.insert(three.begin(), "-j3");
        const Outcome single = run_emfind(one, list);
        const Outcome parallel = run_emfind(three, list);
        EXPECT_EQ(parallel.status, single.status) << format;
        EXPECT_EQ(parallel.err, single.err) << format;
        EXPECT_FALSE(single.err.empty()) << format;
        // The text report's whole seconds are a wall-clock difference: a search of a few
        // milliseconds that straddles a second boundary reports 1 on one run and 0 on the other.
        EXPECT_EQ(without_seconds(parallel.out), without_seconds(single.out)) << format;
    }
}

TEST(ParallelList, StopsWhenTheOutputFails)
{
    std::string list;
    for (int i = 0; i < 20000; ++i)
        list += "180.0634\n";
    const Outcome o = run_emfind({"-j", "2", "--format=tsv", "-"}, list, true);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("Cannot write standard output"), std::string::npos) << o.err;
}

}  // namespace
