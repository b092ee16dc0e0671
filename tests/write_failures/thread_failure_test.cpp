// Runs the built programs where no thread can be started (a default thread stack of 1 TiB
// cannot be mapped, while the main thread's stack is unaffected): a mass list on several
// threads must end with a message and status 1, having printed nothing, not in
// std::terminate from a joinable thread destroyed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The address and undefined-behaviour sanitizers run the cases as they are; under
// ThreadSanitizer, whose runtime this was not checked with, they are skipped.
#if defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

constexpr rlim_t HUGE_STACK = rlim_t{1} << 40;

struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;  // "@list" is replaced by the path of a small mass list
    const char* stderr_text;
};

const Case cases[] = {
    {"emfind_tsv_list_on_4_threads", "emfind", {"-j", "4", "--format=tsv", "@list"},
     "emfind: cannot start 4 threads: Resource temporarily unavailable.\n"},
    {"emfind_text_list_on_2_threads", "emfind", {"-j2", "-C0-8", "@list"},
     "emfind: cannot start 2 threads: Resource temporarily unavailable.\n"},
    {"emfind_count_ion_run_on_3_threads", "emfind-count", {"--jobs=3", "--ion=[M+H]+", "@list"},
     "emfind-count: cannot start 3 threads: Resource temporarily unavailable.\n"},
};

struct Outcome {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or 128 + the signal
};

std::string read_all(int fd)
{
    std::string text;
    char buf[4096];
    for (ssize_t got; (got = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(got));
    close(fd);
    return text;
}

Outcome run(const Case& c, const std::string& list)
{
    std::vector<std::string> args{c.program};
    for (const auto& a : c.args)
        args.push_back(a == "@list" ? list : a);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string path = std::string(PROGRAM_DIR) + "/" + c.program;

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit stack{HUGE_STACK, HUGE_STACK};
        if (setrlimit(RLIMIT_STACK, &stack) != 0)
            _exit(121);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(err_pipe[0]);
        execv(path.c_str(), argv.data());
        _exit(122);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome o;
    // The outputs are small: reading one after the other cannot fill the other's pipe.
    o.out = read_all(out_pipe[0]);
    o.err = read_all(err_pipe[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return o;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ThreadFailure : public testing::TestWithParam<Case> {};

TEST_P(ThreadFailure, EndsWithMessageAndNothingPrinted)
{
    if (SANITIZED)
        GTEST_SKIP() << "not checked under ThreadSanitizer";
    // ctest runs the cases side by side: each has a list of its own.
    const std::string list = testing::TempDir() + GetParam().name + "_" + std::to_string(getpid()) + ".txt";
    std::ofstream(list) << "glucose 180.0634\ncaffeine 195.0877\n";
    const Outcome o = run(GetParam(), list);
    std::remove(list.c_str());
    EXPECT_EQ(o.err, GetParam().stderr_text);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.status, 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, ThreadFailure, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
