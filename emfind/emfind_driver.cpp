#include "emfind_driver.h"

#include <cstring>
#include <memory>

#include "mass_input.h"
#include "output_check.h"
#include "parallel_list.h"
#include "search_modes.h"
#include "settings.h"

namespace emfind {

namespace {

// Searches every line of a mass list under the header of the format, stopping early once
// out fails. 0 after reading it, 1 when it cannot be read or a line was skipped.
int process_mass_list(const Io& io, const Settings& settings, MassSearch& searcher, std::FILE* file,
                      const std::string& name)
{
    MassList list(io, settings.format, file, name);
    MassLine line;
    if (settings.jobs > 1) {
        // The workers start before anything is printed, so a run that cannot have them
        // prints nothing but the reason.
        ParallelSearch parallel(io, settings, settings.jobs);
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
    } else {
        searcher.header();
        while (list.next(line)) {
            searcher.set_label(std::move(line.label));
            searcher.search(line.mass);
            if (io.check->failed())  // nobody reads the rest
                break;
        }
    }
    if (std::ferror(file) != 0) {
        std::fprintf(io.err, "Error: Cannot read %s.\n", name.c_str());
        return 1;
    }
    return list.skipped() > 0 ? 1 : 0;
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

int run_emfind(const Io& io, int argc, char* argv[])
{
    Settings settings;
    if (const std::optional<int> status = read_settings(io, argc, argv, settings))
        return *status;
    // A single search, -m or at the console, runs on the -j threads; a list on one each.
    const std::unique_ptr<MassSearch> searcher = make_mass_search(settings, io.out, static_cast<int>(settings.jobs));
    searcher->set_label(settings.comment);
    if (settings.list != nullptr)
        return process_mass_file(io, settings, *searcher, settings.list);
    searcher->header();
    if (settings.mass_given) {
        searcher->search(settings.measured);
        return 0;
    }
    double measured = 0.0;
    while (prompt_for_mass(io, *searcher, measured)) {
        searcher->search(measured);
        std::fputs("\n", io.out);
        if (io.check->failed())
            break;
    }
    return 0;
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
