/*
 * Serves composition requests through one of two engines chosen by search_engine: the classic row
 * walk, bounded by the request's mass window, or the complete formula search. Checking, estimating
 * and searching each dispatch on that choice and convert the request for the chosen engine. When
 * rows go to the complete engine, all candidates are buffered, sorted into the walk's row order
 * and handed on with recomputed mass and RDB.
 */
#include "masstools/search_door.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <span>
#include <utility>

#include "masstools/formula_rules.h"
#include "search/window_search.h"

namespace masstools {

namespace {

// A search's time, as find_compositions measures its own.
class Clock {
public:
    void stop(SearchSummary& summary) const
    {
        // Records whole wall-clock seconds from std::time, beside a steady-clock figure in
        // milliseconds.
        summary.seconds = std::difftime(std::time(nullptr), start_);
        summary.elapsed_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - steady_start_).count();
    }

private:
    // Both times start when the Clock is built, so it is built just before the search it times.
    std::time_t start_ = std::time(nullptr);
    std::chrono::steady_clock::time_point steady_start_ = std::chrono::steady_clock::now();
};

FormulaSearchRequest formula_request(const CompositionRequest& request)
{
    FormulaSearchRequest f;
    f.alphabet = searched_alphabet(request);
    f.lower = request.window.lower;
    f.upper = request.window.upper;
    f.rules = request.rules;
    f.rdb = request.rdb;
    return f;
}

// The classic walk's request for the rows: the window is handed over as such.
SearchRequest walk_request(const CompositionRequest& request)
{
    SearchRequest walk;
    // The measured mass, tolerance and charge are zeroed because the window goes to the walk as a
    // separate argument.
    walk.ranges = *request.rows;
    walk.measured = 0.0;
    walk.tolerance_mmu = 0.0;
    walk.charge = 0.0;
    return walk;
}

// The walk's candidates handed on as the complete search hands its own.
class WalkCandidates final : public SearchSink {
public:
    WalkCandidates(const FormulaSearchRequest& request, FormulaSink& out) : request_(request), out_(out) {}

    // Forwards each candidate with the formula request in place of the walk's; both members are
    // references, so this object must not outlive them.
    void candidate(const SearchRequest&, const Candidate& c) override
    {
        out_.candidate(request_, c);
    }

private:
    const FormulaSearchRequest& request_;
    FormulaSink& out_;
};

// Candidates of find_formulas, kept as plain values until the whole search is in.
class FormulaList final : public FormulaSink {
public:
    explicit FormulaList(std::size_t width) : width_(width) {}

    void candidate(const FormulaSearchRequest&, const Candidate& c) override
    {
        counts.insert(counts.end(), c.counts.begin(), c.counts.end());
        rdbs.push_back(c.rdb);
    }

    std::size_t size() const { return rdbs.size(); }
    std::span<const int> at(std::size_t i) const { return std::span<const int>(counts).subspan(i * width_, width_); }

    std::vector<int> counts;  // width_ per candidate
    std::vector<double> rdbs;

private:
    std::size_t width_;
};

// Bytes a candidate of find_formulas takes in a FormulaList of this width, growth included.
double listed_bytes(std::size_t width)
{
    // Counts the ints for the counts plus two doubles, then doubles that for vector growth: width
    // 10 with a 4-byte int and an 8-byte double gives 2 * (40 + 16) = 112 bytes.
    return 2.0 * static_cast<double>(width * sizeof(int) + 2 * sizeof(double));
}

// The rows searched by find_formulas, handed on in the classic walk's order (each row
// ascending, outermost first, as SEARCH_NESTING nests them) with the walk's mass and RDB.
FormulaSearchResult search_rows(const FormulaSearchRequest& request, bool own_valences, FormulaSink& sink)
{
    FormulaList list(COMP_ELEMENT_COUNT);
    // Every candidate is collected first, since the order can only be set once all of them are in.
    FormulaSearchResult r = find_formulas(request, list);
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Compares rows in SEARCH_NESTING order, and the first differing count decides; stability
    // keeps find_formulas' order among equal compositions.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const std::span<const int> x = list.at(a), y = list.at(b);
        for (const CompRow row : SEARCH_NESTING)
            if (x[row_index(row)] != y[row_index(row)])
                return x[row_index(row)] < y[row_index(row)];
        return false;
    });
    for (const std::size_t i : order) {
        Composition counts{};
        std::copy_n(list.at(i).begin(), COMP_ELEMENT_COUNT, counts.begin());
        // With its own valences the search's RDB is kept; otherwise formula_rdb recomputes it from
        // the counts.
        const float rdb = own_valences ? static_cast<float>(list.rdbs[i]) : formula_rdb(counts);
        sink.candidate(request, Candidate{counts, formula_mass(counts, 0.0), rdb});
    }
    return r;
}

}  // namespace

