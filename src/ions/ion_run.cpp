#include "masstools/ion_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "ions/run_parts.h"

// The ion run in parts: here the plan (each ion type's window and the neutral request), the
// filter on each candidate's exact ion m/z and the order; the engine behind each search is
// the search door's choice (search_door.h), the scores are in ion_score.cpp and the
// explanation of one formula in explain_run.cpp.

namespace masstools {

using detail::elements_alphabet;
using detail::score_of;

namespace {

// The rows' candidates of one ion type's search, filtered on their ion's exact m/z as the
// classic ion search filters them.
class RowsIonFilter final : public FormulaSink {
public:
    RowsIonFilter(const IonSearch& plan, IonSink& matches) : filter_(matches, plan), plan_(plan) {}

    void candidate(const FormulaSearchRequest&, const Candidate& c) override { filter_.candidate(plan_.neutral, c); }

    std::uint64_t found() const { return filter_.found(); }

private:
    IonFilterSink filter_;
    const IonSearch& plan_;
};

// Matches held for an order of their own: the numbers of each and its counts in one array,
// not a vector per candidate (a wide search lists millions).
class HeldMatches {
public:
    HeldMatches(std::size_t width, CandidateOrder order) : width_(width), order_(order) {}

    // Bytes one held match takes, growth of the arrays included.
    static double bytes_per_match(std::size_t width) { return 2.0 * static_cast<double>(sizeof(Record) + width * sizeof(int)); }

    void add(const IonMatch& m)
    {
        records_.push_back(Record{m.ion, m.neutral_mass, m.mz, m.error_mmu, m.error_ppm, m.score,
                                  order_key(order_, m), m.rdb});
        counts_.insert(counts_.end(), m.counts.begin(), m.counts.end());
    }

    // In order_matches' order: ascending keys, ties as they came.
    void hand_on(double measured_mz, IonRunSink& sink) const
    {
        std::vector<std::size_t> order(records_.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return records_[a].key < records_[b].key; });
        IonMatch match;
        match.measured_mz = measured_mz;
        match.counts.resize(width_);
        for (const std::size_t i : order) {
            const Record& r = records_[i];
            match.ion = r.ion;
            match.neutral_mass = r.neutral_mass;
            match.rdb = r.rdb;
            match.mz = r.mz;
            match.error_mmu = r.error_mmu;
            match.error_ppm = r.error_ppm;
            match.score = r.score;
            std::copy_n(counts_.begin() + static_cast<std::ptrdiff_t>(i * width_), width_, match.counts.begin());
            sink.candidate(match);
        }
    }

private:
    struct Record {
        const IonType* ion;
        double neutral_mass, mz, error_mmu, error_ppm, score, key;
        float rdb;
    };
    std::size_t width_;
    CandidateOrder order_;
    std::vector<Record> records_;
    std::vector<int> counts_;  // width_ per record
};


// The rows' candidates of one ion type's search as matches, after IonFilterSink: counted
// only, handed on at once in the search order, or held for an order of their own.
class RowsMatchSink final : public IonSink {
public:
    RowsMatchSink(const IonRunSettings& settings, const Alphabet& rows, IonRunSink& out, HeldMatches* held)
        : settings_(settings), rows_(rows), out_(out), listing_(out.wants_candidates()), held_(held)
    {
    }

