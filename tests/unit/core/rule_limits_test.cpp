// Every plausibility limit probed just under, at and just over its value, so a moved limit
// or a flipped comparison fails here. Ratio probes: the counts at a limit divide, in single
// precision, to exactly the single-precision limit (a ratio at its limit passes); the
// probes beside a limit lie far more than one float step away from it, so their verdict
// does not depend on the precision of the comparison.
#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

#include "masstools/comp_elements.h"
#include "masstools/formula_rules.h"

namespace {

using masstools::CompRow;
using masstools::Composition;

using Counts = std::initializer_list<std::pair<CompRow, int>>;

Composition counts_of(Counts counts)
{
    Composition c{};
    for (const auto& [row, n] : counts)
        c[masstools::row_index(row)] += n;
    return c;
}

// The formula text names a failing row, e.g. "C5H1".
std::string formula_text(const Composition& c)
{
    std::string text;
    for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] != 0)
            text += std::string(masstools::COMP_ELEMENTS[i].symbol) + std::to_string(c[i]);
    return text.empty() ? "(nothing)" : text;
}

struct RatioCase {
    const char* limit;
    int carbon;
    CompRow row;
    int count;
    bool passes;
} const ratio_cases[] = {
    {"H/C 0.2", 5, CompRow::H, 1, true},  // at the limit
    {"H/C 0.2", 10, CompRow::H, 2, true},
    {"H/C 0.2", 50, CompRow::H, 10, true},
    {"H/C 0.2", 49, CompRow::H, 10, true},  // 0.2041
    {"H/C 0.2", 51, CompRow::H, 10, false},  // 0.1961
    {"H/C 0.2", 6, CompRow::H, 1, false},

    {"H/C 3.0", 5, CompRow::H, 15, true},  // at the limit
    {"H/C 3.0", 1, CompRow::H, 3, true},
    {"H/C 3.0", 24, CompRow::H, 72, true},
    {"H/C 3.0", 5, CompRow::H, 14, true},
    {"H/C 3.0", 5, CompRow::H, 16, false},
    {"H/C 3.0", 24, CompRow::H, 73, false},  // 3.0417

    {"N/C 2.0", 1, CompRow::N, 2, true},  // at the limit
    {"N/C 2.0", 17, CompRow::N, 34, true},
    {"N/C 2.0", 5, CompRow::N, 9, true},
    {"N/C 2.0", 17, CompRow::N, 35, false},  // 2.0588
    {"N/C 2.0", 5, CompRow::N, 11, false},

    {"O/C 1.2", 5, CompRow::O, 6, true},  // at the limit
    {"O/C 1.2", 10, CompRow::O, 12, true},
    {"O/C 1.2", 25, CompRow::O, 30, true},
    {"O/C 1.2", 26, CompRow::O, 31, true},  // 1.1923
    {"O/C 1.2", 24, CompRow::O, 29, false},  // 1.2083
    {"O/C 1.2", 4, CompRow::O, 5, false},

    {"P/C 0.32", 25, CompRow::P, 8, true},  // at the limit
    {"P/C 0.32", 50, CompRow::P, 16, true},
    {"P/C 0.32", 47, CompRow::P, 15, true},  // 0.3191
    {"P/C 0.32", 53, CompRow::P, 17, false},  // 0.3208
    {"P/C 0.32", 3, CompRow::P, 1, false},

    {"S/C 0.65", 20, CompRow::S, 13, true},  // at the limit
    {"S/C 0.65", 40, CompRow::S, 26, true},
    {"S/C 0.65", 37, CompRow::S, 24, true},  // 0.6486
    {"S/C 0.65", 43, CompRow::S, 28, false},  // 0.6512
    {"S/C 0.65", 3, CompRow::S, 2, false},
};

TEST(RuleLimits, RatiosJustUnderAtAndJustOverTheirLimits)
{
    for (const RatioCase& c : ratio_cases) {
        const Composition counts = counts_of({{CompRow::C, c.carbon}, {c.row, c.count}});
        SCOPED_TRACE(testing::Message() << c.limit << ": " << formula_text(counts));
        EXPECT_EQ(masstools::plausible(counts), c.passes);
    }
}

