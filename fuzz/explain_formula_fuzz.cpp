// Formulas given to explain: a read formula has counts within the finder's bounds and
// reads back from the finder's own notation; its explanation agrees with the checks
// taken one by one, and the rule split agrees with plausible().
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "masstools/explain.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_rules.h"
#include "masstools/ion_pattern.h"
#include "masstools/ion_types.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const masstools::CompositionResult r = masstools::parse_composition(text);
    if (r.error != masstools::CompositionError::none) {
        require(r.position <= size && r.counts == masstools::Composition{});
        return 0;
    }
    std::string dotted;
    long long atoms = 0;
    for (std::size_t i = 0; i < r.counts.size(); ++i) {
        require(r.counts[i] >= 0 && r.counts[i] <= masstools::MAX_ATOM_COUNT);
        atoms += r.counts[i];
        if (r.counts[i] > 0)
            dotted += std::string(masstools::COMP_ELEMENTS[i].symbol) + std::to_string(r.counts[i]) + ".";
    }
    if (!dotted.empty()) {
        const masstools::CompositionResult again = masstools::parse_composition(dotted);
        require(again.error == masstools::CompositionError::none && again.counts == r.counts);
    }

    const masstools::PlausibilityRule rule = masstools::first_failed_rule(r.counts);
    require((rule == masstools::PlausibilityRule::none) == masstools::plausible(r.counts));

    static const masstools::IonType ion = masstools::parse_ion_type("[M+H-H2O]+").ion;
    const masstools::SearchRequest settings;
    // On the formula's own m/z, or 1 or 2 mmu beside it.
    const double mz =
        masstools::ion_mz(ion, masstools::formula_mass(r.counts, 0.0)) + static_cast<double>(size % 3) * 1e-3;
    const masstools::ExplainResult e =
        masstools::explain(r.counts, settings, ion, mz, {5.0, masstools::ToleranceUnit::ppm});
    if (e.error != masstools::WindowError::none)
        return 0;  // a mass too large to be finite
    const masstools::Explanation& x = e.explanation;
    const bool listed = x.outside_row < 0 && x.window.contains(x.mz) && rule == masstools::PlausibilityRule::none &&
                        masstools::acceptable_rdb(x.rdb) && x.formable;
    require((x.exclusion == masstools::Exclusion::listed) == listed);
    static const masstools::Alphabet rows = masstools::rows_alphabet(masstools::default_ranges());
    require(x.rule == rule && x.formable == masstools::ion_atoms(rows, r.counts, ion).has_value());

    if (atoms <= 2000) {
        const masstools::PatternScoreResult s = masstools::pattern_score(rows, r.counts, ion, {{1, 10.0}, {2, 1.0}});
        require(s.error != masstools::PatternScoreError::none || (s.score >= 0.0 && s.score <= 1.0));
    }
    return 0;
}
