// Runs the programs as a user would and compares standard output, standard error and the
// exit status byte for byte with the cases of a case file.
//
// A case file holds paragraphs like this one:
//
//   === glucose with the defaults
//   args: -m 180.0634
//   --- file masses.txt        (optional, any number: written into the case's work folder;
//                              notes/a.txt makes the folder notes)
//   --- stdin                  (optional; a missing one is an empty input)
//   --- stdout
//   --- stderr                 (optional; a missing one means nothing on standard error)
//   --- status 0
//
// A "prog:" line between cases names the program of the cases after it. A section
// header ending in " noeol" drops the line end of its last line. Lines of the file outside a
// case that begin with '#' are comments. The seconds of a search summary and the milliseconds
// of a JSON search ("elapsed_ms") are the only figures that are normalised.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One paragraph of the case file. prog comes from the last "prog:" line before its "===" header,
// and files keep the order they appear in. line is the header's line number, used in FAIL reports.
// A case without a "--- status" header expects exit status 0.
struct Case {
    std::string name;
    std::string prog;
    std::string args;
    std::vector<std::pair<std::string, std::string>> files;
    std::string stdin_text;
    std::string stdout_text;
    std::string stderr_text;
    int status = 0;
    int line = 0;
};

// status is compared as text with the expected number. A timeout, a signal, or a setup message
// such as "pipe failed" therefore never equals an expected status, and the case fails.
struct Outcome {
    std::string out;
    std::string err;
    std::string status;  // "0", "1", or "signal N", "timeout"
};

// rfind with start position 0 can only match at the very beginning, so the rest of the string is
// never scanned.
bool starts_with(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// Splits on spaces only. A quote starts a run that ends at the next quote of the same kind, with
// no escapes, and the run joins the characters around it into one argument: -f 'a b'c gives "-f"
// and "a bc", and '' gives an empty argument. Returns false on an unclosed quote; the arguments
// pushed before it stay in args.
bool split_args(const std::string& text, std::vector<std::string>& args)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size())
            break;
        std::string arg;
        while (i < text.size() && text[i] != ' ') {
            const char q = text[i];
            if (q == '\'' || q == '"') {
                const size_t end = text.find(q, i + 1);
                if (end == std::string::npos)
                    return false;
                arg += text.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                arg += q;
                ++i;
            }
        }
        args.push_back(arg);
    }
    return true;
}

// section points at the string of the current case that the following lines are appended to; it is
// null between sections. close_section must run before anything redirects it.
bool read_cases(const char* path, std::vector<Case>& cases)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return false;
    }
    std::string line;
    std::string prog;
    std::string* section = nullptr;
    bool noeol = false;
    int number = 0;
    // Removes only the final newline that the loop appended. For example, "--- stdout noeol"
    // followed by the lines "a" and "b" gives "a\nb".
    auto close_section = [&] {
        if (section != nullptr && noeol && !section->empty() && section->back() == '\n')
            section->pop_back();
        section = nullptr;
        noeol = false;
    };
    while (std::getline(in, line)) {
        ++number;
        // A new case ends the open section. prog is copied now, so a later "prog:" line affects
        // only the cases after it.
        if (starts_with(line, "=== ")) {
            close_section();
            cases.push_back(Case{});
            cases.back().name = line.substr(4);
            cases.back().prog = prog;
            cases.back().line = number;
            continue;
        }
        // "prog:" is recognised only outside a section, so an expected output line starting with
        // "prog: " stays part of that output.
        if (starts_with(line, "prog: ") && section == nullptr) {
            prog = line.substr(6);
            continue;
        }
        // Before the first "===" only blank lines and '#' lines are allowed.
        if (cases.empty()) {
            if (!line.empty() && line[0] != '#') {
                std::fprintf(stderr, "%s:%d: text outside a case\n", path, number);
                return false;
            }
            continue;
        }
        Case& c = cases.back();
        if (starts_with(line, "--- ")) {
            close_section();
            std::string header = line.substr(4);
            const std::string suffix = " noeol";
            // The header must be longer than the suffix, so a bare "--- noeol" stays an unknown
            // section and is refused.
            if (header.size() > suffix.size() && header.compare(header.size() - suffix.size(), suffix.size(), suffix) == 0) {
                noeol = true;
                header.resize(header.size() - suffix.size());
            }
            if (header == "stdin") {
                section = &c.stdin_text;
            } else if (header == "stdout") {
                section = &c.stdout_text;
            } else if (header == "stderr") {
                section = &c.stderr_text;
            } else if (starts_with(header, "file ")) {
                // section is taken only after emplace_back. Every later header or case clears it
                // first, because adding to files or cases can move the strings it points into.
                c.files.emplace_back(header.substr(5), std::string());
                section = &c.files.back().second;
            } else if (starts_with(header, "status ")) {
                // atoi gives 0 for text that is not a number. A status header takes no body:
                // section stays null, so the lines after it must be args lines, blank lines or '#'
                // lines.
                c.status = std::atoi(header.c_str() + 7);
            } else {
                std::fprintf(stderr, "%s:%d: unknown section '%s'\n", path, number, header.c_str());
                return false;
            }
            continue;
        }
        // Outside a section a later "args:" line replaces an earlier one; a bare "args:" means no
        // arguments.
        if (section == nullptr) {
            if (starts_with(line, "args: ")) {
                c.args = line.substr(6);
            } else if (line == "args:") {
                c.args.clear();
            } else if (!line.empty() && line[0] != '#') {
                std::fprintf(stderr, "%s:%d: text outside a section\n", path, number);
                return false;
            }
            continue;
        }
        *section += line;
        *section += '\n';
    }
    // The last section of the file still needs its noeol applied.
    close_section();
    return true;
}