    void candidate(const IonSearch& search, const IonCandidate& c) override
    {
        if (!listing_)
            return;
        match_.counts.assign(c.counts.begin(), c.counts.end());
        match_.ion = search.ion;
        match_.measured_mz = search.measured_mz;
        match_.neutral_mass = c.neutral_mass;
        match_.rdb = c.rdb;
        match_.mz = c.mz;
        match_.error_mmu = c.error_mmu;
        match_.error_ppm = c.error_ppm;
        match_.score = score_of(rows_, match_.counts, *search.ion, settings_, search.measured_mz);
        if (held_)
            held_->add(match_);
        else
            out_.candidate(match_);
    }

private:
    const IonRunSettings& settings_;
    const Alphabet& rows_;
    IonRunSink& out_;
    const bool listing_;
    HeldMatches* held_;
    IonMatch match_;  // reused: its counts keep their storage from one candidate to the next
};

// Adds one search's estimate to its run's; held: the bytes each of its candidates takes
// while the run holds it.
void add_size(SearchEstimate& run, SearchEstimate one, double held)
{
    run.steps += one.steps;
    run.seconds += one.seconds;
    run.candidates += one.candidates;
    run.bytes += one.bytes + one.candidates * held;
    if (run.drivers.empty())
        run.drivers = std::move(one.drivers);
}

// The search door's request of a run's settings, its window left to each ion type.
CompositionRequest door_request(const IonRunSettings& settings, const Alphabet* elements)
{
    CompositionRequest request;
    if (elements)
        request.alphabet = *elements;
    else
        request.rows = settings.ranges;
    request.rules = settings.rules;
    request.rdb = settings.rdb;
    request.valences = settings.valences;
    return request;
}

// One ion type's search for M: the rows, or the run's alphabet at this m/z.
CompositionRequest neutral_request(const IonRunSettings& settings, const IonSearch& plan, const Alphabet* elements)
{
    CompositionRequest request = door_request(settings, elements);
    request.window = plan.neutral_window;
    return request;
}

// Every search of a run together, with what the run holds of their candidates (listing:
// its sink wants them).
SearchEstimate size_of_run(const IonRunSettings& settings, const std::vector<IonSearch>& plans, bool listing)
{
    const bool holding = listing && settings.order != CandidateOrder::search;
    const double kept = kept_share(settings.rules, settings.rdb);
    std::optional<Alphabet> elements;
    if (!settings.elements.empty())
        elements = elements_alphabet(settings, plans);
    const double held_bytes = HeldMatches::bytes_per_match(elements ? elements->size() : COMP_ELEMENT_COUNT);
    const double held = holding ? kept * held_bytes : 0.0;
    SearchEstimate size;
    for (const IonSearch& plan : plans) {
        const CompositionEstimate e = estimate_compositions(neutral_request(settings, plan, elements ? &*elements : nullptr));
        add_size(size, e.size, held + e.held_per_candidate);
    }
    // An element listed without a range has its range from the mass.
    for (std::size_t i = 0; elements && i < settings.elements.size(); ++i)
        for (const std::string& d : size.drivers)
            size.default_ranges =
                size.default_ranges || (!settings.elements[i].range && element_text((*elements)[i].element) == d);
    return size;
}

// One ion type's search over the run's elements: each candidate of find_formulas filtered
// on its exact m/z as it comes, then counted only, handed on, or held.
class ElementIonFilter final : public FormulaSink {
public:
    ElementIonFilter(const IonRunSettings& settings, const Alphabet& alphabet, const IonSearch& plan, IonRunSink& sink,
                     HeldMatches* held)
        : settings_(settings), alphabet_(alphabet), plan_(plan), ion_(alphabet, *plan.ion), sink_(sink),
          listing_(sink.wants_candidates()), held_(held)
    {
        match_.ion = plan.ion;
        match_.measured_mz = plan.measured_mz;
    }

    void candidate(const FormulaSearchRequest&, const Candidate& c) override
    {
        if (!ion_.formable(c.counts))
            return;
        const double mz = ion_.mz(c.mass);
        if (!plan_.window.contains(mz))
            return;
        ++found;
        if (!listing_)
            return;
        match_.neutral_mass = c.mass;
        match_.rdb = c.rdb;
        match_.mz = mz;
        match_.error_mmu = deviation_mmu(plan_.measured_mz, mz);
        match_.error_ppm = deviation_ppm(plan_.measured_mz, mz);
        match_.counts.assign(c.counts.begin(), c.counts.end());
        match_.score = score_of(alphabet_, c.counts, *plan_.ion, settings_, plan_.measured_mz);
        if (held_)
            held_->add(match_);
        else
            sink_.candidate(match_);
    }

    std::uint64_t found = 0;

private:
    const IonRunSettings& settings_;
    const Alphabet& alphabet_;
    const IonSearch& plan_;
    const AlphabetIon ion_;
    IonRunSink& sink_;
    const bool listing_;
    HeldMatches* held_;
    IonMatch match_;  // reused: its counts keep their storage from one candidate to the next
};


}  // namespace

Alphabet detail::elements_alphabet(const IonRunSettings& settings, const std::vector<IonSearch>& plans)
{
    double heaviest = 0.0;
    for (const IonSearch& plan : plans)
        heaviest = std::fmax(heaviest, plan.neutral_window.upper);
    Alphabet alphabet = resolve_element_list(settings.elements, heaviest);
    apply_valences(alphabet, settings.valences);
    return alphabet;
}

