// Element lists ("C0-60 H0-120 [13C]0-2 Fe"): a read list holds existing elements once each
// with ordered ranges within MAX_ATOM_COUNT, and written back reads to the same list; a
// refused one names a position inside the text and keeps nothing. A read list also resolves
// for a mass and searches a narrow window at a small mass, whose candidates all lie in it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "masstools/formula_search.h"

namespace {

class Check final : public masstools::FormulaSink {
public:
    void candidate(const masstools::FormulaSearchRequest& r, const masstools::Candidate& c) override
    {
        require(c.mass >= r.lower && c.mass <= r.upper && c.counts.size() == r.alphabet.size());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const masstools::ElementListResult r = masstools::parse_element_list(text);
    if (r.error != masstools::ElementListError::none) {
        require(r.elements.empty() && r.position <= size);
        return 0;
    }
    require(!r.elements.empty());
    std::string again;
    for (std::size_t i = 0; i < r.elements.size(); ++i) {
        const masstools::ElementSpec& e = r.elements[i];
        require(masstools::make_formula_element(e.element.atomic_number, e.element.mass_number).has_value());
        for (std::size_t j = 0; j < i; ++j)
            require(!masstools::same_element(e.element, r.elements[j].element));
        again += masstools::element_text(e.element);
        if (e.range) {
            require(e.range->min >= 0 && e.range->min <= e.range->max && e.range->max <= masstools::MAX_ATOM_COUNT);
            again += std::to_string(e.range->min) + "-" + std::to_string(e.range->max);
        }
        again += ' ';
    }
    const masstools::ElementListResult back = masstools::parse_element_list(again);
    require(back.error == masstools::ElementListError::none && back.elements.size() == r.elements.size());
    for (std::size_t i = 0; i < r.elements.size(); ++i)
        require(masstools::same_element(back.elements[i].element, r.elements[i].element) &&
                back.elements[i].range.has_value() == r.elements[i].range.has_value());

    // Below 40 u few compositions exist whatever the list, so the search stays quick.
    masstools::FormulaSearchRequest request;
    request.alphabet = masstools::resolve_element_list(r.elements, 40.0);
    request.lower = 30.0;
    request.upper = 30.05;
    request.rules = masstools::RuleSet::none;
    request.rdb = masstools::RdbMode::any;
    Check check;
    const masstools::FormulaSearchResult result = masstools::find_formulas(request, check);
    require(result.error == masstools::FormulaSearchError::none && result.found == result.evaluated);
    return 0;
}
