// The rule sets: classic against plausible(), every ratio and count limit of the golden
// rules just below, at and above it, SENIOR on formulas worked by hand, and the RDB modes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "alphabet_support.h"
#include "masstools/formula_rule_sets.h"
#include "masstools/formula_rules.h"

namespace {

using masstools::RdbMode;
using masstools::RuleSet;

// A formula written as an element list with single counts ("C6 H12 O6"): its alphabet and
// counts. With flat_valences every valence is 2, so SENIOR passes any formula of two atoms
// or more and the ratio and count limits are seen alone.
struct Formula {
    masstools::Alphabet alphabet;
    std::vector<int> counts;
};

Formula formula(const std::string& text, bool flat_valences = false)
{
    masstools::ElementListResult list = masstools::parse_element_list(text);
    EXPECT_EQ(list.error, masstools::ElementListError::none) << text;
    Formula f;
    for (masstools::ElementSpec& e : list.elements) {
        if (flat_valences)
            e.element.valence = 2;
        f.alphabet.push_back(masstools::AlphabetEntry{e.element, e.range.value_or(masstools::ElementRange{1, 1})});
        f.counts.push_back(e.range ? e.range->min : 1);
    }
    return f;
}

std::string failure(RuleSet set, const std::string& text, bool flat = false)
{
    const Formula f = formula(text, flat);
    return std::string(masstools::first_failed_rule(set, f.alphabet, f.counts));
}

TEST(ClassicRules, SameAsPlausible)
{
    const masstools::Alphabet a = formula_test::classic_alphabet();
    std::mt19937 rng(2024);
    const int spans[] = {3, 12, 40, 300};
    for (int trial = 0; trial < 200000; ++trial) {
        masstools::Composition counts{};
        const int span = spans[trial % 4];
        for (int& n : counts)
            n = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(span));
        ASSERT_EQ(masstools::passes_rules(RuleSet::classic, a, counts), masstools::plausible(counts)) << trial;
    }
}

// plausible()'s limits, in single precision, with C = 100 (and C = 5 where a float quotient
// lands on its limit); classic does not count labels, and names its rules as rule_name does.
TEST(ClassicRules, Limits)
{
    const struct {
        const char* text;
        const char* failed;
    } cases[] = {
        {"C100 H19", "H/C ratio 0.2-3.0"},  {"C100 H20", ""},     {"C100 H300", ""},   {"C100 H301", "H/C ratio 0.2-3.0"},  {"C5 H1", ""},
        {"C100 N200", ""},    {"C100 N201", "N/C ratio > 2.0"}, {"C100 O120", ""},   {"C100 O121", "O/C ratio > 1.2"},  {"C5 O6", ""},
        {"C100 P32", ""},     {"C100 P33", "P/C ratio > 0.32"},  {"C100 S65", ""},    {"C100 S66", "S/C ratio > 0.65"},   {"N1 H3", "N/C ratio > 2.0"},
        {"H4 Cl1", ""},       {"C100", ""},         {"[13C]100 H1", ""}, {"C1 [15N]9 D9", ""},
        {"C300 N11 O21 P5 S2", "count rule N>10 O>20 P>4 S>1"},  {"C300 N11 O21 P5 S1", ""},
        {"C300 N12 O23 P7", "count rule N>11 O>22 P>6"},       {"C300 N12 O23 P6", ""},
        {"C300 O15 P4 S4", "count rule O>14 P>3 S>3"},        {"C300 O14 P4 S4", ""},
        {"C300 N5 P4 S4", "count rule P>3 S>3 N>4"},         {"C300 N4 P4 S4", ""},
        {"C300 N20 O15 S9", "count rule N>19 O>14 S>8"},       {"C300 N20 O15 S8", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(RuleSet::classic, c.text), c.failed) << c.text;
}

// Each ratio to C with C = 10: the count at the limit passes, one beyond it fails.
TEST(GoldenRules, RatioLimits)
{
    const struct {
        RuleSet set;
        const char* element;
        int low;   // lowest count passing, -1: none
        int high;  // highest count passing
    } cases[] = {
        {RuleSet::golden, "H", 2, 31},          {RuleSet::golden, "N", -1, 13},
        {RuleSet::golden, "O", -1, 12},         {RuleSet::golden, "P", -1, 3},
        {RuleSet::golden, "S", -1, 8},          {RuleSet::golden, "F", -1, 15},
        {RuleSet::golden, "Cl", -1, 8},         {RuleSet::golden, "Br", -1, 8},
        {RuleSet::golden, "Si", -1, 5},         {RuleSet::golden_extended, "H", 1, 60},
        {RuleSet::golden_extended, "N", -1, 40}, {RuleSet::golden_extended, "O", -1, 30},
        {RuleSet::golden_extended, "P", -1, 20}, {RuleSet::golden_extended, "S", -1, 30},
        {RuleSet::golden_extended, "F", -1, 60}, {RuleSet::golden_extended, "Cl", -1, 20},
        {RuleSet::golden_extended, "Br", -1, 20}, {RuleSet::golden_extended, "Si", -1, 10},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.element) + "/C";
        // H sits at 10 (a ratio of 1) while another element is probed.
        const std::string h = std::string(c.element) == "H" ? "" : " H10";
        auto with = [&](int n) { return "C10" + h + " " + c.element + std::to_string(n); };
        SCOPED_TRACE(testing::Message() << masstools::rule_set_name(c.set) << " " << name);
        EXPECT_EQ(failure(c.set, with(c.high - 1), true), "");
        EXPECT_EQ(failure(c.set, with(c.high), true), "");
        EXPECT_EQ(failure(c.set, with(c.high + 1), true), name);
        if (c.low >= 0) {
            EXPECT_EQ(failure(c.set, with(c.low - 1), true), name);
            EXPECT_EQ(failure(c.set, with(c.low), true), "");
            EXPECT_EQ(failure(c.set, with(c.low + 1), true), "");
        }
    }
    // Without carbon nothing is a ratio; a label of carbon is carbon.
    EXPECT_EQ(failure(RuleSet::golden, "H2 O5", true), "");
    EXPECT_EQ(failure(RuleSet::golden, "N9 Cl9", true), "");
    EXPECT_EQ(failure(RuleSet::golden, "[13C]10 H32", true), "H/C");
    EXPECT_EQ(failure(RuleSet::golden, "C5 [13C]5 H31", true), "");
    EXPECT_EQ(failure(RuleSet::golden, "C5 [13C]5 H31 D1", true), "H/C");
    EXPECT_EQ(failure(RuleSet::golden, "C10 H10 [37Cl]9", true), "Cl/C");
}

