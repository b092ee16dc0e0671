// Arbitrary argument vectors through both programs' drivers, with an operand that makes
// them end without a search: every option value and combination the tables accept.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "emfind_driver.h"
#include "fuzz_support.h"
#include "isotope_driver.h"
#include "option_table.h"

namespace {

// No such file: file mode ends at once with status 1, whatever ranges the options set.
constexpr const char* MISSING_MASS_FILE = "/nonexistent/masses.txt";


std::vector<char*> pointers(std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// Puts operand where the driver's own scanner finds the first operand, so that the run
// ends without a search whatever ranges the options set; arguments the scanner refuses
// are run as they are.
void run_driver(std::vector<std::string> args, std::span<const masstools::cli::OptionEntry> options,
                const char* operand, bool emfind)
{
    std::vector<char*> argv = pointers(args);
    masstools::cli::OptionScanner scanner(static_cast<int>(args.size()), argv.data(), options, discard_stream());
    masstools::cli::ScanStatus scanned;
    do
        scanned = scanner.next().status;
    while (scanned == masstools::cli::ScanStatus::option);
    if (scanned == masstools::cli::ScanStatus::end) {
        const std::size_t end = static_cast<std::size_t>(scanner.index());
        if (end < args.size())
            args[end] = operand;
        else
            args.emplace_back(operand);
        argv = pointers(args);
    }
    std::string none;
    std::FILE* in = open_input(nullptr, 0, none);
    const int argc = static_cast<int>(args.size());
    const int status =
        emfind ? emfind::emfind_main(argc, argv.data(), in, discard_stream(), discard_stream(), emfind::Program::emfind)
               : isotope::isotope_main(argc, argv.data(), in, discard_stream(), discard_stream());
    std::fclose(in);
    require(status == 0 || status == 1);
}

}  // namespace

// The input: program arguments separated by NUL bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args = split_arguments(data, size);
    run_driver(args, emfind::emfind_options(), MISSING_MASS_FILE, true);
    run_driver(args, isotope::isotope_options(), "H2O", false);
    return 0;
}