TEST(RuleLimits, WithoutCarbon)
{
    struct Case {
        Counts counts;
        bool passes;
    } const cases[] = {
        {{{CompRow::N, 1}}, false},
        {{{CompRow::O, 1}}, false},
        {{{CompRow::P, 1}}, false},
        {{{CompRow::S, 1}}, false},
        {{{CompRow::H, 4}, {CompRow::N, 1}}, false},
        {{{CompRow::H, 2}}, true},  // the H/C rule needs carbon
        {{{CompRow::H, 100}}, true},
        {{}, true},
        // The label rows count as neither their element nor carbon.
        {{{CompRow::C13, 5}, {CompRow::O, 1}}, false},
        {{{CompRow::N15, 1}, {CompRow::D, 4}}, true},
    };
    for (const Case& c : cases) {
        const Composition counts = counts_of(c.counts);
        SCOPED_TRACE(formula_text(counts));
        EXPECT_EQ(masstools::plausible(counts), c.passes);
    }
}

TEST(RuleLimits, LabelRowsStayOutOfTheRatios)
{
    struct Case {
        Counts counts;
        bool passes;
    } const cases[] = {
        {{{CompRow::C, 1}, {CompRow::D, 4}}, true},  // D4/C1 would break H/C 3.0
        {{{CompRow::C, 6}, {CompRow::D, 6}, {CompRow::H, 1}}, false},  // H/C stays 1/6
        {{{CompRow::C, 1}, {CompRow::N15, 3}}, true},  // 15N3/C1 would break N/C 2.0
        {{{CompRow::C, 1}, {CompRow::C13, 9}, {CompRow::N, 3}}, false},  // 13C adds no carbon
    };
    for (const Case& c : cases) {
        const Composition counts = counts_of(c.counts);
        SCOPED_TRACE(formula_text(counts));
        EXPECT_EQ(masstools::plausible(counts), c.passes);
    }
}

// Each composition sits one atom above every bound of its rule, so the rule fires; taking
// one atom off any single variable puts it at its bound, and the rule must let it pass.
// C40H40 keeps every ratio far inside its limit, and no other count rule fires.
TEST(RuleLimits, CountRulesAtAndOneAboveEachBound)
{
    struct Case {
        const char* rule;
        Counts firing;
    } const cases[] = {
        {"N>10 O>20 P>4 S>1",
         {{CompRow::N, 11}, {CompRow::O, 21}, {CompRow::P, 5}, {CompRow::S, 2}}},
        {"N>3 O>3 P>3 N>11 O>22 P>6", {{CompRow::N, 12}, {CompRow::O, 23}, {CompRow::P, 7}}},
        {"O>14 P>3 S>3", {{CompRow::O, 15}, {CompRow::P, 4}, {CompRow::S, 4}}},
        {"P>3 S>3 N>4", {{CompRow::P, 4}, {CompRow::S, 4}, {CompRow::N, 5}}},
        {"N>6 O>6 S>6 N>19 O>14 S>8", {{CompRow::N, 20}, {CompRow::O, 15}, {CompRow::S, 9}}},
    };
    for (const Case& c : cases) {
        Composition firing = counts_of(c.firing);
        firing[masstools::row_index(CompRow::C)] = 40;
        firing[masstools::row_index(CompRow::H)] = 40;
        SCOPED_TRACE(testing::Message() << c.rule << ": " << formula_text(firing));
        EXPECT_FALSE(masstools::plausible(firing));

        for (const auto& [row, n] : c.firing) {
            Composition at_bound = firing;
            at_bound[masstools::row_index(row)] = n - 1;
            SCOPED_TRACE(formula_text(at_bound));
            EXPECT_TRUE(masstools::plausible(at_bound));
        }
    }
}

TEST(RuleLimits, AcceptableRdb)
{
    struct Case {
        float rdb;
        bool acceptable;
    } const cases[] = {
        {0.0f, true},   {1.0f, true},   {41.0f, true}, {2.5f, false},
        {-1.0f, false}, {-0.5f, false}, {0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rdb " << c.rdb);
        EXPECT_EQ(masstools::acceptable_rdb(c.rdb), c.acceptable);
    }
}

}  // namespace
