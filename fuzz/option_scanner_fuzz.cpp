// Arbitrary argument vectors through the option scanner with both programs' option strings,
// then through both drivers (with an operand that makes them end without a search).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emfind_driver.h"
#include "fuzz_support.h"
#include "isotope_driver.h"
#include "option_scanner.h"

namespace {

constexpr const char* EMFIND_OPTIONS = "hvpnt:m:c:C:H:N:M:O:D:1:S:F:L:B:P:I:A:";
constexpr const char* ISOTOPE_OPTIONS = "hvf";
// No such file: file mode ends at once with status 1, whatever ranges the options set.
constexpr const char* MISSING_MASS_FILE = "/nonexistent/masses.txt";

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool points_into(const char* p, const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (p >= a.data() && p <= a.data() + a.size())
            return true;
    return false;
}

// Scans like the drivers do, checking the cursor after every call. Returns opt_index at the
// end of the scan, or -1 when it ended with an error.
int scan(const std::vector<std::string>& args, std::vector<char*>& argv, const char* spec)
{
    const int argc = static_cast<int>(args.size());
    reset_option_scanner();
    // Every call takes at least one letter or one argument.
    std::size_t budget = args.size() + 1;
    for (const auto& a : args)
        budget += a.size();
    for (;;) {
        check(budget-- > 0);
        const int c = get_option(argc, argv.data(), spec, discard_stream());
        check(opt_index >= 1 && opt_index <= argc);
        if (c == -1)
            return opt_index;
        if (c == OPTION_ERROR)
            return -1;
        const char* found = std::strchr(spec, c);
        check(c != ':' && c != 0 && found != nullptr);
        if (found[1] == ':')
            check(opt_arg != nullptr && points_into(opt_arg, args));
        else
            check(opt_arg == nullptr);
    }
}

void run_driver(std::vector<std::string> args, int end, const char* operand, bool emfind)
{
    if (end >= 0) {
        if (end < static_cast<int>(args.size()))
            args[static_cast<std::size_t>(end)] = operand;
        else
            args.emplace_back(operand);
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string none;
    std::FILE* in = open_input(nullptr, 0, none);
    const int argc = static_cast<int>(args.size());
    const int status = emfind ? emfind_main(argc, argv.data(), in, discard_stream(), discard_stream())
                              : isotope_main(argc, argv.data(), in, discard_stream(), discard_stream());
    std::fclose(in);
    check(status == 0 || status == 1);
}

}  // namespace

// Arguments are separated by NUL bytes; the first is the program name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args{""};
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const int emfind_end = scan(args, argv, EMFIND_OPTIONS);
    const int isotope_end = scan(args, argv, ISOTOPE_OPTIONS);
    run_driver(args, emfind_end, MISSING_MASS_FILE, true);
    run_driver(args, isotope_end, "H2O", false);
    return 0;
}