bool takes_classic_walk(const IonRunSettings& settings)
{
    return settings.elements.empty() && search_engine(door_request(settings, nullptr)) == SearchEngine::classic_walk;
}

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
    // A run of its own elements searches one alphabet for the m/z, resolved for the largest
    // neutral mass of its ion types.
    std::optional<Alphabet> elements;
    if (!settings.elements.empty())
        elements = elements_alphabet(settings, plans);
    std::vector<CompositionRequest> requests;
    for (const IonSearch& plan : plans) {
        requests.push_back(neutral_request(settings, plan, elements ? &*elements : nullptr));
        if (const FormulaSearchError e = check_composition_request(requests.back()); e != FormulaSearchError::none) {
            result.error.formula = e;
            return result;
        }
    }
    if (!settings.force && !options.force) {
        SearchEstimate size = size_of_run(settings, plans, sink.wants_candidates());
        if (!size.within_limits()) {
            result.error.search = SearchError::too_large;
            result.error.estimate = std::move(size);
            return result;
        }
    }
    // Weighed above as a whole.
    SearchOptions forced = options;
    forced.force = true;
    const Alphabet searched = elements ? *elements : searched_alphabet(door_request(settings, nullptr));
    sink.begin(measured_mz, searched);
    const bool holding = sink.wants_candidates() && settings.order != CandidateOrder::search;
    HeldMatches held(searched.size(), settings.order);
    for (std::size_t k = 0; k < plans.size(); ++k) {
        CompositionSearchResult r;
        std::uint64_t found = 0;
        if (elements) {
            ElementIonFilter filter(settings, searched, plans[k], sink, holding ? &held : nullptr);
            r = search_compositions(requests[k], filter, forced);
            found = filter.found;
        } else {
            RowsMatchSink matches(settings, searched, sink, holding ? &held : nullptr);
            RowsIonFilter filter(plans[k], matches);
            r = search_compositions(requests[k], filter, forced);
            found = filter.found();
        }
        if (r.search != SearchError::none) {
            result.error.search = r.search;
            return result;
        }
        result.summary.found += found;
        result.summary.evaluated += r.summary.evaluated;
        result.summary.seconds += r.summary.seconds;
        result.summary.elapsed_ms += r.summary.elapsed_ms;
    }
    if (holding)
        held.hand_on(measured_mz, sink);
    sink.end(result.summary);
    return result;
}

namespace {

// Every ion type's search, planned; nullopt where the run would refuse the m/z.
std::optional<std::vector<IonSearch>> plan_run(const IonRunSettings& settings, double measured_mz)
{
    SearchRequest base;
    base.ranges = settings.ranges;
    std::vector<IonSearch> plans;
    for (const IonType& ion : settings.ions) {
        const IonSearchPlan plan = plan_ion_search(base, ion, measured_mz, settings.tolerance);
        if (plan.error != WindowError::none || check_request(plan.search.neutral) != SearchError::none)
            return std::nullopt;
        plans.push_back(plan.search);
    }
    return plans;
}

}  // namespace

SearchEstimate estimate_ion_run(const IonRunSettings& settings, double measured_mz, bool listing)
{
    const std::optional<std::vector<IonSearch>> plans = plan_run(settings, measured_mz);
    return plans ? size_of_run(settings, *plans, listing) : SearchEstimate{};
}

std::optional<Alphabet> run_alphabet(const IonRunSettings& settings, double measured_mz)
{
    if (settings.elements.empty())
        return std::nullopt;
    const std::optional<std::vector<IonSearch>> plans = plan_run(settings, measured_mz);
    return plans ? std::optional<Alphabet>(detail::elements_alphabet(settings, *plans)) : std::nullopt;
}

std::string_view order_name(CandidateOrder order)
{
    return name_of<CandidateOrder>(ORDER_NAMES, order);
}

bool parse_order(std::string_view name, CandidateOrder& order)
{
    const std::optional<CandidateOrder> named = value_named<CandidateOrder>(ORDER_NAMES, name);
    if (named)
        order = *named;
    return named.has_value();
}

}  // namespace masstools
