// Runs the built programs with standard output on a full disk or a pipe whose reader has
// gone, and checks that none of them ends as if it had succeeded.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

enum class Sink {
    full_disk,            // /dev/full: every write fails with ENOSPC
    closed_pipe_ignored,  // the reader is gone and SIGPIPE is ignored: writes fail with EPIPE
    closed_pipe_default,  // the reader is gone and SIGPIPE kills the program
};

struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;  // "@masses" is replaced by the path of a big mass file
    const char* stdin_text;         // "@formulas": a hundred thousand formula lines
    Sink sink;
    const char* stderr_text;
    int status;  // exit status, or the signal number for closed_pipe_default
};

const char* const NO_SPACE = "Error: Cannot write standard output: No space left on device.\n";

const Case cases[] = {
    {"emfind_search_on_full_disk", "emfind", {"-m", "180.0634"}, "", Sink::full_disk, NO_SPACE, 1},
    {"emfind_count_search_on_full_disk", "emfind-count", {"-m", "180.0634"}, "", Sink::full_disk, NO_SPACE, 1},
    {"emfind_help_on_full_disk", "emfind", {"-h"}, "", Sink::full_disk, NO_SPACE, 1},
    {"emfind_version_on_full_disk", "emfind-count", {"-v"}, "", Sink::full_disk, NO_SPACE, 1},
    {"emfind_usage_error_on_full_disk", "emfind", {"-x"}, "", Sink::full_disk,
     "Command line option: Invalid argument\nError: Cannot write standard output: No space left on device.\n", 1},
    {"emfind_prompts_on_full_disk", "emfind", {"-C0-3", "-H0-6"}, "a\n12\nb\n13\n\n", Sink::full_disk, NO_SPACE, 1},
    {"emfind_prompts_at_end_of_input_on_full_disk", "emfind", {}, "", Sink::full_disk, NO_SPACE, 1},
    {"emfind_mass_file_on_full_disk", "emfind", {"@masses"}, "", Sink::full_disk, NO_SPACE, 1},
    {"emfind_count_mass_file_on_full_disk", "emfind-count", {"@masses"}, "", Sink::full_disk, NO_SPACE, 1},
    {"emfind_search_into_closed_pipe", "emfind", {"-m", "180.0634"}, "", Sink::closed_pipe_ignored, "", 1},
    {"emfind_prompts_into_closed_pipe", "emfind", {"-C0-3"}, "a\n12\n\n", Sink::closed_pipe_ignored, "", 1},
    {"emfind_mass_file_into_closed_pipe", "emfind", {"@masses"}, "", Sink::closed_pipe_ignored, "", 1},
    {"emfind_count_mass_file_into_closed_pipe", "emfind-count", {"@masses"}, "", Sink::closed_pipe_ignored, "", 1},
    {"emfind_killed_by_closed_pipe", "emfind", {"@masses"}, "", Sink::closed_pipe_default, "", SIGPIPE},
    {"isotope_pattern_on_full_disk", "isotope", {"C6H6"}, "", Sink::full_disk, NO_SPACE, 1},
    {"isotope_fractional_pattern_on_full_disk", "isotope", {"-f", "Cl2"}, "", Sink::full_disk, NO_SPACE, 1},
    {"isotope_help_on_full_disk", "isotope", {"-h"}, "", Sink::full_disk, NO_SPACE, 1},
    {"isotope_prompt_on_full_disk", "isotope", {}, "C6H6\nq\n", Sink::full_disk, NO_SPACE, 1},
    {"isotope_prompt_at_end_of_input_on_full_disk", "isotope", {}, "", Sink::full_disk, NO_SPACE, 1},
    {"isotope_dialogue_on_full_disk", "isotope", {"E"}, "D\n2 100\n\n", Sink::full_disk, NO_SPACE, 1},
    {"isotope_many_formulas_on_full_disk", "isotope", {}, "@formulas", Sink::full_disk, NO_SPACE, 1},
    {"isotope_pattern_into_closed_pipe", "isotope", {"C6H6"}, "", Sink::closed_pipe_ignored, "", 1},
    {"isotope_many_formulas_into_closed_pipe", "isotope", {}, "@formulas", Sink::closed_pipe_ignored, "", 1},
    {"isotope_killed_by_closed_pipe", "isotope", {}, "@formulas", Sink::closed_pipe_default, "", SIGPIPE},
};

struct Outcome {
    std::string err;
    bool exited = false;
    int code = -1;  // exit status or signal number
    double seconds = 0;
};

// Each line costs a full default search: finishing them all would take minutes, so a
// program that goes on after its output failed shows as a timeout.
struct BigMassFile {
    std::string dir;
    std::string path;
    BigMassFile()
    {
        char name[] = "/tmp/write_failures.XXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        dir = name;
        path = dir + "/masses.txt";
        std::ofstream out(path);
        for (int i = 0; i < 100000; ++i)
            out << "glucose" << i << " 180.0634\n";
    }
    ~BigMassFile()
    {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
};

std::string big_mass_file()
{
    static const BigMassFile file;
    return file.path;
}

// Each formula takes a moment; all of them would take well over a minute.
std::string many_formulas()
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "C200H402Cl4\n";
    return text;
}

Outcome run(const Case& c)
{
    std::vector<std::string> args{c.program};
    for (const auto& a : c.args)
        args.push_back(a == "@masses" ? big_mass_file() : a);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string path = std::string(PROGRAM_DIR) + "/" + c.program;

    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
        std::abort();
    int out_fd = out_pipe[1];
    if (c.sink == Sink::full_disk)
        out_fd = open("/dev/full", O_WRONLY);
    close(out_pipe[0]);  // the reader is gone before the program writes anything

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, c.sink == Sink::closed_pipe_ignored ? SIG_IGN : SIG_DFL);
        dup2(in_pipe[0], 0);
        dup2(out_fd, 1);
        dup2(err_pipe[1], 2);
        for (int fd = 3; fd < 64; ++fd)
            close(fd);
        execv(path.c_str(), argv.data());
        _exit(122);
    }
    close(in_pipe[0]);
    close(err_pipe[1]);
    close(out_pipe[1]);
    if (out_fd != out_pipe[1])
        close(out_fd);
    // The program may stop reading once its output is lost; the rest of the input is dropped.
    const std::string input = c.stdin_text == std::string("@formulas") ? many_formulas() : c.stdin_text;
    for (size_t written = 0; written < input.size();) {
        const ssize_t w = write(in_pipe[1], input.data() + written, input.size() - written);
        if (w <= 0)
            break;
        written += static_cast<size_t>(w);
    }
    close(in_pipe[1]);

    Outcome o;
    char buf[4096];
    for (;;) {
        pollfd p{err_pipe[0], POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t got = read(err_pipe[0], buf, sizeof buf);
        if (got <= 0)
            break;
        o.err.append(buf, static_cast<size_t>(got));
    }
    close(err_pipe[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.exited = WIFEXITED(wstatus);
    o.code = o.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    return o;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class WriteFailure : public testing::TestWithParam<Case> {};

TEST_P(WriteFailure, EndsWithFailureStatus)
{
    const Case& c = GetParam();
    signal(SIGPIPE, SIG_IGN);
    const Outcome o = run(c);
    EXPECT_EQ(o.err, c.stderr_text);
    EXPECT_EQ(o.exited, c.sink != Sink::closed_pipe_default);
    EXPECT_EQ(o.code, c.status);
    // One search, not a hundred thousand: the program stops once its output is lost.
    EXPECT_LT(o.seconds, 30.0);
}

INSTANTIATE_TEST_SUITE_P(Programs, WriteFailure, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
