/*
 * Turns a measured m/z and an ion type into a search for neutral compositions and filters that
 * search's candidates back to the ion. plan_ion_search maps the m/z window through neutral_mass_of
 * onto a slightly wider neutral window with a request centred on it. IonFilterSink sits between
 * the neutral search and an IonSink. It passes on only candidates that can form the ion and whose
 * exact ion m/z lies in the m/z window, and it replaces the summary's found count with its own.
 * order_key and order_matches sort finished matches by score, ppm error or m/z.
 */
#include "masstools/ion_search.h"

#include <algorithm>
#include <cmath>

#include "masstools/formula_alphabet.h"
#include "search/window_search.h"

namespace masstools {

IonSearchPlan plan_ion_search(const SearchRequest& base, const IonType& ion, double measured_mz,
                              Tolerance tolerance)
{
    IonSearchPlan plan;
    const WindowResult window = mass_window(measured_mz, tolerance);
    if (window.error != WindowError::none) {
        plan.error = window.error;
        return plan;
    }
    IonSearch& s = plan.search;
    s.ion = &ion;
    s.measured_mz = measured_mz;
    s.tolerance = tolerance;
    s.window = window.window;
    // neutral_mass_of increases with the m/z, so the edges map onto the edges.
    const double lower = neutral_mass_of(ion, s.window.lower);
    const double upper = neutral_mass_of(ion, s.window.upper);
    // The margin is a fixed part plus 1e-12 of the larger edge (1e-9 at mass 1000), so rounding in
    // neutral_mass_of cannot drop a candidate at the edge. The exact m/z filter removes any
    // extras.
    const double margin = NEUTRAL_WINDOW_MARGIN + 1e-12 * std::fmax(std::fabs(lower), std::fabs(upper));
    const double centre = 0.5 * (lower + upper);
    const double half = 0.5 * (upper - lower) + margin;
    s.neutral_window = MassWindow{centre - half, centre + half};
    s.neutral = base;
    // With charge 0 every candidate's mass is the neutral M.
    s.neutral.charge = 0.0;
    s.neutral.measured = centre;
    // The half width in Da becomes mmu: a half width of 0.005 gives 5 mmu.
    s.neutral.tolerance_mmu = half * 1000;
    // Checked after the mapping, since finite inputs can still map to a non-finite neutral window.
    if (!std::isfinite(s.neutral_window.lower) || !std::isfinite(s.neutral_window.upper) ||
        !std::isfinite(s.neutral.tolerance_mmu))
        plan.error = WindowError::not_finite;
    return plan;
}

// The ion is built over the default rows' alphabet, so candidate counts are read in that layout.
IonFilterSink::IonFilterSink(IonSink& inner, const IonSearch& search)
    : inner_(inner), search_(search), ion_(rows_alphabet(default_ranges()), *search.ion)
{
}

void IonFilterSink::begin(const SearchRequest&)
{
    // Reset at each begin, so a sink reused for another search counts from zero.
    found_ = 0;
    inner_.begin(search_);
}

void IonFilterSink::candidate(const SearchRequest&, const Candidate& candidate)
{
    // Candidates that lack the atoms the ion needs are dropped before any m/z is computed.
    if (!ion_.formable(candidate.counts))
        return;
    // candidate.mass is M itself: the neutral search has no charge.
    const double mz = ion_.mz(candidate.mass);
    if (!search_.window.contains(mz))
        return;
    ++found_;
    inner_.candidate(search_, IonCandidate{candidate.counts, candidate.mass, candidate.rdb, mz,
                                           deviation_mmu(search_.measured_mz, mz),
                                           deviation_ppm(search_.measured_mz, mz)});
}

void IonFilterSink::end(const SearchRequest&, const SearchSummary& summary)
{
    SearchSummary filtered = summary;
    // Only found is replaced; the other figures stay those of the neutral search.
    filtered.found = found_;
    inner_.end(search_, filtered);
}

IonSearchResult find_ion_compositions(const IonSearch& search, IonSink& sink)
{
    return find_ion_compositions(search, sink, SearchOptions{});
}

IonSearchResult find_ion_compositions(const IonSearch& search, IonSink& sink, const SearchOptions& options)
{
    IonFilterSink filter(sink, search);
    const SearchResult neutral = detail::find_compositions_in(search.neutral, search.neutral_window, filter, options);
    IonSearchResult result;
    result.error = neutral.error;
    result.summary = neutral.summary;
    // The neutral search counted every neutral candidate; found is the number the filter passed
    // on.
    result.summary.found = filter.found();
    return result;
}

void IonMatchCollector::candidate(const IonSearch& search, const IonCandidate& c)
{
    // Collected matches carry -1, the unscored value.
    matches.push_back(IonMatch{{c.counts.begin(), c.counts.end()}, search.ion, search.measured_mz, c.neutral_mass, c.rdb, c.mz, c.error_mmu,
                               c.error_ppm, -1.0});
}

double order_key(CandidateOrder order, const IonMatch& match)
{
    // NaN sorts as the largest value, so that every key is a strict weak order.
    auto key = [](double x) { return std::isnan(x) ? HUGE_VAL : x; };
    switch (order) {
    // Negated, so that ascending keys put the highest score first.
    case CandidateOrder::score: return key(-match.score);
    case CandidateOrder::error: return key(std::fabs(match.error_ppm));
    case CandidateOrder::mass: return key(match.mz);
    // Search order gives every match the same key, 0.
    case CandidateOrder::search: break;
    }
    return 0.0;
}

void order_matches(std::vector<IonMatch>& matches, CandidateOrder order)
{
    // Search order is the order the matches came in, so nothing is sorted.
    if (order == CandidateOrder::search)
        return;
    // Stable, so matches with equal keys keep their arrival order.
    std::stable_sort(matches.begin(), matches.end(), [&](const IonMatch& a, const IonMatch& b) {
        return order_key(order, a) < order_key(order, b);
    });
}

}  // namespace masstools