// A case's file, in folders of its own when its name has them ("notes/readme.md").
void write_file(const std::string& path, const std::string& text)
{
    // For workdir/notes/a.txt this creates workdir/notes, with any missing folders, before the
    // file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The child gets its stdin, stdout and stderr on three pipes and runs in workdir. The parent
// polls, feeding input and draining both outputs in the same loop, so neither side blocks on a
// full pipe. It reaps the child once both outputs reach end of file.
Outcome run(const std::string& bindir, const Case& c, const std::string& workdir)
{
    Outcome o;
    std::vector<std::string> args;
    // argv[0] is the bare program name; execv gets the full path under bindir.
    args.push_back(c.prog);
    if (!split_args(c.args, args)) {
        o.status = "unbalanced quotes in args";
        return o;
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string path = bindir + "/" + c.prog;

    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        o.status = "pipe failed";
        return o;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The child then closes every original pipe end. If it still held out_pipe[1] or
        // err_pipe[1], the parent's reads would never see end of file.
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        // Exit statuses 121 and 122 separate a failed chdir from a failed execv in the reported
        // status.
        if (chdir(workdir.c_str()) != 0)
            _exit(121);
        execv(path.c_str(), argv.data());
        _exit(122);
    }
    // The parent closes the child's ends, so its reads reach end of file once the child and its
    // descendants have exited.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // Nonblocking writes let a large input go in pieces between reads. A program that writes
    // output before reading all its input then cannot deadlock the runner.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

    size_t written = 0;
    int in_fd = in_pipe[1];
    // An empty input is closed at once, so the program reads end of file immediately.
    if (c.stdin_text.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    // waited grows only on polls that time out with no event, so a program that keeps writing is
    // not killed by this count. After the kill the pipes close and the loop ends.
    const int timeout_ms = 120000;
    int waited = 0;
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        int i_in = -1, i_out = -1, i_err = -1;
        if (in_fd >= 0) { fds[n] = {in_fd, POLLOUT, 0}; i_in = n++; }
        if (out_fd >= 0) { fds[n] = {out_fd, POLLIN, 0}; i_out = n++; }
        if (err_fd >= 0) { fds[n] = {err_fd, POLLIN, 0}; i_err = n++; }
        const int r = poll(fds, n, 1000);
        if (r == 0) {
            waited += 1000;
            if (waited >= timeout_ms) {
                kill(pid, SIGKILL);
                o.status = "timeout";
            }
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        char buf[65536];
        if (i_in >= 0 && fds[i_in].revents != 0) {
            const ssize_t w = write(in_fd, c.stdin_text.data() + written, c.stdin_text.size() - written);
            if (w > 0)
                written += static_cast<size_t>(w);
            if (w < 0 || written == c.stdin_text.size()) {  // done, or the program stopped reading
                close(in_fd);
                in_fd = -1;
            }
        }
        // Each ready output is read once per wakeup, up to 64 KiB. A read of 0 at end of file, or
        // an error, closes that stream.
        for (auto [idx, fd, text] : {std::tuple{i_out, &out_fd, &o.out}, std::tuple{i_err, &err_fd, &o.err}}) {
            if (idx >= 0 && fds[idx].revents != 0) {
                const ssize_t got = read(*fd, buf, sizeof buf);
                if (got > 0) {
                    text->append(buf, static_cast<size_t>(got));
                } else {
                    close(*fd);
                    *fd = -1;
                }
            }
        }
    }
    if (in_fd >= 0)
        close(in_fd);
    int wstatus = 0;
    // A "timeout" set in the loop is kept over the signal status that waitpid then reports.
    waitpid(pid, &wstatus, 0);
    if (o.status.empty()) {
        if (WIFEXITED(wstatus))
            o.status = std::to_string(WEXITSTATUS(wstatus));
        else
            o.status = "signal " + std::to_string(WTERMSIG(wstatus));
    }
    return o;
}

// "found in      3 seconds" -> "found in      0 seconds": the only figure allowed to vary.
std::string normalise_seconds(std::string s)
{
    const std::string lead = "found in ", tail = " seconds";
    size_t pos = 0;
    while ((pos = s.find(lead, pos)) != std::string::npos) {
        const size_t start = pos + lead.size();
        size_t end = start;
        while (end < s.size() && s[end] == ' ')
            ++end;
        const size_t digits = end;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        if (end > digits && s.compare(end, tail.size(), tail) == 0) {
            // The field runs from after "found in " through the digits. It becomes at least 6
            // characters, right-aligned with a final '0': "      3" (7 characters) becomes "
            // 0", and " 3" becomes "     0".
            std::string field(end - start > 6 ? end - start : 6, ' ');
            field.back() = '0';
            s.replace(start, end - start, field);
        }
        // Resuming at start keeps pos valid after a replacement that changed the string's length.
        pos = start;
    }
    return s;
}

// "elapsed_ms":0.0123 -> "elapsed_ms":0
std::string normalise_milliseconds(std::string s)
{
    const std::string lead = "\"elapsed_ms\":";
    size_t pos = 0;
    while ((pos = s.find(lead, pos)) != std::string::npos) {
        const size_t start = pos + lead.size();
        size_t end = start;
        // strchr also matches the terminating '\0', hence the extra test. A value with no such
        // characters still gets "0" inserted: "elapsed_ms":12.5e-3, becomes "elapsed_ms":0,.
        while (end < s.size() && std::strchr("0123456789.e+-", s[end]) != nullptr && s[end] != '\0')
            ++end;
        s.replace(start, end - start, "0");
        pos = start;
    }
    return s;
}

void show_difference(const char* what, const std::string& expected, const std::string& actual)
{
    size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i])
        ++i;
    // from is the start of the expected line that holds the first differing byte. It serves actual
    // too, since both agree before i. For example, "ab\ncd" against "ab\nce" gives i 4 and from 3,
    // so both show their second line.
    const size_t line_start = expected.rfind('\n', i == 0 ? 0 : i - 1);
    const size_t from = line_start == std::string::npos || i == 0 ? 0 : line_start + 1;
    std::fprintf(stderr, "  %s differs at byte %zu\n", what, i);
    std::fprintf(stderr, "  expected: \"%s\"\n", expected.substr(from, i - from + 60).c_str());
    std::fprintf(stderr, "  actual:   \"%s\"\n", actual.substr(from, i - from + 60).c_str());
    std::fprintf(stderr, "  --- whole actual %s ---\n%s\n  --- end ---\n", what, actual.c_str());
}

}  // namespace

