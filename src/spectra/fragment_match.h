// The evidence a spectrum offers its precursor's candidates: the fragment peaks worth
// explaining, and per peak the formulas some candidate's ion holds, each with the
// candidates that hold it, found once per spectrum rather than once per candidate.
// Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "masstools/formula_alphabet.h"
#include "masstools/peak_list.h"

namespace masstools::detail {

// Peaks beyond this many, by intensity, are noise as far as a formula can tell.
inline constexpr std::size_t MAX_FRAGMENT_PEAKS = 40;
// 13C - 12C, u: the spacing of a fragment's first isotope peak.
inline constexpr double ISOTOPE_SPACING = 1.0033548;

struct FragmentPeak {
    std::size_t index = 0;  // into Spectrum::peaks: the most intense of its group
    double mz = 0.0;
    double intensity = 0.0;  // of its group together, relative to the spectrum's most intense peak
    double tolerance = 0.0;  // u
};

// The tolerance of a fragment peak at mz, u.
double fragment_tolerance(double mz, double ppm, double floor_mmu);

// The peaks worth explaining, in m/z order: at most the precursor m/z plus its tolerance,
// neighbours closer than the tolerance taken as one peak at the intensity-weighted mean m/z
// of those from half the highest one's intensity up (raw spectra split a peak into several),
// the first isotope peak of a stronger peak left out (it is that fragment, not another), and
// the MAX_FRAGMENT_PEAKS most intense kept.
std::vector<FragmentPeak> fragment_peaks(std::span<const MeasuredPeak> peaks, double precursor_mz, double ppm,
                                         double floor_mmu);

// The candidates' ions over one alphabet.
struct CandidateIons {
    Alphabet alphabet;          // each entry's range: the most any ion holds
    std::vector<int> counts;    // alphabet.size() per candidate
    std::vector<double> mz;     // each ion's m/z
    std::vector<double> error;  // each precursor's mass error, in tolerances
    std::vector<int> neutral;   // each candidate's neutral M, alphabet.size() per candidate
    std::size_t size() const { return mz.size(); }
    std::span<const int> of(std::size_t i) const { return {counts.data() + i * alphabet.size(), alphabet.size()}; }
    std::span<const int> neutral_of(std::size_t i) const
    {
        return {neutral.data() + i * alphabet.size(), alphabet.size()};
    }
};

// Formulas found near the peaks, with their ions' m/z and twice their RDB.
struct FragmentFormulas {
    std::size_t width = 0;    // alphabet entries per formula
    std::vector<int> counts;  // width per formula
    std::vector<double> mz;
    std::vector<std::int64_t> twice_rdb;
    std::span<const int> formula(std::size_t i) const { return {counts.data() + i * width, width}; }
};

// Candidates as bits, 64 a word: the nonzero words of a set, with their index.
using CandidateWords = std::vector<std::pair<std::uint32_t, std::uint64_t>>;

// Walks the formulas of a peak's window element by element, heaviest first, carrying the
// set of candidates whose ions hold every atom so far: a branch that no candidate holds
// ends at once, so only formulas that are a sub-formula of some candidate are visited.
// Each formula found has an RDB of at least -0.5 and a singly charged ion.
class FragmentSearch {
public:
    // budget: the branches one peak's walk may visit; a heavy peak over a wide alphabet
    // has millions, and past this the walk stops.
    FragmentSearch(const CandidateIons& ions, int charge_sign, std::size_t budget);
    // Appends each formula of the peak's window to into and hands its index and holders on.
    // False when the walk ran out of its budget: what it handed on is then a part only.
    bool peak(const FragmentPeak& peak, FragmentFormulas& into,
              const std::function<void(std::size_t formula, const CandidateWords& holders)>& found);
    // The candidate of a bit.
    std::size_t candidate(std::size_t bit) const { return candidate_[bit]; }

private:
    // The counts of the k-th element of order_ that may still reach the window from mass.
    std::pair<int, int> counts_from(std::size_t k, double mass) const;
    void level(std::size_t k, double mass, const CandidateWords& held, int from, int to);
    // Whether a candidate of set is in row r.
    static bool holds_any(const CandidateWords& set, const std::uint64_t* r);
    // The candidates of current (held, or narrowed from it) that also are in row r, into
    // narrowed; false when none is.
    static bool narrow(const CandidateWords* current, const CandidateWords& held, const std::uint64_t* r,
                       CandidateWords& narrowed);

    // The last elements of order_ (at most two) as one table of the count pairs some
    // candidate holds, by mass.
    struct TailPair {
        double mass;
        int a, b;
    };
    // Slack for the rounding of the sums; keep() checks the exact window.
    static constexpr double TAIL_SLACK = 1e-9;
    static constexpr double TAIL_BUCKETS_PER_U = 64.0;
    void build_tail();
    std::vector<TailPair>::const_iterator tail_from(double mass) const;
    bool tail_reaches(double mass) const;
    void tail(double mass, const CandidateWords& held);
    void keep(const CandidateWords& holders);
    const std::uint64_t* row(std::size_t e, int t) const
    {
        return bits_.data() + (first_[e] + static_cast<std::size_t>(t)) * words_;
    }

    const Alphabet& alphabet_;
    int charge_sign_;
    std::size_t words_;
    std::vector<std::size_t> candidate_;  // by bit: candidates in order of their rarer elements' counts
    std::vector<std::size_t> first_;      // each element's row of 0 atoms
    std::vector<std::uint64_t> bits_;     // row (e, t): the candidates holding at least t atoms of e
    std::vector<std::size_t> order_;      // elements some ion holds, heaviest first
    std::vector<double> lighter_;         // the most the elements from k on can add
    std::vector<double> inverse_mass_;    // 1 / mass of the k-th element of order_
    std::size_t tail_start_ = 0;          // where in order_ the tail's elements begin
    std::vector<TailPair> tail_;
    std::vector<std::uint32_t> tail_bucket_;  // the first pair of each 1/64 u and beyond
    std::vector<CandidateWords> scratch_;  // a set per level
    CandidateWords all_;
    std::vector<int> counts_;
    double lower_ = 0.0, upper_ = 0.0;
    std::size_t budget_ = 0, left_ = 0;
    FragmentFormulas* into_ = nullptr;
    const std::function<void(std::size_t, const CandidateWords&)>* found_ = nullptr;
};

}  // namespace masstools::detail