SearchEngine search_engine(const CompositionRequest& request)
{
    // Only row requests with classic rules, integer RDB, no valences and rows that
    // classic_walk_complete accepts take the walk; all other requests go to the complete search.
    const bool walk = request.rows && request.rules == RuleSet::classic && request.rdb == RdbMode::integer &&
                      request.valences.empty() && classic_walk_complete(*request.rows);
    return walk ? SearchEngine::classic_walk : SearchEngine::complete;
}

Alphabet searched_alphabet(const CompositionRequest& request)
{
    Alphabet alphabet = request.rows ? rows_alphabet(*request.rows) : request.alphabet;
    apply_valences(alphabet, request.valences);
    return alphabet;
}

FormulaSearchError check_composition_request(const CompositionRequest& request)
{
    // Walk requests pass here unchecked; all other requests go through check_formula_request.
    if (search_engine(request) == SearchEngine::classic_walk)
        return FormulaSearchError::none;
    return check_formula_request(formula_request(request));
}

double kept_share(RuleSet rules, RdbMode rdb)
{
    // Any rule set gives 1/32; with no rules, RdbMode::any gives all candidates and any other mode
    // gives half.
    if (rules != RuleSet::none)
        return 1.0 / 32.0;
    return rdb == RdbMode::any ? 1.0 : 0.5;
}

CompositionEstimate estimate_compositions(const CompositionRequest& request)
{
    CompositionEstimate e;
    if (search_engine(request) == SearchEngine::classic_walk) {
        const SearchRequest walk = walk_request(request);
        // The walk estimate needs a request that check_request accepts and finite window bounds;
        // otherwise size keeps its default.
        if (check_request(walk) == SearchError::none && std::isfinite(request.window.lower) &&
            std::isfinite(request.window.upper))
            e.size = detail::estimate_search_in(walk, request.window);
        return e;
    }
    e.size = estimate_formula_search(formula_request(request));
    // Only row requests are buffered in a FormulaList, so only they report bytes held per
    // candidate.
    if (request.rows)
        e.held_per_candidate = kept_share(request.rules, request.rdb) * listed_bytes(COMP_ELEMENT_COUNT);
    return e;
}

CompositionSearchResult search_compositions(const CompositionRequest& request, FormulaSink& sink,
                                            const SearchOptions& options)
{
    CompositionSearchResult result;
    result.engine = search_engine(request);
    const FormulaSearchRequest formulas = formula_request(request);
    if (result.engine == SearchEngine::classic_walk) {
        WalkCandidates candidates(formulas, sink);
        const SearchResult walk = detail::find_compositions_in(walk_request(request), request.window, candidates, options);
        result.search = walk.error;
        result.summary = walk.summary;
        return result;
    }
    const Clock clock;
    const FormulaSearchResult r =
        request.rows ? search_rows(formulas, !request.valences.empty(), sink) : find_formulas(formulas, sink);
    // Errors from the complete search go to formula, which leaves search at its default.
    result.formula = r.error;
    result.summary.found = r.found;
    result.summary.evaluated = r.evaluated;
    clock.stop(result.summary);
    return result;
}

}  // namespace masstools
