/*
 * Computes a composition's mass, ring-plus-double-bond value and plausibility under the classic
 * rule table, and builds each rule's display name from that table at compile time. plausible and
 * first_failed_rule hand the composition to the unrolled checks in rule_check.h, while rule_name
 * indexes names ordered none first, then ratio rules, then count rules, matching PlausibilityRule.
 */
#include "masstools/formula_rules.h"

#include <array>
#include <cmath>

#include "core/rule_check.h"

namespace masstools {

double formula_mass(const Composition& counts, double charge)
{
    double mass = 0.0;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        mass += counts[i] * COMP_ELEMENTS[i].mass;
    // Each positive charge removes one electron's mass.
    return mass - charge * ELECTRON_MASS;
}

float formula_rdb(const Composition& counts)
{
    float x = 2.0f;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        x += static_cast<float>(counts[i]) * COMP_ELEMENTS[i].rdb_factor;
    return x * 0.5f;
}

bool plausible(const Composition& counts)
{
    return detail::passes_every_rule(counts);
}

PlausibilityRule first_failed_rule(const Composition& counts)
{
    return static_cast<PlausibilityRule>(detail::first_failed_rule_index(counts));
}

namespace {

// A rule's name, written at compile time from its row of the table.
struct RuleName {
    // Filled in a constant expression, so a name past 48 characters stops the build instead of
    // writing out of bounds.
    std::array<char, 48> text{};
    std::size_t size = 0;

    constexpr void add(std::string_view part)
    {
        for (const char ch : part)
            text[size++] = ch;
    }
    constexpr void add(int n)
    {
        char digits[12] = {};
        std::size_t k = 0;
        // Digits come out lowest first and are written back reversed; the do loop still writes 0
        // for zero.
        do {
            digits[k++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n > 0);
        while (k > 0)
            text[size++] = digits[--k];
    }
    constexpr std::string_view view() const { return {text.data(), size}; }
};

constexpr std::string_view symbol_of(CompRow row)
{
    return COMP_ELEMENTS[row_index(row)].symbol;
}

constexpr std::array<RuleName, PLAUSIBILITY_RULE_COUNT + 1> RULE_NAMES = [] {
    std::array<RuleName, PLAUSIBILITY_RULE_COUNT + 1> names{};
    names[0].add("none");
    std::size_t i = 1;
    for (const RatioRule& r : RATIO_RULES) {
        RuleName& n = names[i++];
        n.add(symbol_of(r.row));
        n.add("/C ratio ");
        // A one-sided rule prints "> most", a ranged one "least-most".
        if (r.least.empty()) {
            n.add("> ");
        } else {
            n.add(r.least);
            n.add("-");
        }
        n.add(r.most);
    }
    for (const CountRule& r : COUNT_RULES) {
        RuleName& n = names[i++];
        n.add("count rule");
        for (std::size_t k = 0; k < r.size; ++k) {
            n.add(" ");
            n.add(symbol_of(r.limits[k].row));
            n.add(">");
            n.add(r.limits[k].most);
        }
    }
    return names;
}();

}  // namespace

std::string_view rule_name(PlausibilityRule rule)
{
    const int i = static_cast<int>(rule);
    // Index 0 is none and the top index the last count rule; anything outside reads unknown rule.
    if (i < 0 || i > PLAUSIBILITY_RULE_COUNT)
        return "unknown rule";
    return RULE_NAMES[static_cast<std::size_t>(i)].view();
}

bool acceptable_rdb(float rdb)
{
    // Rejects a negative value and any with a half left over, such as 2.5; 3.0 passes.
    return !(rdb < 0.0f) && std::fmod(rdb, 1.0f) != 0.5f;
}

}  // namespace masstools
