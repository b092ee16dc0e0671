// isotope's exact runs: the fine isotopologue sticks, or the centroids (and their profile)
// at a resolving power, of a molecule or of one of its ions. The options are read into
// ExactSettings; compute_exact then does one formula's work, which only a printer reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/element_tables.h"
#include "masstools/fine_structure.h"
#include "masstools/formula_parser.h"
#include "masstools/ion_types.h"
#include "masstools/resolution.h"
#include "run_options.h"

namespace isotope {

// The kinds of record, one kind per run: the header row names the columns of one.
enum class Records { nominal, fine, centroids, profile };

// What one formula's exact run computed: the fine sticks (--fine), or the centroids at a
// resolving power with, for --profile and the plot, the profile.
struct ExactPattern {
    int charge = 0;   // the ion's; 0: neutral masses
    std::string ion;  // the ion type as given, or empty
    masstools::FineStructure fine;
    masstools::ResolutionModel model;
    masstools::CentroidPattern resolved;
    std::vector<masstools::ProfilePoint> profile;
};

struct ExactSettings {
    Records records = Records::nominal;  // nominal: none of the options below was given
    masstools::ResolutionModel model;
    double threshold_percent = masstools::CENTROID_DEFAULT_THRESHOLD;
    double coverage = 0.0;  // above 0: --fine keeps the most probable sticks up to it
    int charge = 0;
    std::optional<masstools::IonType> ion;
    bool with_profile = false;  // --profile or the plot
};

// The options as given, before they are checked against each other.
struct ExactOptions {
    masstools::cli::RunOptions run;  // --resolution, --fwhm, --analyzer
    std::optional<double> threshold, coverage;
    std::optional<int> charge;
    std::optional<masstools::IonType> ion;
    bool fine = false, profile = false, plot = false;  // plot: --format=svg
};

// True when name is one of the exact run's long options.
bool is_exact_option(std::string_view name);

// Reads the value of one of them into options; the refusal's text ("Option --fwhm: '0' is
// not a peak width in Da (out of range).") or empty.
std::string read_exact_option(std::string_view name, const char* value, ExactOptions& options);

// The settings of options, or the text of the first conflict between them.
std::string settle_exact_options(const ExactOptions& options, ExactSettings& settings);

struct ExactResult {
    std::string problem;  // follows the quoted formula in a message; empty on success
    ExactPattern pattern;
};

ExactResult compute_exact(const masstools::Formula& formula, const masstools::ElementTable& table,
                          const ExactSettings& settings);

}  // namespace isotope
