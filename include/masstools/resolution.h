// What an instrument of a given resolving power reports of a fine isotope structure: the
// centroids of the peaks it cannot separate, and the profile they come from.
//
// The merging rule. Sticks are taken in ascending m/z; two neighbours closer than the FWHM
// at their midpoint belong to one peak, and a chain of such neighbours is one peak however
// wide it grows (single linkage). The centroid's m/z is the probability-weighted mean of
// its sticks, its intensity their sum. At a separation of one FWHM two equal Gaussians
// already show a dip of about 6 % between them, at 0.85 FWHM none: the rule merges a
// little sooner than an instrument's peak picking would for equal peaks and keeps apart
// what it could only separate as a shoulder; it was chosen over finding the maxima of the
// profile because it is a sort and one pass, gives the same centroids on every machine,
// and does not depend on a sampling step.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "masstools/fine_structure.h"
#include "masstools/named_values.h"

namespace masstools {

// How the resolving power R = m/FWHM changes with m/z: an orbitrap's falls as 1/sqrt(m/z),
// an FT-ICR's as 1/(m/z), a time-of-flight's stays the same.
enum class Analyser { tof, orbitrap, fticr };

// The analyzers' names; parse_analyser also takes any case and "ft-icr".
inline constexpr Named<Analyser> ANALYSER_NAMES[] = {
    {"tof", Analyser::tof}, {"orbitrap", Analyser::orbitrap}, {"fticr", Analyser::fticr}};

constexpr std::string_view analyser_name(Analyser analyser)
{
    return name_of<Analyser>(ANALYSER_NAMES, analyser);
}

// Where the field quotes an orbitrap's resolving power.
inline constexpr double DEFAULT_REFERENCE_MZ = 200.0;
inline constexpr double MAX_RESOLVING_POWER = 1e8;
// A tiny R (3e-315) made every width infinite; from this one up, widths stay finite.
inline constexpr double MIN_RESOLVING_POWER = 1e-6;
inline constexpr double MIN_FWHM = 1e-6;   // Da
inline constexpr double MAX_FWHM = 100.0;  // Da

// Either a resolving power at a reference m/z with an analyser's scaling, or a fixed FWHM.
struct ResolutionModel {
    double resolving_power = 0.0;  // at reference_mz
    double reference_mz = DEFAULT_REFERENCE_MZ;
    Analyser analyser = Analyser::tof;
    double fixed_fwhm = 0.0;  // Da; when above 0, the FWHM at every m/z
};

ResolutionModel resolving_power(double r, double reference_mz = DEFAULT_REFERENCE_MZ,
                                Analyser analyser = Analyser::tof);
ResolutionModel fixed_fwhm(double fwhm);

// The peak width (Da) and the resolving power at mz (above 0).
double fwhm_at(const ResolutionModel& model, double mz);
double resolving_power_at(const ResolutionModel& model, double mz);

enum class ResolutionError {
    none,
    empty,
    bad_number,     // not a number, or text after it
    not_finite,     // NaN or infinite
    out_of_range,   // R not in [MIN_RESOLVING_POWER, MAX_RESOLVING_POWER], a FWHM not in [MIN_FWHM, MAX_FWHM]
    bad_reference,  // after '@': not a finite m/z above 0
    unknown_analyser,
};

struct ResolutionParse {
    ResolutionError error = ResolutionError::none;
    std::size_t position = 0;  // of the part at fault
    ResolutionModel model;     // tof at its reference m/z; set analyser with parse_analyser
};

// "60000" (R at DEFAULT_REFERENCE_MZ) or "60000@200" (R at m/z 200); blanks around the
// parts allowed.
ResolutionParse parse_resolution(std::string_view text);

// "tof", "orbitrap" or "fticr" (also "ft-icr"), any case.
ResolutionParse parse_analyser(std::string_view text, Analyser& analyser);

// A peak width in Da, e.g. "0.005".
ResolutionParse parse_fwhm(std::string_view text);


// A stick on the m/z axis.
struct MzStick {
    double mz;
    double probability;
};

struct Centroid {
    double mz;          // probability-weighted mean of the merged sticks
    double fraction;    // their total probability: a fraction of all molecules
    double percent;     // relative to the strongest centroid, 100 for it
    std::size_t first;  // the merged sticks: [first, first + count) of the sorted input
    std::size_t count;
};

inline constexpr double CENTROID_DEFAULT_THRESHOLD = 0.01;  // percent of the strongest

// Centroids of sticks (any order; sorted by m/z on the way) under the merging rule above,
// those below threshold_percent of the strongest left out. The sticks are sorted in place.
std::vector<Centroid> centroid_sticks(std::vector<MzStick>& sticks, const ResolutionModel& model,
                                      double threshold_percent = CENTROID_DEFAULT_THRESHOLD);

struct CentroidOptions {
    double threshold_percent = CENTROID_DEFAULT_THRESHOLD;
    int charge = 1;  // 0 for neutral masses
    // Bins wider than this would take part in the merging: at most FWHM / BINS_PER_FWHM.
    std::size_t max_bins = std::size_t{1} << 22;
};

inline constexpr int BINS_PER_FWHM = 40;

struct CentroidPattern {
    FineError error = FineError::none;
    std::vector<Centroid> centroids;  // ascending m/z
    std::vector<MzStick> sticks;      // the binned isotopologues, ascending m/z (for profile)
    double coverage = 0.0;            // total probability of the sticks
};

// The centroided ion pattern of formula at charge. It is not built from every isotopologue:
// each element's isotope choices are convolved into bins far narrower than the peak width
// (FWHM / BINS_PER_FWHM at the lightest m/z), each bin keeping its exact probability and
// probability-weighted mean mass, and what cannot reach the threshold is dropped as it goes
// (coverage says how much). Errors: max_bins, or those of fine_structure.
CentroidPattern centroid_pattern(const Formula& formula, const ElementTable& table, const ResolutionModel& model,
                                 const CentroidOptions& options = {});

struct ProfilePoint {
    double mz;
    double percent;  // of the highest point
};

inline constexpr int PROFILE_POINTS_PER_FWHM = 16;

// The sum of a Gaussian per stick of the FWHM at its m/z, with an area proportional to its
// probability, sampled every FWHM / points_per_fwhm over each cluster of sticks from 2 FWHM
// before it to 2 FWHM after it (where it has fallen below 2e-5 of its height): the empty
// range between clusters is not sampled.
std::vector<ProfilePoint> profile(std::span<const MzStick> sticks, const ResolutionModel& model,
                                  int points_per_fwhm = PROFILE_POINTS_PER_FWHM);

}  // namespace masstools
