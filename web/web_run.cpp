// The programs run in-process for the page: one call runs emfind, emfind-count or isotope
// on its arguments and standard input, and hands back the exit status and both outputs.
// "spectrum-peaks FILE" hands the page every peak of a spectra file, read by emfind's
// readers, for the plot of a spectrum (emfind --spectra prints the explained ones only).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "emfind_driver.h"
#include "float_text.h"
#include "isotope_driver.h"
#include "masstools/spectra.h"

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

// One JSON line per spectrum, numbered as emfind --spectra numbers them (every entry, in
// file order, skipped ones too): {"spectrum":N,"peaks":[[mz,intensity],...]}. Bad entries
// are emfind's to name; they are skipped here as there.
class PeakLines final : public masstools::SpectrumSink {
public:
    explicit PeakLines(FILE* out) : out_(out) {}
    void spectrum(const masstools::Spectrum& s) override
    {
        std::fprintf(out_, "{\"spectrum\":%zu,\"peaks\":[", ++number_);
        for (std::size_t i = 0; i < s.peaks.size(); ++i) {
            std::fprintf(out_, "%s[", i ? "," : "");
            number(s.peaks[i].mz);
            std::fputc(',', out_);
            number(s.peaks[i].intensity);
            std::fputc(']', out_);
        }
        std::fputs("]}\n", out_);
    }
    void problem(const masstools::SpectrumProblem& p) override
    {
        if (p.spectrum > 0)
            ++number_;
    }

private:
    void number(double value)
    {
        char text[32];
        char* end = masstools::cli::shortest_chars(text, text + sizeof text, value);
        std::fwrite(text, 1, static_cast<std::size_t>(end - text), out_);
    }
    FILE* out_;
    std::size_t number_ = 0;
};

int spectrum_peaks(int argc, char** argv, FILE* out, FILE* err)
{
    if (argc != 2) {
        std::fprintf(err, "%s: give one spectra file.\n", argv[0]);
        return 1;
    }
    const std::filesystem::path file[] = {argv[1]};
    PeakLines lines(out);
    masstools::read_spectrum_files(file, lines);
    return 0;
}

}  // namespace

extern "C" {

// argv[0] names the program: "emfind", "emfind-count", "isotope" or "spectrum-peaks".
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
    } else if (program == "spectrum-peaks") {
        result->status = spectrum_peaks(argc, argv, out, err);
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
