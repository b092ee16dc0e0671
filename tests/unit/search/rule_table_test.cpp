// The plausibility rules are one table: plausible, first_failed_rule, the search's outer
// rules and the rules' names must all follow it. Each row is probed at and just past its
// limits through all four, with the probes worked out from the row itself, so a limit
// changed in the table moves every one of them (the literal limits are pinned in
// core/rule_limits_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "masstools/formula_rules.h"
#include "search/outer_rules.h"

namespace {

using masstools::CompRow;
using masstools::Composition;
using masstools::PlausibilityRule;
using masstools::row_index;

constexpr int CARBON = 100;  // a limit with two decimals times this is a whole count

int count_at(std::string_view limit)
{
    return static_cast<int>(std::lround(static_cast<double>(masstools::detail::decimal_limit(limit)) * CARBON));
}

std::string symbol(CompRow row)
{
    return std::string(masstools::COMP_ELEMENTS[row_index(row)].symbol);
}

// Carbon and as much H, so that only the probed rows can fail a rule.
Composition base()
{
    Composition c{};
    c[row_index(CompRow::C)] = CARBON;
    c[row_index(CompRow::H)] = CARBON;
    return c;
}

// What each derived check makes of counts that should fail `rule` (or pass all: none).
void expect_verdict(const Composition& counts, PlausibilityRule rule)
{
    EXPECT_EQ(masstools::first_failed_rule(counts), rule);
    EXPECT_EQ(masstools::plausible(counts), rule == PlausibilityRule::none);
    const int n = counts[row_index(CompRow::N)], o = counts[row_index(CompRow::O)],
              p = counts[row_index(CompRow::P)], s = counts[row_index(CompRow::S)];
    const bool count_rule = static_cast<int>(rule) > static_cast<int>(masstools::RATIO_RULE_COUNT);
    EXPECT_EQ(masstools::detail::count_rules_ok(n, o, p, s), !count_rule);
}

TEST(RuleTable, LimitsReadBackAsTheirFloats)
{
    for (const masstools::RatioRule& r : masstools::RATIO_RULES)
        for (const std::string_view limit : {r.least, r.most}) {
            if (limit.empty())
                continue;
            const std::string text(limit);
            EXPECT_EQ(masstools::detail::decimal_limit(limit), std::strtof(text.c_str(), nullptr)) << text;
            // The probes at a limit divide to exactly the limit.
            EXPECT_EQ(static_cast<float>(count_at(limit)) / static_cast<float>(CARBON),
                      masstools::detail::decimal_limit(limit))
                << text;
        }
}

TEST(RuleTable, RatioRulesAtAndPastTheirLimits)
{
    for (std::size_t i = 0; i < masstools::RATIO_RULE_COUNT; ++i) {
        const masstools::RatioRule& r = masstools::RATIO_RULES[i];
        const auto rule = static_cast<PlausibilityRule>(i + 1);
        SCOPED_TRACE(symbol(r.row) + "/C");
        Composition counts = base();
        int& x = counts[row_index(r.row)];
        x = count_at(r.most);  // at the limit: passes
        expect_verdict(counts, PlausibilityRule::none);
        ++x;
        expect_verdict(counts, rule);
        if (!r.least.empty()) {
            x = count_at(r.least);
            expect_verdict(counts, PlausibilityRule::none);
            --x;
            expect_verdict(counts, rule);
        } else {
            // Without carbon the ratio is infinite; the outer rules need exactly the carbon
            // that brings it to its limit.
            Composition alone{};
            alone[row_index(r.row)] = 1;
            expect_verdict(alone, rule);
            EXPECT_EQ(masstools::detail::least_carbon_for(r.row, count_at(r.most), 0, 1000), CARBON);
        }
        EXPECT_EQ(masstools::rule_name(rule), symbol(r.row) + "/C ratio " +
                                                  (r.least.empty() ? "> " + std::string(r.most)
                                                                   : std::string(r.least) + "-" + std::string(r.most)));
    }
}

TEST(RuleTable, CountRulesAtAndPastTheirLimits)
{
    for (std::size_t i = 0; i < masstools::COUNT_RULE_COUNT; ++i) {
        const masstools::CountRule& r = masstools::COUNT_RULES[i];
        const auto rule = static_cast<PlausibilityRule>(masstools::RATIO_RULE_COUNT + i + 1);
        std::string name = "count rule";
        Composition counts = base();
        for (std::size_t k = 0; k < r.size; ++k) {
            counts[row_index(r.limits[k].row)] = r.limits[k].most + 1;
            name += " " + symbol(r.limits[k].row) + ">" + std::to_string(r.limits[k].most);
        }
        SCOPED_TRACE(name);
        expect_verdict(counts, rule);
        // Any one row at its limit lets the composition through this rule.
        for (std::size_t k = 0; k < r.size; ++k) {
            Composition at = counts;
            at[row_index(r.limits[k].row)] = r.limits[k].most;
            EXPECT_NE(masstools::first_failed_rule(at), rule) << symbol(r.limits[k].row);
        }
        EXPECT_EQ(masstools::rule_name(rule), name);
    }
    EXPECT_EQ(masstools::rule_name(PlausibilityRule::none), "none");
}

}  // namespace
