#include "masstools/ion_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "masstools/ion_pattern.h"
#include "masstools/formula_rules.h"

namespace masstools {

double peak_tolerance_ppm(const Tolerance& tolerance, double measured_mz)
{
    const double ppm = tolerance.unit == ToleranceUnit::ppm ? tolerance.value
                                                             : tolerance.value * 1e3 / measured_mz;
    return std::isfinite(ppm) && ppm > 0.0 ? ppm : DEFAULT_PEAK_TOLERANCE_PPM;
}

namespace {

// The exact score of an ion whose atoms are formula (of the built-in table).
double exact_formula_score(const Formula& formula, const IonType& ion, const IonRunSettings& settings,
                           double measured_mz)
{
    // Only the built-in elements and their labels reach a candidate: one constant table serves all.
    static const ElementTable table;
    CentroidOptions options;
    options.charge = ion.charge;
    const CentroidPattern pattern = centroid_pattern(formula, table, settings.resolution, options);
    if (pattern.error != FineError::none)
        return -1.0;
    ExactScoreOptions score_options;
    score_options.tolerance_ppm = peak_tolerance_ppm(settings.tolerance, measured_mz);
    score_options.match_factor = PEAK_MATCH_FACTOR;
    return exact_pattern_score(pattern.centroids, settings.peaks, score_options).score;
}

// The ion's atoms over a search alphabet as a formula of the built-in table.
Formula alphabet_formula(const AlphabetAtoms& atoms)
{
    const std::span<const Element> builtin = builtin_elements();
    Formula formula;
    for (std::size_t i = 0; i < atoms.elements.size(); ++i) {
        if (atoms.counts[i] == 0)
            continue;
        const FormulaElement& e = atoms.elements[i].element;
        const ElementRef ref = e.mass_number == 0
                                   ? static_cast<ElementRef>(e.atomic_number)
                                   : find_label(builtin[static_cast<std::size_t>(e.atomic_number - 1)].symbol,
                                                e.mass_number);
        formula.terms.push_back(FormulaTerm{ref, atoms.counts[i]});
    }
    return formula;
}

}  // namespace

double exact_ion_score(const Composition& molecule, const IonType& ion, const IonRunSettings& settings,
                       double measured_mz)
{
    const std::optional<ElementCounts> atoms = ion_atoms(molecule, ion);
    return atoms ? exact_formula_score(atoms_formula(*atoms), ion, settings, measured_mz) : -1.0;
}

double exact_ion_score(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                       const IonRunSettings& settings, double measured_mz)
{
    const std::optional<AlphabetAtoms> atoms = ion_atoms(alphabet, counts, ion);
    return atoms ? exact_formula_score(alphabet_formula(*atoms), ion, settings, measured_mz) : -1.0;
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

double score_of(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                const IonRunSettings& settings, double measured_mz)
{
    if (!settings.scored)
        return -1.0;
    if (!settings.peaks.empty())
        return exact_ion_score(alphabet, counts, ion, settings, measured_mz);
    const PatternScoreResult s = pattern_score(alphabet, counts, ion, settings.pattern);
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

// A search's time, as find_compositions measures its own.
class Clock {
public:
    void stop(SearchSummary& summary) const
    {
        summary.seconds = std::difftime(std::time(nullptr), start_);
        summary.elapsed_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - steady_start_).count();
    }

private:
    std::time_t start_ = std::time(nullptr);
    std::chrono::steady_clock::time_point steady_start_ = std::chrono::steady_clock::now();
};

// Candidates of find_formulas, kept as plain values until the whole search is in.
class FormulaList final : public FormulaSink {
public:
    explicit FormulaList(std::size_t width) : width_(width) {}

    void candidate(const FormulaSearchRequest&, const FormulaCandidate& c) override
    {
        counts.insert(counts.end(), c.counts.begin(), c.counts.end());
        masses.push_back(c.mass);
        rdbs.push_back(c.rdb);
    }

    std::size_t size() const { return masses.size(); }
    std::span<const int> at(std::size_t i) const { return std::span<const int>(counts).subspan(i * width_, width_); }

    std::vector<int> counts;  // width_ per candidate
    std::vector<double> masses;
    std::vector<double> rdbs;

private:
    std::size_t width_;
};

FormulaSearchRequest formula_request(const IonRunSettings& settings, const IonSearch& plan, Alphabet alphabet)
{
    FormulaSearchRequest request;
    request.alphabet = std::move(alphabet);
    const double half = plan.neutral.tolerance_mmu / 1000;
    request.lower = plan.neutral.measured - half;
    request.upper = plan.neutral.measured + half;
    request.rules = settings.rules;
    request.rdb = settings.rdb;
    return request;
}

// The finder's rows searched by find_formulas, handed on in the classic walk's order (each
// row ascending, outermost first, as SEARCH_NESTING nests them) with the walk's mass and
// RDB, so that a run differs from the walk only by the compositions the walk missed.
SearchSummary search_rows(const IonRunSettings& settings, const IonSearch& plan, IonSink& sink)
{
    const FormulaSearchRequest request = formula_request(settings, plan, [&] {
        Alphabet rows = rows_alphabet(settings.ranges);
        apply_valences(rows, settings.valences);
        return rows;
    }());
    FormulaList list(COMP_ELEMENT_COUNT);
    const FormulaSearchResult r = find_formulas(request, list);
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::span<const int> x = list.at(a), y = list.at(b);
        for (const CompRow row : SEARCH_NESTING)
            if (x[row_index(row)] != y[row_index(row)])
                return x[row_index(row)] < y[row_index(row)];
        return false;
    });
    IonFilterSink filter(sink, plan);
    filter.begin(plan.neutral);
    const bool own_valences = !settings.valences.empty();
    for (const std::size_t i : order) {
        Composition counts{};
        std::copy_n(list.at(i).begin(), COMP_ELEMENT_COUNT, counts.begin());
        const float rdb = own_valences ? static_cast<float>(list.rdbs[i]) : formula_rdb(counts);
        filter.candidate(plan.neutral, Candidate{counts, formula_mass(counts, 0.0), rdb});
    }
    SearchSummary summary;
    summary.found = filter.found();
    summary.evaluated = r.evaluated;
    filter.end(plan.neutral, summary);
    return summary;
}

