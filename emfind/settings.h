// emfind's options: the table of every option, and their reading into a Settings value
// that the rest of the run only reads.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data_text.h"
#include "emfind_driver.h"
#include "masstools/composition_search.h"
#include "option_table.h"
#include "output_check.h"
#include "range_letters.h"
#include "report/report.h"
#include "masstools/ion_run.h"
#include "masstools/spectra.h"
#include "masstools/spectrum_rank.h"

namespace emfind {

// The program's name and streams, for every message of a run.
struct Io {
    const char* program = nullptr;  // invocation name
    Program kind = Program::emfind;
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    OutputCheck* check = nullptr;  // of out
};

// A comment keeps at most 179 characters, as a line of input does.
inline constexpr std::size_t COMMENT_LIMIT = 179;
// More threads than this are refused as a likely typing error.
inline constexpr long MAX_JOBS = 1024;

// Everything the options say about a run.
struct Settings {
    masstools::SearchRequest request;  // of every classic search; measured set per mass
    std::string comment;               // of the -m search
    masstools::cli::Format format = masstools::cli::Format::text;
    long jobs = 1;
    bool force = false;       // --force: search whatever the estimate of its size
    bool mass_given = false;  // -m
    double measured = 0.0;    // of -m
    const char* list = nullptr;  // the mass list's path, "-" for standard input, or none
    // The long names of the options given, in order; whether the run is an ion run follows
    // from them (ion_run()).
    std::vector<std::string_view> given;
    // --explain: the formula's counts over the run's alphabet, the finder's rows or --elements.
    std::optional<std::vector<int>> explained;
    masstools::IonRunSettings ions;                   // complete once the options are read
    bool list_candidates = true;                      // false for emfind-count
    // --spectra: the files, folders or "-" read in order, and how each precursor is ranked.
    std::vector<std::string> spectra;
    std::optional<masstools::SpectrumFormat> spectra_format;
    masstools::RankSettings rank;

    // Any option of the ion layer (--ppm, --ion, --ion-table, --pattern, --sort, --peaks with
    // the other options of measured peaks, --elements, --valence, --rdb, --rules) makes the
    // run an ion run, with its own report; without them the classic report stays as it is.
    bool ion_run() const;
    Mode mode() const { return explained ? Mode::explain : ion_run() ? Mode::ion : Mode::classic; }
    ReportSetup report_setup() const
    {
        return ReportSetup{mode(), list_candidates, &ions, explained ? &*explained : nullptr};
    }
};

// Reads the options into settings. The exit status when the run ends there (help, version,
// a refused option), or none when the run goes on.
std::optional<int> read_settings(const Io& io, int argc, char* argv[], Settings& settings);

// The options of both programs, in the order of the help screen.
std::span<const masstools::cli::OptionEntry> option_table();

}  // namespace emfind
