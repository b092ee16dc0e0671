// Measured peaks with their exact m/z ("301.1410:100,302.1443:17.4" or a peak file as
// instrument software exports it), and a score of a candidate's centroided pattern against
// them.
//
// The score. The measured intensities are taken in percent of the strongest measured peak,
// the centroids' in percent of the strongest centroid. Each measured peak is matched to the
// nearest centroid within tolerance_ppm of its m/z that no stronger measured peak took
// (strongest measured peaks first). For every matched pair, with m the measured and t the
// computed intensity,
//   z_mass = (measured m/z - centroid m/z) / (tolerance_ppm 1e-6 measured m/z),
//   z_int  = (m - t) / sigma,  sigma = 1 + 0.05 m percentage points (as pattern_score.h);
// a measured peak that matched nothing has z_mass = 1 and z_int = m / sigma (its centroid
// is missing: t = 0), and so has a centroid of at least expected_percent that no measured
// peak matched, with z_int = t / 1 (m = 0). With a match_factor k above 1, peaks match
// within k tolerances, z_mass goes on growing past 1, and an unmatched peak's z_mass is k:
// a peak just outside the tolerance then costs a little more than one just inside, not
// its whole intensity. The score is exp(-mean(z_mass^2 + z_int^2) / 2) over all these peaks:
//   1     every peak at its computed m/z and intensity, none missing, none extra,
//   0.61  each peak off by the whole tolerance (or by one sigma in intensity),
//   0.37  each off by both,
//   0     no agreement.
// Every extra or missing peak adds a term of at least 1 to the mean, so it lowers the score.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "masstools/resolution.h"

namespace masstools {

struct MeasuredPeak {
    double mz;
    double intensity;  // as measured: any unit, at least 0
};

enum class PeakListError {
    none,
    no_peaks,        // nothing to read, or every intensity 0
    bad_mz,          // not a finite number above 0
    bad_intensity,   // not a finite number of at least 0
    missing_colon,   // a list item without ':'
    bad_fields,      // a file line without exactly two columns
};

struct PeakListResult {
    PeakListError error = PeakListError::none;
    std::size_t position = 0;  // list: offset of the item part at fault; file: 0
    std::size_t line = 0;      // file: 1-based line at fault; list: 0
    std::vector<MeasuredPeak> peaks;  // ascending m/z; empty on an error
};

// "m/z:intensity" items separated by commas, blanks around each part allowed.
PeakListResult parse_peak_list(std::string_view text);

// Two columns, m/z then intensity, separated by any run of blanks, tabs, commas or
// semicolons (so the decimal point must be a full stop). A line may end in CR LF. Blank
// lines and lines starting with '#' are skipped anywhere; before the first peak, so is any
// line that does not start with a number (a title or a column header), but after it such a
// line is an error: a file is not read past text it does not understand.
PeakListResult parse_peak_file(std::string_view text);


struct ExactScoreOptions {
    double tolerance_ppm = 5.0;
    double expected_percent = 1.0;  // a centroid this strong must have been measured
    double match_factor = 1.0;      // at least 1: peaks match within this many tolerances
    // The spread of a measured intensity m (percent) is 1 + intensity_spread m points.
    double intensity_spread = 0.05;
};

struct ExactScore {
    double score = 0.0;
    std::size_t matched = 0;
    std::size_t unexplained = 0;  // measured peaks without a centroid
    std::size_t missing = 0;      // expected centroids without a measured peak
    double rms_ppm = 0.0;         // of the matched peaks' m/z deviations
};

// The score described above; 0 when either side is empty.
ExactScore exact_pattern_score(const std::vector<Centroid>& computed, const std::vector<MeasuredPeak>& measured,
                               const ExactScoreOptions& options = {});

}  // namespace masstools
