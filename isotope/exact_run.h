// isotope's exact runs: the fine isotopologue sticks, or the centroids (and their profile)
// at a resolving power, of a molecule or of one of its ions. The options are read into
// ExactSettings (common/exact_options.h, shared with the Python module); the library's
// compute_exact then does one formula's work, which only a printer reads.
#pragma once

#include "exact_options.h"
#include "masstools/exact_pattern.h"

namespace isotope {

using Records = masstools::ExactRecords;
using masstools::ExactPattern;
using masstools::ExactResult;
using masstools::ExactSettings;
using masstools::compute_exact;
using masstools::cli::ExactOptions;
using masstools::cli::is_exact_option;
using masstools::cli::read_exact_option;
using masstools::cli::settle_exact_options;

}  // namespace isotope
