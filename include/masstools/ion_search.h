// Searching a measured m/z as one ion type: the composition search runs for the neutral
// molecule M over a window that covers every M whose ion lies in the m/z window, and a
// filter recomputes each candidate's ion m/z exactly and keeps only those inside.
#pragma once

#include <cstdint>
#include <vector>

#include "masstools/composition_search.h"
#include "masstools/ion_types.h"

namespace masstools {

// One planned search of one measured m/z as one ion type.
struct IonSearch {
    const IonType* ion = nullptr;  // must outlive the search
    double measured_mz = 0.0;
    Tolerance tolerance;
    MassWindow window;      // the ion's m/z window: every listed candidate lies inside
    // The window of M: a little wider than the exact inverse of `window`, worked out once
    // and searched as such.
    MassWindow neutral_window;
    SearchRequest neutral;  // the search for M: charge 0, measured +- tolerance of neutral_window
};

struct IonSearchPlan {
    WindowError error = WindowError::none;
    IonSearch search;  // valid only without an error
};

// Widening of the neutral window beyond the exact inverse: covers the rounding of the
// inversion and of the search's own window; the filter restores the true edges.
inline constexpr double NEUTRAL_WINDOW_MARGIN = 1e-6;  // u

// The search for the measured m/z as ion: base's ranges, the m/z window of the tolerance
// (ppm of the measured m/z), and the neutral request whose window covers it. base's
// measured mass, tolerance and charge are not used; the ion carries the charge.
IonSearchPlan plan_ion_search(const SearchRequest& base, const IonType& ion, double measured_mz,
                              Tolerance tolerance);

// One candidate that passed the filter. The plausibility and RDB rules were applied to M.
struct IonCandidate {
    std::span<const int> counts;  // of M, one per row
    double neutral_mass;        // M, u
    float rdb;                  // of M
    double mz;                  // the ion's, by ion_mz
    double error_mmu;           // measured - mz
    double error_ppm;
};

// Receives one ion search: begin, every candidate in the search's walk order, end.
class IonSink {
public:
    virtual ~IonSink() = default;
    virtual void begin(const IonSearch& search) { (void)search; }
    virtual void candidate(const IonSearch& search, const IonCandidate& candidate) = 0;
    virtual void end(const IonSearch& search, const SearchSummary& summary)
    {
        (void)search;
        (void)summary;
    }
};

// The search's sink for the neutral request: forwards to inner only the candidates whose
// ion can be formed (M holds every atom the ion loses) and whose ion m/z lies in the
// window. The summary handed on counts as found only those forwarded; evaluated stays the
// neutral search's count, as those are the compositions whose mass was calculated.
class IonFilterSink final : public SearchSink {
public:
    IonFilterSink(IonSink& inner, const IonSearch& search);

    void begin(const SearchRequest& request) override;
    void candidate(const SearchRequest& request, const Candidate& candidate) override;
    void end(const SearchRequest& request, const SearchSummary& summary) override;

    std::uint64_t found() const { return found_; }

private:
    IonSink& inner_;
    const IonSearch& search_;
    const AlphabetIon ion_;  // over the rows
    std::uint64_t found_ = 0;
};

struct IonSearchResult {
    SearchError error = SearchError::none;
    SearchSummary summary;  // found after the filter, as handed to sink.end
};

// Runs the planned search into sink through an IonFilterSink; options as for
// find_compositions (the candidates still arrive in walk order on the calling thread).
IonSearchResult find_ion_compositions(const IonSearch& search, IonSink& sink, const SearchOptions& options);
IonSearchResult find_ion_compositions(const IonSearch& search, IonSink& sink);

// A candidate kept after its search, with the ion that explains it.
struct IonMatch {
    // The counts of M, one per entry of the alphabet searched: the finder's rows in their
    // order (rows_alphabet), or the run's own elements as the run's sink received them.
    std::vector<int> counts{};
    const IonType* ion = nullptr;
    double measured_mz = 0.0;
    double neutral_mass = 0.0;
    float rdb = 0.0f;
    double mz = 0.0;
    double error_mmu = 0.0;
    double error_ppm = 0.0;
    double score = -1.0;  // pattern score in [0, 1]; -1 when not scored
};

// Keeps every candidate of every search it is handed, in order.
class IonMatchCollector final : public IonSink {
public:
    void candidate(const IonSearch& search, const IonCandidate& candidate) override;
    std::vector<IonMatch> matches;
};

enum class CandidateOrder {
    search,  // the walk order of each search, ion type after ion type
    score,   // highest pattern score first
    error,   // smallest absolute deviation first
    mass,    // lowest ion m/z first
};

// Stable: candidates that tie keep their order.
void order_matches(std::vector<IonMatch>& matches, CandidateOrder order);

// What order_matches sorts a match by, ascending (NaN as the largest); 0 in the search order.
double order_key(CandidateOrder order, const IonMatch& match);

}  // namespace masstools
