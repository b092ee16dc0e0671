// A measured nominal isotope pattern ("M+1:12.1,M+2:4.8"), a candidate ion's computed one,
// and a score of how well they agree.
//
// The score. For each listed peak k, with m_k the measured and t_k the computed intensity
// (both in percent of the M peak), z_k = (m_k - t_k) / sigma_k, where
// sigma_k = 1 + 0.05 m_k percentage points: the spread of an intensity as an instrument
// reports it, one point plus 5 % of the value. The score is exp(-mean(z_k^2) / 2), the
// geometric mean of the peaks' Gaussian agreements:
//   1     the computed pattern matches the measured one exactly,
//   0.61  the peaks are off by one sigma on average (0.14: two sigma, 0.01: three),
//   0     no agreement at all.
// Peaks that are not listed are not compared (they are unknown, not zero). Within one
// search sigma is the same for every candidate, so ordering by score is ordering by the
// weighted squared difference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"

namespace masstools {

// One nominal peak: offset from the M peak in u, intensity in percent of the M peak.
// The M peak lies at the nominal mass of the monoisotopic ion (every atom its
// principal isotope); a lighter natural isotope (Li, B, Fe) puts peaks below it.
struct RelativePeak {
    int offset;
    double percent;
    bool operator==(const RelativePeak&) const = default;
};

inline constexpr double PATTERN_ABSOLUTE_SIGMA = 1.0;   // percentage points
inline constexpr double PATTERN_RELATIVE_SIGMA = 0.05;  // of the measured intensity
inline constexpr int MAX_PATTERN_OFFSET = 100;

enum class PatternListError {
    none,
    empty,           // no peak but M
    bad_label,       // not M, M+k or M-k with k up to MAX_PATTERN_OFFSET
    bad_value,       // no ':', or not a finite number of at least 0 (also after scaling to M)
    duplicate,       // the same peak twice (M+0 is M)
    zero_reference,  // M given as 0
};

struct PatternListResult {
    PatternListError error = PatternListError::none;
    std::size_t position = 0;        // of the item at fault
    std::vector<RelativePeak> peaks;  // M left out, ascending offsets
};

// Comma-separated "label:intensity", blanks around each part allowed. The intensities are
// relative to M: percent of the M peak when M is not given; when it is ("M:5000,M+1:600"),
// every value is divided by M's and scaled to 100.
PatternListResult parse_pattern_list(std::string_view text);

enum class PatternScoreError {
    none,
    not_formable,   // M lacks atoms that the ion loses
    too_large,      // the ion's heaviest mass leaves the pattern's 32-bit range
    out_of_memory,
};

struct IonPatternResult {
    PatternScoreError error = PatternScoreError::none;
    std::vector<RelativePeak> peaks;  // every computed peak, M included at offset 0
};

// The pattern of formula relative to its peak at nominal mass monoisotopic (the M peak),
// computed with compute_pattern. heaviest and atom_count bound the work: too_large past the
// pattern's 32-bit range or past any molecule a search lists. No peaks when M falls below
// the pattern's floor.
IonPatternResult relative_pattern(const Formula& formula, const ElementTable& table, std::int64_t monoisotopic,
                                  std::int64_t heaviest, std::int64_t atom_count);

// The score of computed against measured, as described above; a peak missing from
// computed counts as 0; 0 when computed has no M peak.
double pattern_score(const std::vector<RelativePeak>& computed, const std::vector<RelativePeak>& measured);

struct PatternScoreResult {
    PatternScoreError error = PatternScoreError::none;
    double score = 0.0;
};

}  // namespace masstools
