// Mass, rings plus double bonds and the plausibility rules of one composition: pure
// functions, called once per evaluated composition. The rules are one table (RATIO_RULES,
// COUNT_RULES): checking, explaining, the search's outer rules and the rules' names all
// follow from it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "masstools/comp_elements.h"

namespace masstools {

// Ion mass in u: the counts times the row masses, summed in row order, less one electron
// mass per positive charge.
double formula_mass(const Composition& counts, double charge);

// Rings plus double bonds, 1 + sum(count * rdb_factor) / 2, in single precision.
float formula_rdb(const Composition& counts);

// True when the C, H, N, O, P and S counts pass the element ratio and count rules.
bool plausible(const Composition& counts);

// Only a whole, non-negative RDB describes a neutral closed-shell structure.
bool acceptable_rdb(float rdb);

// A ratio rule: the count of a row against the C count. A ratio above `most` fails, and so
// does one below `least` where the rule has a lower limit. Ratios are single-precision
// quotients against single-precision limits, so that a ratio exactly at its limit (C5H1,
// C5O6) passes. Without carbon a one-sided ratio is infinite and fails; the H/C range only
// applies where there is carbon. The limits are written as decimals, as the rule's name
// shows them.
struct RatioRule {
    CompRow row;
    std::string_view least;  // empty: no lower limit
    std::string_view most;
};

// A count rule: a composition with more atoms than the limit of every one of its rows fails.
struct CountLimit {
    CompRow row;
    int most;
};

struct CountRule {
    std::array<CountLimit, 4> limits;
    std::size_t size;
};

// In the order they are checked: the ratio rules, then the count rules.
inline constexpr RatioRule RATIO_RULES[] = {
    {CompRow::H, "0.2", "3.0"}, {CompRow::N, "", "2.0"},  {CompRow::O, "", "1.2"},
    {CompRow::P, "", "0.32"},   {CompRow::S, "", "0.65"},
};

inline constexpr CountRule COUNT_RULES[] = {
    {{{{CompRow::N, 10}, {CompRow::O, 20}, {CompRow::P, 4}, {CompRow::S, 1}}}, 4},
    {{{{CompRow::N, 11}, {CompRow::O, 22}, {CompRow::P, 6}}}, 3},
    {{{{CompRow::O, 14}, {CompRow::P, 3}, {CompRow::S, 3}}}, 3},
    {{{{CompRow::P, 3}, {CompRow::S, 3}, {CompRow::N, 4}}}, 3},
    {{{{CompRow::N, 19}, {CompRow::O, 14}, {CompRow::S, 8}}}, 3},
};

inline constexpr std::size_t RATIO_RULE_COUNT = std::size(RATIO_RULES);
inline constexpr std::size_t COUNT_RULE_COUNT = std::size(COUNT_RULES);

// The plausibility rules in the order they are checked, one per row of the tables above.
enum class PlausibilityRule {
    none,
    hc_ratio,            // H/C outside 0.2-3.0
    nc_ratio,            // N/C above 2.0 (or N without C)
    oc_ratio,            // O/C above 1.2
    pc_ratio,            // P/C above 0.32
    sc_ratio,            // S/C above 0.65
    count_n10_o20_p4_s1, // N>10, O>20, P>4 and S>1 together
    count_n11_o22_p6,
    count_o14_p3_s3,
    count_p3_s3_n4,
    count_n19_o14_s8,
};

inline constexpr int PLAUSIBILITY_RULE_COUNT = 10;
static_assert(PLAUSIBILITY_RULE_COUNT == static_cast<int>(RATIO_RULE_COUNT + COUNT_RULE_COUNT));
static_assert(static_cast<int>(PlausibilityRule::hc_ratio) == 1 &&
              static_cast<int>(PlausibilityRule::count_n10_o20_p4_s1) == static_cast<int>(RATIO_RULE_COUNT) + 1 &&
              static_cast<int>(PlausibilityRule::count_n19_o14_s8) == PLAUSIBILITY_RULE_COUNT);

// The first rule that rejects counts, or none exactly when plausible(counts).
PlausibilityRule first_failed_rule(const Composition& counts);

// For messages, e.g. "H/C ratio 0.2-3.0", "count rule N>10 O>20 P>4 S>1"; "none".
std::string_view rule_name(PlausibilityRule rule);

namespace detail {

// The single-precision value of a decimal limit such as "0.32", at compile time: the
// digits as a whole number over a power of ten, both exact in a double, whose quotient
// rounds to the float nearest the decimal for every limit the table holds (a test checks
// each against the float literal).
constexpr float decimal_limit(std::string_view text)
{
    double digits = 0.0, scale = 1.0;
    bool fraction = false;
    for (const char ch : text) {
        if (ch == '.') {
            fraction = true;
            continue;
        }
        digits = digits * 10.0 + (ch - '0');
        if (fraction)
            scale *= 10.0;
    }
    return static_cast<float>(digits / scale);
}

}  // namespace detail

}  // namespace masstools
