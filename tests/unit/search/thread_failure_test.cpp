// A search whose threads the system refuses is refused as a whole: the threads already
// started are stopped and joined (a joinable thread left behind would end the process),
// and the sink hears nothing.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include "masstools/composition_search.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define THREAD_FAILURE_UNTESTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define THREAD_FAILURE_UNTESTED 1
#endif
#endif

namespace {

using masstools::CompRow;
using masstools::row_index;

struct HeardSink final : masstools::SearchSink {
    void begin(const masstools::SearchRequest&) override { ++calls; }
    void candidate(const masstools::SearchRequest&, const masstools::Candidate&) override { ++calls; }
    void end(const masstools::SearchRequest&, const masstools::SearchSummary&) override { ++calls; }
    int calls = 0;
};

#ifndef THREAD_FAILURE_UNTESTED
// Exit codes of the child: what it saw.
enum Outcome { refused_quietly = 0, not_refused = 1, sink_heard = 2, no_thread_limit = 3 };

// How the child starves the threads: the stack each one asks for, and how much address
// space beyond what the child already has (0: no limit), so that none or only some start.
struct Case {
    const char* name;
    std::size_t stack;
    std::size_t room;
    int threads;
} const cases[] = {
    {"no thread starts", std::size_t{1} << 40, 0, 2},
    {"two of eight start", std::size_t{1} << 30, (std::size_t{5} << 30) / 2, 8},
};

std::size_t address_space_in_use()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f == nullptr)
        return 0;
    if (std::fscanf(f, "%lu", &pages) != 1)
        pages = 0;
    std::fclose(f);
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs in a child of its own.
int search_without_threads(const Case& c)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, c.stack) != 0 ||
        pthread_setattr_default_np(&attr) != 0)
        return no_thread_limit;
    masstools::SearchRequest request;
    request.measured = 400.0;
    request.ranges[row_index(CompRow::S)] = {0, 4};
    request.ranges[row_index(CompRow::P)] = {0, 4};
    masstools::SearchOptions options;
    options.threads = c.threads;
    if (c.room != 0) {
        const std::size_t used = address_space_in_use();
        const rlimit limit{used + c.room, used + c.room};
        if (used == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            return no_thread_limit;
    }
    HeardSink sink;
    const masstools::SearchResult result = masstools::find_compositions(request, sink, options);
    if (result.error != masstools::SearchError::threads_unavailable)
        return not_refused;
    return sink.calls == 0 ? refused_quietly : sink_heard;
}
#endif

TEST(ThreadFailure, SearchIsRefusedAndNothingReachesTheSink)
{
#ifdef THREAD_FAILURE_UNTESTED
    GTEST_SKIP() << "the sanitizers start threads their own way";
#else
    for (const Case& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(search_without_threads(c));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.name << ": the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), refused_quietly) << c.name;
    }
#endif
}

// The same search with threads the system grants runs as on one thread.
TEST(ThreadFailure, GrantedThreadsSearchAsOne)
{
    masstools::SearchRequest request;
    request.measured = 400.0;
    request.ranges[row_index(CompRow::S)] = {0, 4};
    request.ranges[row_index(CompRow::P)] = {0, 4};
    masstools::SearchOptions options;
    masstools::CountingSink one, two;
    const masstools::SearchResult alone = masstools::find_compositions(request, one, options);
    options.threads = 2;
    const masstools::SearchResult shared = masstools::find_compositions(request, two, options);
    ASSERT_EQ(shared.error, masstools::SearchError::none);
    EXPECT_EQ(shared.summary.found, alone.summary.found);
    EXPECT_EQ(shared.summary.evaluated, alone.summary.evaluated);
}

}  // namespace
