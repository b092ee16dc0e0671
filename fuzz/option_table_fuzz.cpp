// Arbitrary argument vectors through the table-driven option scanner, short and long
// options mixed. Two scanners run interleaved over the same arguments and must agree step
// by step, which also shows that neither leans on state outside its object.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "option_table.h"
#include "fuzz_support.h"

namespace {

using masstools::cli::OptionArg;
using masstools::cli::OptionScanner;
using masstools::cli::OptionEntry;
using masstools::cli::ScanResult;
using masstools::cli::ScanStatus;

constexpr OptionEntry TABLE[] = {
    {'h', "help", OptionArg::none, "", "This Help screen."},
    {'v', "version", OptionArg::none, "", "Display version information."},
    {'f', "fractional", OptionArg::none, "", ""},
    {'p', "", OptionArg::none, "", ""},
    {'t', "tolerance", OptionArg::required, "tol", ""},
    {'c', "comment", OptionArg::required, "txt", ""},
    {'C', "", OptionArg::required, "a-b", ""},
    {'1', "", OptionArg::required, "a-b", ""},
    {0, "quiet", OptionArg::none, "", ""},
    {0, "charge", OptionArg::required, "z", ""},
};


bool points_into(const char* p, const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (p >= a.data() && p <= a.data() + a.size())
            return true;
    return false;
}

// What the scanner wrote to its error stream.
struct Capture {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);

    Capture() { require(stream != nullptr); }
    ~Capture()
    {
        std::fclose(stream);
        std::free(text);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string_view written()
    {
        std::fflush(stream);
        return {text, size};
    }
};

void check_result(const ScanResult& r, const std::vector<std::string>& args)
{
    if (r.status != ScanStatus::option) {
        require(r.arg == nullptr);
        require(r.entry == nullptr || (r.entry >= std::begin(TABLE) && r.entry < std::end(TABLE)));
        return;
    }
    require(r.entry >= std::begin(TABLE) && r.entry < std::end(TABLE));
    if (r.entry->arg == OptionArg::required)
        require(r.arg != nullptr && points_into(r.arg, args));
    else
        require(r.arg == nullptr);
}

// An error is one line: the fixed one for a letter, or one naming the program.
void check_error_line(std::string_view line, const std::string& program)
{
    require(!line.empty() && line.back() == '\n');
    require(line.find('\n') == line.size() - 1);
    if (line != "Command line option: Invalid argument\n") {
        const std::size_t shown = program.empty() ? std::strlen("program") : program.size();
        require(line.size() > shown + 2 && line.substr(shown, 2) == ": ");
    }
}

}  // namespace

// The input: program arguments separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args = split_arguments(data, size);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    Capture first_err;
    Capture second_err;
    OptionScanner first(argc, argv.data(), TABLE, first_err.stream);
    OptionScanner second(argc, argv.data(), TABLE, second_err.stream);

    // Every call takes at least one letter or one argument.
    std::size_t budget = args.size() + 1;
    for (const auto& a : args)
        budget += a.size();
    int index = first.index();
    ScanResult r{};
    do {
        require(budget-- > 0);
        r = first.next();
        const ScanResult twin = second.next();
        require(twin.status == r.status && twin.entry == r.entry && twin.arg == r.arg);
        require(second.index() == first.index());
        require(first.index() >= index && first.index() <= argc);
        index = first.index();
        check_result(r, args);
    } while (r.status == ScanStatus::option);

    const std::string_view written = first_err.written();
    require(written == second_err.written());
    if (r.status == ScanStatus::error) {
        check_error_line(written, args[0]);
    } else {
        require(written.empty());
        // The options end only at the last argument, an operand, or a consumed "-" or "--".
        const bool at_operand = index == argc || argv[index][0] != '-';
        const std::string_view before = argv[index - 1];
        require(at_operand || before == "-" || before == "--");
    }

    // A finished scan stays finished, silently.
    const ScanResult again = first.next();
    require(again.status == r.status && again.entry == nullptr && again.arg == nullptr);
    require(first.index() == index);
    require(first_err.written().size() == written.size());
    return 0;
}
