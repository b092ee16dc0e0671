// The formula search over any alphabet: every composition whose neutral mass lies in a
// window and that passes a rule set and an RDB test, each handed to a sink. Complete for
// any ranges (no early exit depends on which elements are labels), and its time follows
// the number of compositions near the window rather than the product of the ranges.
#pragma once

#include <cstdint>
#include <span>

#include "masstools/composition_search.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_rule_sets.h"
#include "masstools/search_estimate.h"

namespace masstools {

struct FormulaSearchRequest {
    Alphabet alphabet;   // order kept in the counts handed to the sink
    double lower = 0.0;  // neutral mass window, u, both ends included
    double upper = 0.0;
    RuleSet rules = RuleSet::golden;
    RdbMode rdb = RdbMode::integer;
};

enum class FormulaSearchError {
    none,
    not_finite,           // a window end or an element mass is NaN or infinite
    empty_alphabet,
    range_out_of_bounds,  // a bound outside 0..MAX_ATOM_COUNT
    reversed_range,       // min above max
    bad_mass,             // an element mass not above 0
};

class FormulaSink {
public:
    virtual ~FormulaSink() = default;
    virtual void candidate(const FormulaSearchRequest& request, const Candidate& candidate) = 0;
};

// Keeps nothing: the counts come back in the result.
class CountingFormulaSink final : public FormulaSink {
public:
    void candidate(const FormulaSearchRequest&, const Candidate&) override {}
};

struct FormulaSearchResult {
    FormulaSearchError error = FormulaSearchError::none;
    std::uint64_t found = 0;
    std::uint64_t evaluated = 0;  // compositions inside the window with an acceptable RDB, before the rules
};

FormulaSearchError check_formula_request(const FormulaSearchRequest& request);

// The size of find_formulas(request, ...) before it runs, its table included: empty for a
// request check_formula_request refuses. find_formulas itself never refuses a size; its
// callers weigh the estimate with what they hold (run_ion_search does).
SearchEstimate estimate_formula_search(const FormulaSearchRequest& request);

// Candidates arrive in walk order: the alphabet's elements by descending mass (ties in
// alphabet order) from the outermost loop in, each count ascending; the few lightest
// elements, settled together from a table, in ascending mass of their part (ties by their
// counts, the heaviest of them most significant). The same request always gives the same order. Nothing reaches the sink when the
// request is refused; a window with lower above upper finds nothing.
FormulaSearchResult find_formulas(const FormulaSearchRequest& request, FormulaSink& sink);

}  // namespace masstools
