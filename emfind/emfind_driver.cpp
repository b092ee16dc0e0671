#include "emfind_driver.h"

#include <cstring>
#include <memory>
#include <optional>

#include "mass_input.h"
#include "messages.h"
#include "output_check.h"
#include "parallel_list.h"
#include "progress.h"
#include "search_modes.h"
#include "settings.h"
#include "spectra_run.h"

namespace emfind {

namespace {

// Searches every line of a mass list under the header of the format, stopping early once
// out fails. 0 after reading it, 1 when it cannot be read or a line was skipped.
int process_mass_list(const Io& io, const Settings& settings, MassSearch& searcher, std::FILE* file,
                      const std::string& name)
{
    MassList list(io, settings.format, file, name);
    MassLine line;
    long refused = 0;  // lines the library would not search
    if (settings.jobs > 1) {
        // The workers start before anything is printed, so a run that cannot have them
        // prints nothing but the reason.
        ParallelSearch parallel(io, settings, name, settings.jobs);
        if (!parallel.started()) {
            std::fprintf(io.err, "%s: cannot start %ld threads: %s.\n", io.program, settings.jobs,
                         parallel.start_error().message().c_str());
            return 1;
        }
        searcher.header();
        bool printing = true;
        while (printing && list.next(line))
            printing = parallel.add(std::move(line));
        if (printing)
            parallel.finish();
        refused = parallel.refused();
    } else {
        searcher.header();
        while (list.next(line)) {
            searcher.set_label(std::move(line.label));
            if (const std::string_view why = searcher.search(line.mass); !why.empty()) {
                std::fputs(refused_line(io, name, line.number, why).c_str(), io.err);
                ++refused;
            }
            if (io.check->failed())  // nobody reads the rest
                break;
        }
    }
    if (std::ferror(file) != 0) {
        std::fprintf(io.err, "Error: Cannot read %s.\n", name.c_str());
        return 1;
    }
    return list.skipped() > 0 || refused > 0 ? 1 : 0;
}

// The mass list at path, or standard input for "-".
int process_mass_file(const Io& io, const Settings& settings, MassSearch& searcher, const char* path)
{
    const bool standard_input = std::strcmp(path, "-") == 0;
    std::FILE* file = standard_input ? io.in : std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(io.err, "Error: Cannot open %s.", path);
        return 1;
    }
    const int status = process_mass_list(io, settings, searcher, file, standard_input ? "standard input" : path);
    if (!standard_input)
        std::fclose(file);
    return status;
}

// Asks for a comment and a mass. False when the user asked to quit (an empty mass line
// or the end of the input).
bool prompt_for_mass(const Io& io, MassSearch& searcher, double& mass)
{
    char line[LINE_SIZE];
    mass = 0.0;
    std::fputs("Comment             : ", io.out);
    if (!read_line(io.in, line))
        return false;
    strip_line_end(line);
    searcher.set_label(std::string(line, strnlen(line, COMMENT_LIMIT)));
    std::fputs("Mass (ENTER to quit): ", io.out);
    if (!read_line(io.in, line) || strip_line_end(line) == 0)
        return false;
    mass = read_mass(io, "mass prompt", line);
    return true;
}

// A mass of -m or the prompt: 1 when the library refused to search it. A forced search
// shows how far it is on a terminal.
int search_one(const Io& io, const Settings& settings, MassSearch& searcher, double measured)
{
    std::optional<ProgressLine> progress;
    if (settings.force)
        progress.emplace(io, measured, searcher.estimate(measured));
    const std::string_view why = searcher.search(measured);
    progress.reset();
    if (why.empty())
        return 0;
    // The message comes after whatever the prompt printed, as a refusal prints no report.
    std::fflush(io.out);
    print_refused_mass(io, measured, why);
    return 1;
}

int run_emfind(const Io& io, int argc, char* argv[])
{
    Settings settings;
    if (const std::optional<int> status = read_settings(io, argc, argv, settings))
        return *status;
    if (!settings.spectra.empty())
        return run_spectra(io, settings);
    // A single search, -m or at the console, runs on the -j threads; a list on one each.
    const std::unique_ptr<MassSearch> searcher = make_mass_search(settings, io.out, static_cast<int>(settings.jobs));
    searcher->set_label(settings.comment);
    if (settings.list != nullptr)
        return process_mass_file(io, settings, *searcher, settings.list);
    searcher->header();
    if (settings.mass_given)
        return search_one(io, settings, *searcher, settings.measured);
    double measured = 0.0;
    int status = 0;
    while (prompt_for_mass(io, *searcher, measured)) {
        status |= search_one(io, settings, *searcher, measured);
        std::fputs("\n", io.out);
        if (io.check->failed())
            break;
    }
    return status;
}

}  // namespace

std::span<const masstools::cli::OptionEntry> emfind_options()
{
    return option_table();
}

int emfind_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err, Program program)
{
    OutputCheck check(out);
    Io io;
    io.program = argc > 0 && argv[0] != nullptr ? argv[0] : program == Program::emfind ? "emfind" : "emfind-count";
    io.kind = program;
    io.in = in;
    io.out = out;
    io.err = err;
    io.check = &check;
    return check.finish(run_emfind(io, argc, argv), err);
}

}  // namespace emfind
