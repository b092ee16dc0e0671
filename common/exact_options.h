// The options of isotope's exact runs (--fine, --resolution, --fwhm, --profile, --charge,
// --ion, ...), read into the library's ExactSettings one way, in one set of words, by
// isotope and the Python module alike; masstools::compute_exact then does the work.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/exact_pattern.h"
#include "masstools/ion_types.h"
#include "run_options.h"

namespace masstools::cli {

// The options as given, before they are checked against each other.
struct ExactOptions {
    RunOptions run;  // --resolution, --fwhm, --analyzer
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
std::string settle_exact_options(const ExactOptions& options, masstools::ExactSettings& settings);

}  // namespace masstools::cli
