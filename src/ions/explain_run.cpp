/*
 * explain_formula takes explain_rows when the settings list no elements and explain_elements
 * otherwise. The rows path runs explain() for each ion type, then lets judge replace the verdict
 * when the rule set, RDB mode or valences differ from classic. The elements path plans every ion
 * search, builds the alphabet from those plans and computes each figure itself. Both paths score
 * each ion type and store the searched alphabet in the result.
 */
#include "masstools/ion_run.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "ions/run_parts.h"
#include "masstools/formula_rules.h"

// What an ion run makes of one formula, ion type by ion type: the classic checks of
// explain(), then the run's own rule set, RDB mode and valences, and the run's score.

namespace masstools {

using detail::elements_alphabet;
using detail::score_of;

namespace {

// The settings' own rule set and RDB mode in place of the classic verdict, in the order the
// search applies its checks.
void judge(IonExplanation& part, const IonRunSettings& settings, std::span<const AlphabetEntry> alphabet,
           std::span<const int> counts)
{
    // judge rewrites only the rule and the exclusion, so outside_row, window, mz and formable must
    // already be filled in.
    Explanation& e = part.explanation;
    part.rule = first_failed_rule(settings.rules, alphabet, counts);
    // twice_rdb gives twice the RDB as an integer, so half values stay exact: 3 means an RDB of
    // 1.5.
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

// The finder's rows take explain()'s classic arithmetic, which their listed candidates share.
ExplainRunResult explain_rows(std::span<const int> counts, const IonRunSettings& settings, double measured_mz)
{
    Composition formula{};
    // Counts beyond the finder's rows are dropped, and a shorter span leaves the remaining rows at
    // zero.
    std::copy_n(counts.begin(), std::min<std::size_t>(counts.size(), COMP_ELEMENT_COUNT), formula.begin());
    ExplainRunResult result;
    SearchRequest base;
    base.ranges = settings.ranges;
    const bool own_rules = settings.rules != RuleSet::classic || settings.rdb != RdbMode::integer ||
                           !settings.valences.empty();
    Alphabet rows = rows_alphabet(settings.ranges);
    // The valences change only the alphabet used for scoring, judging and the RDB written below;
    // explain() still uses its own arithmetic.
    apply_valences(rows, settings.valences);
    for (const IonType& ion : settings.ions) {
        const ExplainResult r = explain(formula, base, ion, measured_mz, settings.tolerance);
        // The window depends only on the measured m/z and the tolerance, so an error for the first
        // ion type ends the run with no parts.
        if (r.error != WindowError::none) {
            result.error.window = r.error;
            result.parts.clear();
            return result;
        }
        IonExplanation part{&ion, r.explanation, score_of(rows, counts, ion, settings, measured_mz),
                            rule_name(r.explanation.rule)};
        // none is replaced by an empty name, so an empty rule means that the formula passed, which
        // is also what judge tests.
        if (r.explanation.rule == PlausibilityRule::none)
            part.rule = {};
        if (own_rules) {
            judge(part, settings, rows, counts);
            if (!settings.valences.empty())
                part.explanation.rdb = static_cast<float>(twice_rdb(rows, counts)) / 2;
        }
        result.parts.push_back(part);
    }
    result.searched = std::move(rows);
    return result;
}

ExplainRunResult explain_elements(std::span<const int> counts, const IonRunSettings& settings, double measured_mz)
{
    ExplainRunResult result;
    SearchRequest base;
    // Every plan is made before the alphabet is built, because elements_alphabet needs all of
    // them.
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
    // counts is indexed by alphabet position, so it must hold at least alphabet.size() entries.
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        neutral += counts[i] * alphabet[i].element.mass;
    for (const IonSearch& plan : plans) {
        const IonType& ion = *plan.ion;
        // The score of -1 is a placeholder; it is set after judge.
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
        // The ion counts as formable when ion_atoms finds every resulting count between 0 and
        // INT32_MAX.
        e.formable = ion_atoms(alphabet, counts, ion).has_value();
        judge(part, settings, alphabet, counts);
        part.score = score_of(alphabet, counts, ion, settings, measured_mz);
        result.parts.push_back(part);
    }
    result.searched = std::move(alphabet);
    return result;
}

}  // namespace

ExplainRunResult explain_formula(std::span<const int> counts, const IonRunSettings& settings, double measured_mz)
{
    return settings.elements.empty() ? explain_rows(counts, settings, measured_mz)
                                     : explain_elements(counts, settings, measured_mz);
}

}  // namespace masstools
