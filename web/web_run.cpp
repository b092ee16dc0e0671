// The programs run in-process for the page: one call runs emfind, emfind-count or isotope
// on its arguments and standard input, and hands back the exit status and both outputs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "emfind_driver.h"
#include "isotope_driver.h"

namespace {

// What one run printed; the page reads the fields and frees the whole with masstools_free.
struct RunResult {
    int status;
    char* out;
    std::size_t out_size;
    char* err;
    std::size_t err_size;
};

// The browser has no threads to give: -j is refused before anything runs, as a thread
// failure would otherwise end the module.
bool asks_for_threads(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            return false;
        if (arg.starts_with("--jobs") || (arg.starts_with("-j") && arg.size() >= 2))
            return true;
    }
    return false;
}

}  // namespace

extern "C" {

// argv[0] names the program: "emfind", "emfind-count" or "isotope".
RunResult* masstools_run(int argc, char** argv, const char* input, std::size_t input_size)
{
    auto* result = static_cast<RunResult*>(std::calloc(1, sizeof(RunResult)));
    FILE* out = open_memstream(&result->out, &result->out_size);
    FILE* err = open_memstream(&result->err, &result->err_size);
    // fmemopen refuses an empty buffer: an empty input is a one-byte buffer read as empty.
    static char empty[1];
    FILE* in = input_size ? fmemopen(const_cast<char*>(input), input_size, "r") : fmemopen(empty, 1, "r");
    if (!input_size)
        std::fgetc(in);
    const std::string_view program = argv[0];
    if (asks_for_threads(argc, argv)) {
        std::fprintf(err, "%s: -j: the browser runs one search at a time; leave -j out.\n", argv[0]);
        result->status = 1;
    } else if (program == "isotope") {
        result->status = isotope::isotope_main(argc, argv, in, out, err);
    } else {
        result->status = emfind::emfind_main(argc, argv, in, out, err,
                                             program == "emfind-count" ? emfind::Program::emfind_count
                                                                       : emfind::Program::emfind);
    }
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return result;
}

void masstools_free(RunResult* result)
{
    std::free(result->out);
    std::free(result->err);
    std::free(result);
}

}  // extern "C"
