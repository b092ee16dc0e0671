// The formula search against a brute-force enumeration of every count combination, on
// random alphabets, ranges, windows and rules; against the classic search where that one is
// complete; and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/alphabet_support.h"
#include "masstools/composition_search.h"
#include "masstools/formula_search.h"

namespace {

using masstools::FormulaSearchError;
using masstools::FormulaSearchRequest;
using masstools::RdbMode;
using masstools::RuleSet;

// operator< orders by counts alone, so sorting brings the search's and the brute force's lists
// into one order, while == compares counts, mass and RDB exactly, so masses must be summed the
// same way on both sides.
struct Found {
    std::vector<int> counts;
    double mass;
    double rdb;
    bool operator<(const Found& o) const { return counts < o.counts; }
    bool operator==(const Found& o) const = default;
};

class Collect final : public masstools::FormulaSink {
public:
    std::vector<Found> found;
    void candidate(const FormulaSearchRequest&, const masstools::Candidate& c) override
    {
        found.push_back(Found{std::vector<int>(c.counts.begin(), c.counts.end()), c.mass, c.rdb});
    }
};

// The definition of right: every combination of the ranges, its mass summed in alphabet
// order, tested like a search candidate.
std::vector<Found> brute_force(const FormulaSearchRequest& r, std::uint64_t& evaluated)
{
    // Walks every combination like an odometer: entry 0 changes fastest, and a count at its
    // maximum resets to its minimum and carries into the next entry.
    std::vector<Found> out;
    const masstools::Alphabet& a = r.alphabet;
    std::vector<int> counts(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        counts[i] = a[i].range.min;
    evaluated = 0;
    while (true) {
        double mass = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            mass += counts[i] * a[i].element.mass;
        // RDB is carried as an integer twice its value, so half-integer RDB stays exact; halving
        // it at the end gives values such as 2.5 without rounding.
        const std::int64_t twice = masstools::twice_rdb(a, counts);
        // evaluated counts the combinations inside the mass window that pass the RDB mode, before
        // the rules are applied, which is what the search's evaluated count must equal.
        if (mass >= r.lower && mass <= r.upper && masstools::rdb_passes(twice, r.rdb)) {
            ++evaluated;
            if (masstools::passes_rules(r.rules, a, counts))
                out.push_back(Found{counts, mass, static_cast<double>(twice) * 0.5});
        }
        // With ranges 0-1 and 0-2 the walk visits (0,0), (1,0), (0,1), (1,1), (0,2), (1,2); the
        // next step carries past the last entry and the loop ends after six combinations.
        std::size_t i = 0;
        while (i < a.size() && counts[i] == a[i].range.max) {
            counts[i] = a[i].range.min;
            ++i;
        }
        // The carry ran past the last entry: every count wrapped, so every combination has been
        // visited.
        if (i == a.size())
            break;
        ++counts[i];
    }
    return out;
}

struct Pick {
    int z;
    int a;
    int widest;  // range width drawn up to this
};

constexpr Pick POOL[] = {{6, 0, 30},  {1, 0, 60},  {7, 0, 8},  {8, 0, 10}, {6, 13, 6},  {1, 2, 6},  {7, 15, 6},
                         {11, 0, 20}, {16, 0, 4},  {15, 0, 3}, {17, 0, 4}, {17, 37, 3}, {35, 0, 3}, {26, 0, 2},
                         {53, 0, 2},  {9, 0, 6},   {14, 0, 3}, {34, 0, 2}, {5, 0, 5},   {19, 0, 4}};

TEST(FormulaSearch, SameAsBruteForce)
{
    std::mt19937 rng(99);
    const RuleSet sets[] = {RuleSet::classic, RuleSet::senior, RuleSet::golden, RuleSet::golden_extended, RuleSet::none};
    const RdbMode modes[] = {RdbMode::integer, RdbMode::half, RdbMode::any};
    std::uint64_t total = 0;
    for (int trial = 0; trial < 400; ++trial) {
        FormulaSearchRequest r;
        std::vector<std::size_t> picks(std::size(POOL));
        for (std::size_t i = 0; i < picks.size(); ++i)
            picks[i] = i;
        std::shuffle(picks.begin(), picks.end(), rng);
        // Each trial asks for one to seven distinct entries, taken from the shuffled pool in
        // order.
        const std::size_t n = 1 + rng() % 7;
        double product = 1.0;
        for (std::size_t k = 0; k < n; ++k) {
            const Pick& p = POOL[picks[k]];
            // One time in four a range starts above zero (at 1 or 2), so lower bounds other than
            // zero are exercised.
            const int lo = rng() % 4 == 0 ? static_cast<int>(rng() % 3) : 0;
            const int hi = lo + static_cast<int>(rng() % static_cast<unsigned>(p.widest + 1));
            // The product of range sizes caps the brute force at about 3e5 combinations; the first
            // entry that would pass it ends the alphabet early. The first entry never does (at
            // most 61 values), so an alphabet is never empty.
            if (product * (hi - lo + 1) > 3e5)
                break;
            product *= hi - lo + 1;
            r.alphabet.push_back(formula_test::entry(p.z, p.a, lo, hi));
        }
        // A window around some composition of the ranges, now narrow, now wide.
        double centre = 0.0;
        // The centre is the mass of one random composition, summed in alphabet order as
        // brute_force sums it, so even a zero-width window holds that composition by mass.
        for (const masstools::AlphabetEntry& e : r.alphabet)
            centre += (e.range.min + static_cast<int>(rng() % static_cast<unsigned>(e.range.max - e.range.min + 1))) *
                      e.element.mass;
        const double widths[] = {0.0, 0.0005, 0.005, 0.05, 0.5, 3.0};
        const double half = widths[rng() % std::size(widths)];
        r.lower = centre - half;
        r.upper = centre + half;
        r.rules = sets[rng() % std::size(sets)];
        r.rdb = modes[rng() % std::size(modes)];

        std::uint64_t evaluated = 0;
        std::vector<Found> expected = brute_force(r, evaluated);
        Collect sink;
        const masstools::FormulaSearchResult result = masstools::find_formulas(r, sink);
        ASSERT_EQ(result.error, FormulaSearchError::none);
        // found must equal what the sink received, and evaluated must equal the brute force's
        // count of mass- and RDB-passing combinations.
        EXPECT_EQ(result.found, sink.found.size());
        EXPECT_EQ(result.evaluated, evaluated) << trial;
        std::vector<Found> got = sink.found;
        // The search's order is not the brute force's, so both lists are sorted by counts before
        // the exact comparison.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(got, expected) << "trial " << trial;
        total += got.size();
    }
    // Over all 400 trials more than a thousand candidates must turn up, so the comparison is not
    // passing on empty lists.
    EXPECT_GT(total, 1000u);
}

// Wide label ranges and a wide Na range, where the classic walk's early exits do not hold,
// over enough combinations that the lightest elements go to the table and the rest are walked.
TEST(FormulaSearch, WideLabelsAndSodium)
{
    FormulaSearchRequest r;
    // Carbon, hydrogen and nitrogen each appear with a second entry (13C, 2H, 15N labels, up to
    // six each) besides sodium up to twelve, and each window is 0.01 u either side of its centre.
    r.alphabet = {formula_test::entry(6, 0, 0, 12), formula_test::entry(6, 13, 0, 6), formula_test::entry(1, 0, 0, 24),
                  formula_test::entry(1, 2, 0, 6),  formula_test::entry(7, 0, 0, 3),  formula_test::entry(7, 15, 0, 6),
                  formula_test::entry(8, 0, 0, 4),  formula_test::entry(11, 0, 0, 12)};
    for (const double centre : {180.0634, 301.1, 452.25}) {
        r.lower = centre - 0.01;
        r.upper = centre + 0.01;
        for (const RuleSet set : {RuleSet::classic, RuleSet::golden}) {
            r.rules = set;
            std::uint64_t evaluated = 0;
            std::vector<Found> expected = brute_force(r, evaluated);
            Collect sink;
            const masstools::FormulaSearchResult result = masstools::find_formulas(r, sink);
            EXPECT_EQ(result.evaluated, evaluated);
            std::vector<Found> got = sink.found;
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(got, expected) << centre;
            // Every centre under both rule sets must give at least one candidate, so the match is
            // not on empty lists.
            EXPECT_FALSE(got.empty()) << centre;
        }
    }
}

// Where the classic walk is complete (no label ranges), both searches list the same
// compositions with the same masses and RDB.
TEST(FormulaSearch, SameAsTheClassicSearch)
{
    // Keeps the classic search's candidates as Found, turning its RDB into a double so the two
    // searches compare field for field.
    class Keep final : public masstools::SearchSink {
    public:
        std::vector<Found> found;
        void candidate(const masstools::SearchRequest&, const masstools::Candidate& c) override
        {
            found.push_back(Found{std::vector<int>(c.counts.begin(), c.counts.end()), c.mass, static_cast<double>(c.rdb)});
        }
    };
    masstools::ElementRanges ranges = masstools::default_ranges();
    ranges[masstools::row_index(masstools::CompRow::S)] = {0, 3};
    ranges[masstools::row_index(masstools::CompRow::Na)] = {0, 2};
    ranges[masstools::row_index(masstools::CompRow::Cl)] = {0, 2};
    for (const double mass : {180.0634, 300.2, 445.12, 610.4}) {
        masstools::SearchRequest classic;
        classic.ranges = ranges;
        classic.measured = mass;
        classic.tolerance_mmu = 5.0;
        Keep keep;
        masstools::find_compositions(classic, keep);

        FormulaSearchRequest r;
        r.alphabet = formula_test::classic_alphabet(ranges);
        // The classic request's 5 mmu tolerance becomes 0.005 u on each side here, so both
        // searches see the same window.
        r.lower = mass - 5.0 * 0.001;
        r.upper = mass + 5.0 * 0.001;
        r.rules = RuleSet::classic;
        Collect sink;
        masstools::find_formulas(r, sink);
        std::sort(keep.found.begin(), keep.found.end());
        std::sort(sink.found.begin(), sink.found.end());
        // Equal lists mean the same compositions with bit-identical masses and RDB values.
        ASSERT_EQ(sink.found, keep.found) << mass;
        EXPECT_FALSE(sink.found.empty()) << mass;
    }
}

// The same request lists the same candidates in the same order, ascending in the outermost
// (heaviest) element's count.
TEST(FormulaSearch, DeterministicOrder)
{
    FormulaSearchRequest r;
    r.alphabet = {formula_test::entry(1, 0, 0, 80), formula_test::entry(6, 0, 0, 40), formula_test::entry(7, 0, 0, 10),
                  formula_test::entry(8, 0, 0, 15), formula_test::entry(16, 0, 0, 3)};
    r.lower = 400.1;
    r.upper = 400.2;
    r.rules = RuleSet::golden;
    Collect first, second;
    masstools::find_formulas(r, first);
    masstools::find_formulas(r, second);
    ASSERT_FALSE(first.found.empty());
    EXPECT_EQ(first.found, second.found);
    // Consecutive candidates never go down in the count of the fifth entry, the last one in this
    // alphabet.
    for (std::size_t i = 1; i < first.found.size(); ++i)
        EXPECT_LE(first.found[i - 1].counts[4], first.found[i].counts[4]);
}

TEST(FormulaSearch, Refusals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const masstools::AlphabetEntry carbon = formula_test::entry(6, 0, 0, 10);
    masstools::AlphabetEntry weightless = carbon;
    weightless.element.mass = 0.0;
    masstools::AlphabetEntry endless = carbon;
    endless.element.mass = inf;
    const struct {
        masstools::Alphabet alphabet;
        double lower, upper;
        FormulaSearchError error;
    } cases[] = {
        {{carbon}, nan, 12.0, FormulaSearchError::not_finite},
        {{carbon}, 0.0, inf, FormulaSearchError::not_finite},
        {{}, 0.0, 12.0, FormulaSearchError::empty_alphabet},
        {{formula_test::entry(6, 0, -1, 3)}, 0.0, 12.0, FormulaSearchError::range_out_of_bounds},
        {{formula_test::entry(6, 0, 0, masstools::MAX_ATOM_COUNT + 0)}, 0.0, 12.0, FormulaSearchError::none},
        {{formula_test::entry(6, 0, 4, 3)}, 0.0, 12.0, FormulaSearchError::reversed_range},
        {{weightless}, 0.0, 12.0, FormulaSearchError::bad_mass},
        {{endless}, 0.0, 12.0, FormulaSearchError::not_finite},
        {{carbon}, 13.0, 11.0, FormulaSearchError::none},
    };
    for (const auto& c : cases) {
        FormulaSearchRequest r;
        r.alphabet = c.alphabet;
        r.lower = c.lower;
        r.upper = c.upper;
        // With no rules and any RDB allowed, only the request checks under test can refuse or
        // filter.
        r.rules = RuleSet::none;
        r.rdb = RdbMode::any;
        Collect sink;
        const masstools::FormulaSearchResult result = masstools::find_formulas(r, sink);
        EXPECT_EQ(result.error, c.error);
        // A refused request, or one with a reversed window, must deliver no candidate and report
        // zero found.
        if (c.error != FormulaSearchError::none || c.lower > c.upper) {
            EXPECT_TRUE(sink.found.empty());
            EXPECT_EQ(result.found, 0u);
        }
    }
}

// Valence checks remove a large share of what the mass alone admits: a CHNOPS + Si search
// at 400 u, +-5 mmu, with the mass band's ranges.
TEST(FormulaSearch, SeniorRemovesALargeShare)
{
    const masstools::ElementListResult list = masstools::parse_element_list("C H N O P S Si");
    FormulaSearchRequest r;
    // The alphabet and its ranges come from the element list resolved for masses up to 400.005,
    // the window's upper bound.
    r.alphabet = masstools::resolve_element_list(list.elements, 400.005);
    r.lower = 399.995;
    r.upper = 400.005;
    r.rdb = RdbMode::any;
    // One counting sink serves all three searches; each figure is taken from the result each
    // search returns.
    masstools::CountingFormulaSink count;
    r.rules = RuleSet::none;
    const std::uint64_t all = masstools::find_formulas(r, count).found;
    r.rules = RuleSet::senior;
    const std::uint64_t senior = masstools::find_formulas(r, count).found;
    r.rules = RuleSet::golden;
    const std::uint64_t golden = masstools::find_formulas(r, count).found;
    std::printf("CHNOPS+Si at 400 u +-5 mmu: %llu by mass, %llu pass SENIOR, %llu the golden rules\n",
                static_cast<unsigned long long>(all), static_cast<unsigned long long>(senior),
                static_cast<unsigned long long>(golden));
    // SENIOR must reject more than half of what the mass alone admits, and the golden rules must
    // pass fewer still than SENIOR.
    EXPECT_LT(senior * 2, all);
    EXPECT_LT(golden, senior);
}

}  // namespace
