// The options of measured peaks and resolution (peaks, resolution, fwhm, analyzer), which
// emfind, isotope and the Python module all take: each value read and refused one way, in
// one set of words, and the resolution written back one way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/peak_list.h"
#include "masstools/resolution.h"

namespace masstools::cli {

// The values as given; which of them go together is each program's own rule.
struct RunOptions {
    std::optional<ResolutionModel> resolution;  // tof at its reference m/z
    std::optional<ResolutionModel> fwhm;
    std::optional<Analyser> analyser;
    std::optional<std::vector<MeasuredPeak>> peaks;
};

// The words of --analyzer, for the option rows.
inline constexpr auto ANALYSER_WORDS = masstools::names_of(ANALYSER_NAMES);

// True for "peaks", "resolution", "fwhm" and "analyzer".
bool is_run_option(std::string_view name);

// Reads the value of the run option name into options. Returns the words that follow the
// quoted value in a refusal ("is not a resolving power (out of range at character 1)"),
// which each program frames as its own, or empty when the value was read.
std::string read_run_option(std::string_view name, std::string_view text, RunOptions& options);

// "R 60000 at m/z 200 (orbitrap)" or "FWHM 0.005 Da". A whole R is written whole, as it
// was typed (100000, not 1e+05); any other number as its shortest text.
std::string resolution_text(const ResolutionModel& model);

}  // namespace masstools::cli