// The multiple-element counts with C100 H100 (far from any ratio): when each rule applies,
// and each of its limits at its bound. The rules are checked in their listed order.
TEST(GoldenRules, CountLimits)
{
    const struct {
        const char* text;
        const char* failed;
    } cases[] = {
        {"N2 O2 P2 S2", ""},
        {"N10 O2 P2 S2", "N O P S > 1"},
        {"N3 O2 P2 S2", ""},
        {"N4 O2 P2 S2", "P S N > 1"},
        {"N1 O13 P2 S2", ""},
        {"N2 O14 P2 S2", "O P S > 1"},
        {"N2 O20 P2 S2", "N O P S > 1"},
        {"N2 O2 P3 S2", "O P S > 1"},
        {"N2 O2 P4 S2", "N O P S > 1"},
        {"N2 O2 P2 S3", "N O P S > 1"},
        {"O13 P2 S2", ""},
        {"N1 O30 P2 S2", "O P S > 1"},
        {"N4 O4 P4", ""},
        {"N10 O21 P5", ""},
        {"N11 O4 P4", "N O P > 3"},
        {"N4 O22 P4", "N O P > 3"},
        {"N4 O4 P6", "N O P > 3"},
        {"N3 O30 P10", ""},
        {"N7 O7 S7", ""},
        {"N18 O13 S7", ""},
        {"N19 O7 S7", "N O S > 6"},
        {"N7 O14 S7", "N O S > 6"},
        {"N7 O7 S8", "N O S > 6"},
        {"N6 O20 S20", ""},
        {"P2 S2 N3", ""},
        {"P2 S2 N4", "P S N > 1"},
        {"P1 S9 N9", ""},
    };
    for (const RuleSet set : {RuleSet::golden, RuleSet::golden_extended})
        for (const auto& c : cases)
            EXPECT_EQ(failure(set, std::string("C100 H100 ") + c.text, true), c.failed)
                << masstools::rule_set_name(set) << " " << c.text;
}

