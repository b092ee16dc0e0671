#include "masstools/ion_run.h"

#include <cmath>

#include "masstools/fine_structure.h"
#include "masstools/messages.h"

namespace masstools {

double peak_tolerance_ppm(const Tolerance& tolerance, double measured_mz)
{
    const double ppm = tolerance.unit == ToleranceUnit::ppm ? tolerance.value
                                                             : tolerance.value * 1e3 / measured_mz;
    return std::isfinite(ppm) && ppm > 0.0 ? ppm : DEFAULT_PEAK_TOLERANCE_PPM;
}

double exact_ion_score(const Composition& molecule, const IonType& ion, const IonRunSettings& settings,
                       double measured_mz)
{
    const std::optional<ElementCounts> atoms = ion_atoms(molecule, ion);
    if (!atoms)
        return -1.0;
    // Only the built-in elements and their labels reach a candidate: one constant table serves all.
    static const ElementTable table;
    CentroidOptions options;
    options.charge = ion.charge;
    const CentroidPattern pattern = centroid_pattern(atoms_formula(*atoms), table, settings.resolution, options);
    if (pattern.error != FineError::none)
        return -1.0;
    ExactScoreOptions score_options;
    score_options.tolerance_ppm = peak_tolerance_ppm(settings.tolerance, measured_mz);
    score_options.match_factor = PEAK_MATCH_FACTOR;
    return exact_pattern_score(pattern.centroids, settings.peaks, score_options).score;
}

namespace {

double score_of(const Composition& counts, const IonType& ion, const IonRunSettings& settings, double measured_mz)
{
    if (!settings.scored)
        return -1.0;
    if (!settings.peaks.empty())
        return exact_ion_score(counts, ion, settings, measured_mz);
    const PatternScoreResult s = pattern_score(counts, ion, settings.pattern);
    return s.error == PatternScoreError::none ? s.score : -1.0;
}

// Turns each ion search's candidates into matches: passed on at once in the search order,
// held otherwise.
class MatchSink final : public IonSink {
public:
    MatchSink(const IonRunSettings& settings, IonRunSink& out) : settings_(settings), out_(out) {}

    bool holding() const { return out_.wants_candidates() && settings_.order != CandidateOrder::search; }

    void candidate(const IonSearch& search, const IonCandidate& c) override
    {
        if (!out_.wants_candidates())
            return;
        IonMatch match{c.counts, search.ion, search.measured_mz, c.neutral_mass, c.rdb,
                       c.mz,     c.error_mmu, c.error_ppm,      -1.0};
        match.score = score_of(match.counts, *match.ion, settings_, search.measured_mz);
        if (holding())
            held.push_back(match);
        else
            out_.candidate(match);
    }

    std::vector<IonMatch> held;

private:
    const IonRunSettings& settings_;
    IonRunSink& out_;
};

}  // namespace

IonRunResult run_ion_search(const IonRunSettings& settings, double measured_mz, IonRunSink& sink,
                            const SearchOptions& options)
{
    IonRunResult result;
    SearchRequest base;
    base.ranges = settings.ranges;
    // Every search is planned and checked before the first reaches the sink, so that a
    // refused m/z prints nothing.
    std::vector<IonSearch> plans;
    plans.reserve(settings.ions.size());
    for (const IonType& ion : settings.ions) {
        const IonSearchPlan plan = plan_ion_search(base, ion, measured_mz, settings.tolerance);
        if (plan.error != WindowError::none) {
            result.error.window = plan.error;
            return result;
        }
        if (const SearchError e = check_request(plan.search.neutral); e != SearchError::none) {
            result.error.search = e;
            return result;
        }
        plans.push_back(plan.search);
    }
    sink.begin(measured_mz);
    MatchSink matches(settings, sink);
    for (const IonSearch& plan : plans) {
        const IonSearchResult r = find_ion_compositions(plan, matches, options);
        if (r.error != SearchError::none) {
            result.error.search = r.error;
            return result;
        }
        result.summary.found += r.summary.found;
        result.summary.evaluated += r.summary.evaluated;
        result.summary.seconds += r.summary.seconds;
        result.summary.elapsed_ms += r.summary.elapsed_ms;
    }
    if (matches.holding()) {
        order_matches(matches.held, settings.order);
        for (const IonMatch& match : matches.held)
            sink.candidate(match);
    }
    sink.end(result.summary);
    return result;
}

ExplainRunResult explain_formula(const Composition& formula, const IonRunSettings& settings, double measured_mz)
{
    ExplainRunResult result;
    SearchRequest base;
    base.ranges = settings.ranges;
    for (const IonType& ion : settings.ions) {
        const ExplainResult r = explain(formula, base, ion, measured_mz, settings.tolerance);
        if (r.error != WindowError::none) {
            result.error.window = r.error;
            result.parts.clear();
            return result;
        }
        result.parts.push_back(IonExplanation{&ion, r.explanation, score_of(formula, ion, settings, measured_mz)});
    }
    return result;
}

std::string_view order_name(CandidateOrder order)
{
    switch (order) {
    case CandidateOrder::score: return "score";
    case CandidateOrder::error: return "error";
    case CandidateOrder::mass: return "mass";
    case CandidateOrder::search: break;
    }
    return "search";
}

bool parse_order(std::string_view name, CandidateOrder& order)
{
    for (const CandidateOrder o : {CandidateOrder::search, CandidateOrder::score, CandidateOrder::error, CandidateOrder::mass})
        if (name == order_name(o)) {
            order = o;
            return true;
        }
    return false;
}

std::string_view error_text(const IonRunError& error)
{
    return error.window != WindowError::none ? error_text(error.window) : error_text(error.search);
}

}  // namespace masstools