// Matches of a run of its own elements held for an order of their own: the numbers of
// each and its counts in one array, not a vector per candidate (a wide search lists millions).
class HeldMatches {
public:
    HeldMatches(std::size_t width, CandidateOrder order) : width_(width), order_(order) {}

    // Bytes one held match takes, growth of the arrays included.
    static double bytes_per_match(std::size_t width) { return 2.0 * static_cast<double>(sizeof(Record) + width * sizeof(int)); }

    void add(const IonMatch& m)
    {
        records_.push_back(Record{m.ion, m.neutral_mass, m.mz, m.error_mmu, m.error_ppm, m.score,
                                  order_key(order_, m), m.rdb});
        counts_.insert(counts_.end(), m.element_counts.begin(), m.element_counts.end());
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
        match.element_counts.resize(width_);
        for (const std::size_t i : order) {
            const Record& r = records_[i];
            match.ion = r.ion;
            match.neutral_mass = r.neutral_mass;
            match.rdb = r.rdb;
            match.mz = r.mz;
            match.error_mmu = r.error_mmu;
            match.error_ppm = r.error_ppm;
            match.score = r.score;
            std::copy_n(counts_.begin() + static_cast<std::ptrdiff_t>(i * width_), width_, match.element_counts.begin());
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

// Bytes a candidate of find_formulas takes in a FormulaList of this width, growth included.
double listed_bytes(std::size_t width)
{
    return 2.0 * static_cast<double>(width * sizeof(int) + 2 * sizeof(double));
}

// The alphabet of a run of the settings' own elements at this m/z: resolved for the largest
// neutral mass of its ion types.
Alphabet elements_alphabet(const IonRunSettings& settings, const std::vector<IonSearch>& plans)
{
    double heaviest = 0.0;
    for (const IonSearch& plan : plans)
        heaviest = std::fmax(heaviest, plan.neutral.measured + plan.neutral.tolerance_mmu / 1000);
    Alphabet alphabet = resolve_element_list(settings.elements, heaviest);
    apply_valences(alphabet, settings.valences);
    return alphabet;
}

// About what share of the compositions in a window a run keeps. With rules, the share of
// CHNOSP's that passed the classic rules and the integer RDB fell from 1/8 at 1000 u to
// 1/150 at 5000 u; without, the RDB test alone keeps at most half.
double kept_share(const IonRunSettings& settings)
{
    if (settings.rules != RuleSet::none)
        return 1.0 / 32.0;
    return settings.rdb == RdbMode::any ? 1.0 : 0.5;
}

// Every search of a run together, with what the run holds of their candidates (listing:
// its sink wants them).
SearchEstimate size_of_run(const IonRunSettings& settings, const std::vector<IonSearch>& plans, bool listing)
{
    const bool holding = listing && settings.order != CandidateOrder::search;
    const double kept = kept_share(settings);
    SearchEstimate size;
    if (!settings.elements.empty()) {
        const Alphabet alphabet = elements_alphabet(settings, plans);
        const double held =
            holding ? kept * HeldMatches::bytes_per_match(alphabet.size()) : 0.0;
        for (const IonSearch& plan : plans)
            add_size(size, estimate_formula_search(formula_request(settings, plan, alphabet)), held);
        // An element listed without a range has its range from the mass.
        for (std::size_t i = 0; i < settings.elements.size(); ++i)
            for (const std::string& d : size.drivers)
                size.default_ranges =
                    size.default_ranges || (!settings.elements[i].range && element_text(alphabet[i].element) == d);
        return size;
    }
    const double held = holding ? kept * static_cast<double>(sizeof(IonMatch)) : 0.0;
    const bool walk = takes_classic_walk(settings);
    for (const IonSearch& plan : plans) {
        if (walk) {
            add_size(size, estimate_search(plan.neutral), held);
        } else {
            Alphabet rows = rows_alphabet(settings.ranges);
            apply_valences(rows, settings.valences);
            add_size(size, estimate_formula_search(formula_request(settings, plan, std::move(rows))),
                     held + kept * listed_bytes(COMP_ELEMENT_COUNT));
        }
    }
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

    void candidate(const FormulaSearchRequest&, const FormulaCandidate& c) override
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
        match_.rdb = static_cast<float>(c.rdb);
        match_.mz = mz;
        match_.error_mmu = deviation_mmu(plan_.measured_mz, mz);
        match_.error_ppm = deviation_ppm(plan_.measured_mz, mz);
        match_.element_counts.assign(c.counts.begin(), c.counts.end());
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

// A run of the settings' own elements: one alphabet for the m/z, resolved for the largest
// neutral mass of its ion types, each ion type's candidates filtered on their exact m/z.
IonRunResult run_elements(const IonRunSettings& settings, double measured_mz, const std::vector<IonSearch>& plans,
                          IonRunSink& sink)
{
    IonRunResult result;
    const Alphabet alphabet = elements_alphabet(settings, plans);
    std::vector<FormulaSearchRequest> requests;
    for (const IonSearch& plan : plans) {
        requests.push_back(formula_request(settings, plan, alphabet));
        if (const FormulaSearchError e = check_formula_request(requests.back()); e != FormulaSearchError::none) {
            result.error.formula = e;
            return result;
        }
    }
    sink.begin_elements(measured_mz, alphabet);
    const bool holding = sink.wants_candidates() && settings.order != CandidateOrder::search;
    HeldMatches held(alphabet.size(), settings.order);
    for (std::size_t k = 0; k < plans.size(); ++k) {
        const Clock clock;
        ElementIonFilter filter(settings, alphabet, plans[k], sink, holding ? &held : nullptr);
        const FormulaSearchResult r = find_formulas(requests[k], filter);
        SearchSummary summary;
        summary.found = filter.found;
        summary.evaluated = r.evaluated;
        clock.stop(summary);
        result.summary.found += summary.found;
        result.summary.evaluated += summary.evaluated;
        result.summary.seconds += summary.seconds;
        result.summary.elapsed_ms += summary.elapsed_ms;
    }
    if (holding)
        held.hand_on(measured_mz, sink);
    sink.end(result.summary);
    return result;
}

}  // namespace

bool takes_classic_walk(const IonRunSettings& settings)
{
    return settings.elements.empty() && settings.rules == RuleSet::classic && settings.rdb == RdbMode::integer &&
           settings.valences.empty() && classic_walk_complete(settings.ranges);
}

Alphabet rows_alphabet(const ElementRanges& ranges)
{
    // The rows' symbols as make_formula_element takes them: atomic number and mass number.
    constexpr int ROW_ELEMENT[COMP_ELEMENT_COUNT][2] = {{6, 0},  {6, 13}, {1, 0},  {1, 2},  {7, 0},
                                                         {7, 15}, {8, 0},  {9, 0},  {11, 0}, {14, 0},
                                                         {15, 0}, {16, 0}, {17, 0}, {35, 0}};
    Alphabet alphabet;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i) {
        FormulaElement e = *make_formula_element(ROW_ELEMENT[i][0], ROW_ELEMENT[i][1]);
        e.mass = COMP_ELEMENTS[i].mass;
        e.valence = COMP_ELEMENTS[i].valence;
        alphabet.push_back(AlphabetEntry{e, ranges[i]});
    }
    return alphabet;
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
    const bool walk = takes_classic_walk(settings);
    if (!walk)
        for (const IonSearch& plan : plans) {
            FormulaSearchRequest request = formula_request(settings, plan, rows_alphabet(settings.ranges));
            if (const FormulaSearchError e = check_formula_request(request); e != FormulaSearchError::none) {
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
    if (!settings.elements.empty())
        return run_elements(settings, measured_mz, plans, sink);
    // Weighed above as a whole.
    SearchOptions forced = options;
    forced.force = true;
    sink.begin(measured_mz);
    MatchSink matches(settings, sink);
    for (const IonSearch& plan : plans) {
        IonSearchResult r;
        if (walk) {
            r = find_ion_compositions(plan, matches, forced);
        } else {
            const Clock clock;
            r.summary = search_rows(settings, plan, matches);
            clock.stop(r.summary);
        }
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

SearchEstimate estimate_ion_run(const IonRunSettings& settings, double measured_mz, bool listing)
{
    SearchRequest base;
    base.ranges = settings.ranges;
    std::vector<IonSearch> plans;
    for (const IonType& ion : settings.ions) {
        const IonSearchPlan plan = plan_ion_search(base, ion, measured_mz, settings.tolerance);
        if (plan.error != WindowError::none || check_request(plan.search.neutral) != SearchError::none)
            return SearchEstimate{};
        plans.push_back(plan.search);
    }
    return size_of_run(settings, plans, listing);
}

namespace {

// The settings' own rule set and RDB mode in place of the classic verdict, in the order the
// search applies its checks.
void judge(IonExplanation& part, const IonRunSettings& settings, std::span<const AlphabetEntry> alphabet,
           std::span<const int> counts)
{
    Explanation& e = part.explanation;
    part.rule = first_failed_rule(settings.rules, alphabet, counts);
    const std::int64_t twice = twice_rdb(alphabet, counts);
    if (e.outside_row >= 0)
        e.exclusion = Exclusion::outside_range;
    else if (!e.window.contains(e.mz))
        e.exclusion = Exclusion::outside_window;
    else if (!part.rule.empty())
        e.exclusion = Exclusion::rule;
    else if (!rdb_passes(twice, settings.rdb))
        e.exclusion = twice < 0 ? Exclusion::negative_rdb : Exclusion::half_rdb;
    else if (!e.formable)
        e.exclusion = Exclusion::ion_not_formable;
    else
        e.exclusion = Exclusion::listed;
}

}  // namespace

ExplainRunResult explain_formula(const Composition& formula, const IonRunSettings& settings, double measured_mz)
{
    ExplainRunResult result;
    SearchRequest base;
    base.ranges = settings.ranges;
    const bool own_rules = settings.rules != RuleSet::classic || settings.rdb != RdbMode::integer ||
                           !settings.valences.empty();
    Alphabet rows = rows_alphabet(settings.ranges);
    apply_valences(rows, settings.valences);
    const std::vector<int> counts(formula.begin(), formula.end());
    for (const IonType& ion : settings.ions) {
        const ExplainResult r = explain(formula, base, ion, measured_mz, settings.tolerance);
        if (r.error != WindowError::none) {
            result.error.window = r.error;
            result.parts.clear();
            return result;
        }
        IonExplanation part{&ion, r.explanation, score_of(formula, ion, settings, measured_mz),
                            rule_name(r.explanation.rule)};
        if (r.explanation.rule == PlausibilityRule::none)
            part.rule = {};
        if (own_rules) {
            judge(part, settings, rows, counts);
            if (!settings.valences.empty())
                part.explanation.rdb = static_cast<float>(twice_rdb(rows, counts)) / 2;
        }
        result.parts.push_back(part);
    }
    return result;
}

ExplainRunResult explain_formula(std::span<const int> counts, const IonRunSettings& settings, double measured_mz)
{
    ExplainRunResult result;
    SearchRequest base;
    std::vector<IonSearch> plans;
    for (const IonType& ion : settings.ions) {
        const IonSearchPlan plan = plan_ion_search(base, ion, measured_mz, settings.tolerance);
        if (plan.error != WindowError::none) {
            result.error.window = plan.error;
            return result;
        }
        plans.push_back(plan.search);
    }
    const Alphabet alphabet = elements_alphabet(settings, plans);
    // The mass as find_formulas sums it, so that a listed formula's numbers agree.
    double neutral = 0.0;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        neutral += counts[i] * alphabet[i].element.mass;
    for (const IonSearch& plan : plans) {
        const IonType& ion = *plan.ion;
        IonExplanation part{&ion, {}, -1.0, {}};
        Explanation& e = part.explanation;
        e.window = plan.window;
        for (std::size_t i = 0; i < alphabet.size() && e.outside_row < 0; ++i)
            if (counts[i] < alphabet[i].range.min || counts[i] > alphabet[i].range.max)
                e.outside_row = static_cast<int>(i);
        e.neutral_mass = neutral;
        e.mz = ion_mz(ion, neutral);
        e.error_mmu = deviation_mmu(measured_mz, e.mz);
        e.error_ppm = deviation_ppm(measured_mz, e.mz);
        e.rdb = static_cast<float>(twice_rdb(alphabet, counts)) / 2;
        e.formable = ion_atoms(alphabet, counts, ion).has_value();
        judge(part, settings, alphabet, counts);
        part.score = score_of(alphabet, counts, ion, settings, measured_mz);
        result.parts.push_back(part);
    }
    result.searched = std::move(alphabet);
    return result;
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