// Worked by hand with the table's valences: sum of valences, its parity, twice the largest
// valence, and twice the atoms less one.
TEST(SeniorRules, HandWorked)
{
    const struct {
        const char* text;
        const char* failed;
    } cases[] = {
        {"C1 H4", ""},                // 8: even, >= 8, >= 8
        {"C1 H5", "SENIOR i"},        // 9: odd
        {"C1 H3", "SENIOR i"},        // the methyl radical: 7
        {"C6 H6", ""},                // 30 >= 22
        {"C6 H12 O6", ""},            // glucose: 48 >= 46
        {"H2", ""},                   // 2 >= 2, 2 >= 2
        {"H1", "SENIOR i"},           // 1
        {"Na1 Cl1", ""},              // 2 >= 2, 2 >= 2: passes, as any diatomic of valence 1
        {"C1", "SENIOR ii"},          // 4 < 8
        {"C2 H8", "SENIOR iii"},      // 16 < 18: more atoms than bonds can join
        {"H2 S1 O4", ""},             // S 6: 16 >= 12, 16 >= 12
        {"S1 O2", "SENIOR ii"},       // S 6: 10 < 12, the price of taking the maximal valence
        {"Fe1 Cl2", ""},              // Fe 2: 4 >= 4
        {"Fe1 Cl3", "SENIOR i"},      // iron(III) needs the override Fe:3
        {"C1 [13C]1 H6", ""},         // ethane with a label: labels have their element's valence
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(RuleSet::senior, c.text), c.failed) << c.text;
    EXPECT_EQ(failure(RuleSet::golden, "C2 H5"), "SENIOR i");
    EXPECT_EQ(failure(RuleSet::none, "C2 H5"), "");
    EXPECT_EQ(failure(RuleSet::classic, "C2 H5"), "");
}

// A checker tabulates each ratio rule over its alphabet's ranges; the same alphabet with
// no room (every range 0-0) takes the quotient itself. Both name the same rule for every
// pair of carbon and one other element, and for random compositions.
TEST(RuleChecker, TabulatedRatiosAgreeWithTheQuotient)
{
    const masstools::Alphabet wide = masstools::resolve_element_list(
        masstools::parse_element_list("C0-60 [13C]0-3 H0-130 N0-30 O0-40 F0-30 Cl0-12 Br0-8 Si0-10 P0-8 S0-10").elements,
        0.0);
    masstools::Alphabet bare = wide;
    for (masstools::AlphabetEntry& e : bare)
        e.range = {0, 0};
    std::mt19937 rng(7);
    for (const RuleSet set : {RuleSet::classic, RuleSet::senior, RuleSet::golden, RuleSet::golden_extended}) {
        SCOPED_TRACE(static_cast<int>(set));
        const masstools::RuleChecker fast(set, wide), plain(set, bare);
        std::vector<int> counts(wide.size(), 0);
        int failed = 0;
        for (std::size_t i = 1; i < wide.size(); ++i)
            for (int c = 0; c <= wide[0].range.max; ++c)
                for (int n = 0; n <= wide[i].range.max; ++n) {
                    counts.assign(wide.size(), 0);
                    counts[0] = c;
                    counts[i] = n;
                    const std::string_view rule = fast.first_failed(counts);
                    ASSERT_EQ(rule, plain.first_failed(counts)) << "entry " << i << " count " << n << " C" << c;
                    failed += !rule.empty();
                }
        EXPECT_GT(failed, 1000);
        for (int trial = 0; trial < 50000; ++trial) {
            for (std::size_t i = 0; i < wide.size(); ++i)
                counts[i] = rng() % 2 == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(wide[i].range.max + 1));
            ASSERT_EQ(fast.first_failed(counts), plain.first_failed(counts)) << trial;
        }
    }
}

