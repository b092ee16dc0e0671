// The compositions of a measured mass and the isotope pattern of the first, through the
// masstools library: a search hands its candidates to a sink of our own.
#include <cstdio>
#include <string>
#include <vector>

#include <masstools/masstools.h>

namespace {

// Keeps each candidate as its formula text.
class Collect : public masstools::SearchSink {
public:
    void candidate(const masstools::SearchRequest&, const masstools::Candidate& c) override
    {
        std::string formula;
        for (std::size_t i = 0; i < masstools::COMP_ELEMENTS.size(); ++i)
            if (c.counts[i] > 0)
                formula += std::string(masstools::COMP_ELEMENTS[i].symbol) + std::to_string(c.counts[i]);
        formulas.push_back(formula);
    }
    std::vector<std::string> formulas;
};

}  // namespace

int main()
{
    masstools::SearchRequest request;
    request.measured = 180.0634;
    Collect found;
    const masstools::SearchResult result = masstools::find_compositions(request, found);
    if (result.error != masstools::SearchError::none)
        return 1;
    std::printf("%llu of %llu compositions:", static_cast<unsigned long long>(result.summary.found),
                static_cast<unsigned long long>(result.summary.evaluated));
    for (const std::string& f : found.formulas)
        std::printf(" %s", f.c_str());
    std::printf("\n");

    const masstools::ElementTable table;
    const masstools::ParseResult parsed = masstools::parse_formula(found.formulas.back(), table);
    if (parsed.error != masstools::ParseError::none)
        return 1;
    const masstools::PatternResult pattern = masstools::compute_pattern(parsed.formula, table);
    for (const masstools::Peak& peak : pattern.pattern.peaks)
        std::printf("%d %.4f\n", peak.mass, static_cast<double>(peak.intensity));
    return 0;
}
