// Exact isotope patterns of a molecule or of one of its ions: the fine isotopologue sticks,
// or the centroids (and their profile) at a resolving power, as isotope's exact runs and
// the Python module compute them. The settings are read from options by common/'s
// exact_options; compute_exact does one formula's work, which only a printer reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "masstools/element_tables.h"
#include "masstools/fine_structure.h"
#include "masstools/formula_parser.h"
#include "masstools/ion_types.h"
#include "masstools/resolution.h"

namespace masstools {

// The kinds of record, one kind per run: the header row names the columns of one.
enum class ExactRecords { nominal, fine, centroids, profile };

// What one formula's exact run computed: the fine sticks (fine), or the centroids at a
// resolving power with, when asked, the profile.
struct ExactPattern {
    int charge = 0;   // the ion's; 0: neutral masses
    std::string ion;  // the ion type as given, or empty
    FineStructure fine;
    ResolutionModel model;
    CentroidPattern resolved;
    std::vector<ProfilePoint> profile;
};

struct ExactSettings {
    ExactRecords records = ExactRecords::nominal;  // nominal: no exact run
    ResolutionModel model;
    double threshold_percent = CENTROID_DEFAULT_THRESHOLD;
    double coverage = 0.0;  // above 0: fine keeps the most probable sticks up to it
    int charge = 0;
    std::optional<IonType> ion;
    bool with_profile = false;
};

struct ExactResult {
    std::string problem;  // follows the quoted formula in a message; empty on success
    ExactPattern pattern;
};

ExactResult compute_exact(const Formula& formula, const ElementTable& table,
                          const ExactSettings& settings);

}  // namespace masstools