// A search settles some entries before the others: the rules split into those reading only
// known entries (decided whatever the other counts are) and the rest, and a composition
// fails the set exactly when it fails one of the two.
TEST(RuleChecker, SplitByKnownEntries)
{
    const masstools::Alphabet wide = masstools::resolve_element_list(
        masstools::parse_element_list("C0-60 [13C]0-3 H0-130 D0-3 N0-30 [15N]0-3 O0-40 P0-8 S0-10 Cl0-12").elements,
        0.0);
    const struct {
        RuleSet set;
        std::vector<bool> known;  // per entry of `wide`
        bool within_empty;
    } cases[] = {
        // classic: labels do not count, so H/C and N/C are the known entries' own
        {RuleSet::classic, {true, true, true, true, true, false, false, false, false, false}, false},
        // golden: [15N] counts as N, so N/C is not; SENIOR reads every entry
        {RuleSet::golden, {true, true, true, true, true, false, false, false, false, false}, false},
        {RuleSet::golden, {true, false, false, false, false, false, false, false, false, false}, true},
        {RuleSet::golden, {false, false, true, true, true, true, true, true, true, true}, false},
        {RuleSet::senior, {true, true, true, true, true, true, true, true, true, false}, true},
        {RuleSet::senior, std::vector<bool>(10, true), false},
        {RuleSet::classic, std::vector<bool>(10, false), true},
    };
    std::mt19937 rng(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(masstools::rule_set_name(c.set)) + " " + std::to_string(&c - cases));
        const masstools::RuleChecker whole(c.set, wide), within(c.set, wide, c.known, true),
            beyond(c.set, wide, c.known, false);
        EXPECT_EQ(within.empty(), c.within_empty);
        std::vector<int> counts(wide.size()), other(wide.size());
        int failed = 0;
        for (int trial = 0; trial < 20000; ++trial) {
            for (std::size_t i = 0; i < wide.size(); ++i) {
                const unsigned room = static_cast<unsigned>(wide[i].range.max + 1);
                counts[i] = rng() % 3 == 0 ? 0 : static_cast<int>(rng() % room);
                other[i] = c.known[i] ? counts[i] : static_cast<int>(rng() % room);
            }
            const bool fails = !whole.first_failed(counts).empty();
            ASSERT_EQ(fails, !within.first_failed(counts).empty() || !beyond.first_failed(counts).empty()) << trial;
            ASSERT_EQ(within.first_failed(counts), within.first_failed(other)) << trial;
            failed += fails;
        }
        EXPECT_GT(failed, 1000);
    }
}

TEST(Rdb, Modes)
{
    const struct {
        const char* text;
        std::int64_t twice;
        bool integer, half, any;
    } cases[] = {
        {"C6 H6", 8, true, true, true},    {"C1 H3", 1, false, true, true},  {"H4", -2, false, false, true},
        {"C1 H4", 0, true, true, true},    {"C1 H5", -1, false, false, true}, {"P1 Cl5", 0, true, true, true},
        {"S1 O4 H2", 4, true, true, true}, {"Fe1 Cl2", 0, true, true, true},
    };
    for (const auto& c : cases) {
        const Formula f = formula(c.text);
        const std::int64_t twice = masstools::twice_rdb(f.alphabet, f.counts);
        EXPECT_EQ(twice, c.twice) << c.text;
        EXPECT_EQ(masstools::rdb_passes(twice, RdbMode::integer), c.integer) << c.text;
        EXPECT_EQ(masstools::rdb_passes(twice, RdbMode::half), c.half) << c.text;
        EXPECT_EQ(masstools::rdb_passes(twice, RdbMode::any), c.any) << c.text;
    }
}

// On the finder's rows, the integer mode and the RDB are formula_rdb's and acceptable_rdb's.
TEST(Rdb, AgreesWithTheFinder)
{
    const masstools::Alphabet a = formula_test::classic_alphabet();
    std::mt19937 rng(5);
    for (int trial = 0; trial < 50000; ++trial) {
        masstools::Composition counts{};
        for (int& n : counts)
            n = static_cast<int>(rng() % 30);
        const std::int64_t twice = masstools::twice_rdb(a, counts);
        ASSERT_EQ(static_cast<double>(twice) * 0.5, static_cast<double>(masstools::formula_rdb(counts)));
        ASSERT_EQ(masstools::rdb_passes(twice, RdbMode::integer), masstools::acceptable_rdb(masstools::formula_rdb(counts)));
    }
}

TEST(RuleSets, Names)
{
    for (const RuleSet s : {RuleSet::classic, RuleSet::senior, RuleSet::golden, RuleSet::golden_extended, RuleSet::none})
        EXPECT_EQ(masstools::parse_rule_set(masstools::rule_set_name(s)), s);
    EXPECT_EQ(masstools::parse_rule_set("golden-extended"), RuleSet::golden_extended);
    EXPECT_FALSE(masstools::parse_rule_set("Golden"));
    EXPECT_EQ(masstools::parse_rdb_mode("half"), RdbMode::half);
    EXPECT_FALSE(masstools::parse_rdb_mode("whole"));
}

}  // namespace