// Exits with 2 on usage or setup errors, 1 when any case fails or there were none, and 0
// otherwise.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cli_runner BINDIR CASEFILE\n");
        return 2;
    }
    // A program that exits without reading its input makes write fail with EPIPE, which closes the
    // input side, instead of killing the runner.
    signal(SIGPIPE, SIG_IGN);
    char* resolved = realpath(argv[1], nullptr);  // the programs run in a folder of their own
    if (resolved == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    const std::string bindir = resolved;
    std::free(resolved);
    std::vector<Case> cases;
    if (!read_cases(argv[2], cases))
        return 2;

    // Each case runs in a numbered folder of its own under one temporary root, so one case's files
    // never reach another case.
    char tmpl[] = "/tmp/cli_runner.XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (root == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    int passed = 0, failed = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        const std::string workdir = std::string(root) + "/" + std::to_string(k);
        mkdir(workdir.c_str(), 0700);
        for (const auto& [name, text] : c.files)
            write_file(workdir + "/" + name, text);
        const Outcome o = run(bindir, c, workdir);
        // Both sides are normalised, so expected outputs may hold any figure in those places.
        // stderr and status are compared unchanged.
        const std::string out = normalise_milliseconds(normalise_seconds(o.out));
        const std::string expected_out = normalise_milliseconds(normalise_seconds(c.stdout_text));
        const bool ok = out == expected_out && o.err == c.stderr_text && o.status == std::to_string(c.status);
        if (ok) {
            ++passed;
            continue;
        }
        ++failed;
        std::fprintf(stderr, "FAIL %s:%d: %s\n", argv[2], c.line, c.name.c_str());
        if (out != expected_out)
            show_difference("stdout", expected_out, out);
        if (o.err != c.stderr_text)
            show_difference("stderr", c.stderr_text, o.err);
        if (o.status != std::to_string(c.status))
            std::fprintf(stderr, "  status: expected %d, actual %s\n", c.status, o.status.c_str());
    }
    std::string cleanup = std::string("rm -rf ") + root;
    if (std::system(cleanup.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", root);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
