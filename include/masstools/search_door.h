// One door to the composition searches: a request over the finder's rows or any alphabet
// goes in, the engine is chosen (the classic walk where it lists every composition, the
// complete search elsewhere) and the candidates stream to one sink.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/composition_search.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_rule_sets.h"
#include "masstools/formula_search.h"
#include "masstools/search_estimate.h"
#include "masstools/tolerance.h"

namespace masstools {

// A search for the neutral molecule over a window of its mass.
struct CompositionRequest {
    // The finder's rows with these ranges, in row order and with the rows' own masses; when
    // empty, `alphabet` in its order.
    std::optional<ElementRanges> rows;
    Alphabet alphabet;
    MassWindow window;  // neutral mass, u, both ends included; empty when lower > upper
    RuleSet rules = RuleSet::classic;
    RdbMode rdb = RdbMode::integer;
    std::vector<ValenceOverride> valences;  // of the rows or of the alphabet
};

enum class SearchEngine {
    classic_walk,  // find_compositions
    complete,      // find_formulas
};

// The classic walk for the finder's rows with the classic rules, the integer RDB and the
// rows' own valences, over ranges it walks completely (classic_walk_complete); find_formulas,
// complete for any ranges, rule set and RDB mode, for every other request.
SearchEngine search_engine(const CompositionRequest& request);

// The alphabet the request searches: the rows' or its own, with its valences.
Alphabet searched_alphabet(const CompositionRequest& request);

// What the complete search refuses of the request (the classic walk takes any request
// whose ranges check_request accepts).
FormulaSearchError check_composition_request(const CompositionRequest& request);

// About what share of the compositions in a window pass a rule set and RDB mode. With
// rules, the share of CHNOSP's that passed the classic rules and the integer RDB fell from
// 1/8 at 1000 u to 1/150 at 5000 u; without, the RDB test alone keeps at most half.
double kept_share(RuleSet rules, RdbMode rdb);

struct CompositionEstimate {
    SearchEstimate size;  // of the engine's search
    // Bytes the door itself holds per candidate of size.candidates while it puts the
    // complete search's rows into the walk's order; 0 otherwise.
    double held_per_candidate = 0.0;
};

// The size of search_compositions(request, ...) before it runs.
CompositionEstimate estimate_compositions(const CompositionRequest& request);

struct CompositionSearchResult {
    SearchError search = SearchError::none;  // of the classic walk: threads_unavailable, too_large
    FormulaSearchError formula = FormulaSearchError::none;
    SearchEngine engine = SearchEngine::classic_walk;
    SearchSummary summary;  // found: the candidates handed to the sink
};

// Hands every composition of the request to sink, as a Candidate (counts in the
// alphabet's order, the rows' in row order) with the request as the complete search sees
// it. Over the rows, candidates arrive in the classic walk's order with the walk's mass and
// RDB whichever engine runs, so that a run differs from the walk only by the compositions
// the walk would miss. options as for find_compositions (find_formulas runs on the calling
// thread).
CompositionSearchResult search_compositions(const CompositionRequest& request, FormulaSink& sink,
                                            const SearchOptions& options = SearchOptions{});

}  // namespace masstools
