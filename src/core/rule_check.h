// The plausibility rules checked from their table (formula_rules.h), unrolled at compile
// time: each rule's rows and limits are constants of its own instantiation, and every
// step is inlined, so a check compiles to the comparisons one would write out by hand.
// Internal to the library.
#pragma once

#include <cstddef>
#include <utility>

#include "masstools/formula_rules.h"

namespace masstools::detail {

// Whether ratio rule I fails with x atoms of its row against c atoms of carbon.
template <std::size_t I>
[[gnu::always_inline]] inline bool ratio_rule_fails(float c, float x)
{
    constexpr float most = decimal_limit(RATIO_RULES[I].most);
    if constexpr (RATIO_RULES[I].least.empty()) {
        return x > 0.0f && (c == 0.0f || x / c > most);
    } else {
        constexpr float least = decimal_limit(RATIO_RULES[I].least);
        return c != 0.0f && x > 0.0f && (x / c < least || x / c > most);
    }
}

// Whether count rule I fails: count_of(row) is above the limit of every one of its rows.
// The counts may be floats or ints; the limits are small whole numbers, exact in either.
template <std::size_t I, typename CountOf>
[[gnu::always_inline]] inline bool count_rule_fails(const CountOf& count_of)
{
    return [&]<std::size_t... J>(std::index_sequence<J...>) {
        return ((count_of(COUNT_RULES[I].limits[J].row) >
                 static_cast<decltype(count_of(CompRow::C))>(COUNT_RULES[I].limits[J].most)) &&
                ...);
    }(std::make_index_sequence<COUNT_RULES[I].size>{});
}

// Whether any count rule fails.
template <typename CountOf>
[[gnu::always_inline]] inline bool any_count_rule_fails(const CountOf& count_of)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (count_rule_fails<I>(count_of) || ...);
    }(std::make_index_sequence<COUNT_RULE_COUNT>{});
}

// Whether counts pass every rule: the rules in order, stopping at the first that fails.
[[gnu::always_inline]] inline bool passes_every_rule(const Composition& counts)
{
    const auto count_of = [&counts](CompRow row) { return static_cast<float>(counts[row_index(row)]); };
    const float c = count_of(CompRow::C);
    const bool ratio_fails = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (ratio_rule_fails<I>(c, count_of(RATIO_RULES[I].row)) || ...);
    }(std::make_index_sequence<RATIO_RULE_COUNT>{});
    return !ratio_fails && !any_count_rule_fails(count_of);
}

// The first rule that fails, as a PlausibilityRule value: 0 (none) when all pass.
inline int first_failed_rule_index(const Composition& counts)
{
    const auto count_of = [&](CompRow row) { return static_cast<float>(counts[row_index(row)]); };
    const float c = count_of(CompRow::C);
    int failed = 0;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((ratio_rule_fails<I>(c, count_of(RATIO_RULES[I].row)) && (failed = static_cast<int>(I) + 1, true)) ||
               ...);
    }(std::make_index_sequence<RATIO_RULE_COUNT>{});
    if (failed != 0)
        return failed;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((count_rule_fails<I>(count_of) && (failed = static_cast<int>(RATIO_RULE_COUNT + I) + 1, true)) || ...);
    }(std::make_index_sequence<COUNT_RULE_COUNT>{});
    return failed;
}

}  // namespace masstools::detail
