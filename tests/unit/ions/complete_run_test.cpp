// The ion run lists every composition of its ranges that passes its rules, whatever the
// ranges: checked against a plain enumeration of every composition, in the classic walk's
// order, for random ranges with wide label and Na ranges where the walk alone misses some.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ion_test_support.h"
#include "masstools/formula_rules.h"
#include "masstools/ion_run.h"

namespace {

using masstools::COMP_ELEMENT_COUNT;
using masstools::Composition;
using masstools::CompRow;
using masstools::ElementRanges;
using masstools::IonMatch;
using masstools::row_index;

// Keeps every match in the order the run hands them over, and the summary from end.
struct Recorder final : masstools::IonRunSink {
    void candidate(const IonMatch& m) override { matches.push_back(m); }
    void end(const masstools::SearchSummary& s) override { summary = s; }
    std::vector<IonMatch> matches;
    masstools::SearchSummary summary;
};

// Every composition of the ranges, each row ascending and the outermost row of the walk
// most significant, whose ion lies in the window and that passes the check.
std::vector<Composition> enumerate(const ElementRanges& ranges, const masstools::IonType& ion, double mz,
                                   masstools::Tolerance tolerance, const std::function<bool(const Composition&)>& passes)
{
    // The window comes from the m/z and the tolerance, as the run would build it.
    const masstools::MassWindow window = masstools::mass_window(mz, tolerance).window;
    std::vector<Composition> found;
    Composition counts{};
    // Recursion over the rows in SEARCH_NESTING order: level 0 is the outermost loop, so it
    // changes slowest, and the output order is the one the run must reproduce.
    std::function<void(int)> walk = [&](int level) {
        if (level == COMP_ELEMENT_COUNT) {
            // At a leaf, a composition whose atoms cannot form the ion, or that fails the rules,
            // is dropped before its mass is computed.
            if (!masstools::ion_atoms(rows(), counts, ion) || !passes(counts))
                return;
            // The neutral mass (charge 0) is turned into the ion's m/z and kept only if it lies in
            // the window.
            if (window.contains(masstools::ion_mz(ion, masstools::formula_mass(counts, 0.0))))
                found.push_back(counts);
            return;
        }
        const std::size_t row = row_index(masstools::SEARCH_NESTING[level]);
        for (int n = ranges[row].min; n <= ranges[row].max; ++n) {
            counts[row] = n;
            walk(level + 1);
        }
        counts[row] = ranges[row].min;
    };
    walk(0);
    return found;
}

// The classic acceptance: a plausible composition whose RDB is acceptable.
bool classic_rules(const Composition& c)
{
    return masstools::plausible(c) && masstools::acceptable_rdb(masstools::formula_rdb(c));
}

// Ranges of at most about 200 000 compositions, the labels and Na often wide.
ElementRanges random_ranges(std::mt19937& random)
{
    // Each row starts at 0 or 1 and has a random width of up to widest[row]. The width shrinks
    // until the running product of row sizes is at most 200000 divided by the rows left. For the
    // first of 14 rows that limit is about 14286, and for the last it is 200000.
    ElementRanges ranges{};
    const int widest[COMP_ELEMENT_COUNT] = {14, 4, 24, 4, 4, 3, 6, 1, 3, 1, 1, 2, 1, 1};
    double product = 1.0;
    for (int row = 0; row < COMP_ELEMENT_COUNT; ++row) {
        const int low = std::uniform_int_distribution<int>(0, 1)(random);
        int width = std::uniform_int_distribution<int>(0, widest[row])(random);
        while (width > 0 && product * (width + 1) > 200000.0 / (COMP_ELEMENT_COUNT - row))
            --width;
        product *= width + 1;
        ranges[static_cast<std::size_t>(row)] = {low, low + width};
    }
    return ranges;
}

TEST(CompleteRun, RandomRangesListWhatThePlainEnumerationFinds)
{
    // The seed is fixed, so the SCOPED_TRACE trial number identifies a reproducible case.
    std::mt19937 random(20261212);
    const char* ions[] = {"[M+H]+", "[M+Na]+", "[M-H]-", "[M]+"};
    int incomplete_walks = 0, walk_misses = 0, matches = 0;
    for (int trial = 0; trial < 60; ++trial) {
        masstools::IonRunSettings s;
        s.ranges = random_ranges(random);
        // Every third trial fixes the labels and Na at their minimum, which produces ranges where
        // the classic walk may be taken.
        if (trial % 3 == 0)
            for (const CompRow label : {CompRow::C13, CompRow::D, CompRow::N15, CompRow::Na})
                s.ranges[row_index(label)].max = s.ranges[row_index(label)].min;
        s.ions = {ion_of(ions[trial % 4])};
        // The tolerance alternates between 20 and 40 mmu.
        s.tolerance = {trial % 2 == 0 ? 20.0 : 40.0, masstools::ToleranceUnit::mmu};
        // The m/z of a composition drawn from the ranges, so that the window holds some.
        Composition target{};
        for (std::size_t row = 0; row < target.size(); ++row)
            target[row] = std::uniform_int_distribution<int>(s.ranges[row].min, s.ranges[row].max)(random);
        // The target's m/z is offset by 3 mmu, so the window is not centred exactly on a
        // composition.
        const double mz = masstools::ion_mz(s.ions[0], masstools::formula_mass(target, 0.0)) + 0.003;
        SCOPED_TRACE("trial " + std::to_string(trial) + " m/z " + std::to_string(mz));

        const std::vector<Composition> expected = enumerate(s.ranges, s.ions[0], mz, s.tolerance, classic_rules);
        Recorder r;
        // The run must not refuse the settings, and its matches must equal the plain enumeration
        // in count and order.
        ASSERT_FALSE(masstools::run_ion_search(s, mz, r).error.refused());
        ASSERT_EQ(r.matches.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(r.matches[i].counts, row_counts(expected[i])) << i;
        EXPECT_EQ(r.summary.found, expected.size());
        matches += static_cast<int>(expected.size());

        // When the classic walk is not taken, the classic ion_matches over the same ranges is
        // counted. A trial where it finds fewer than the enumeration adds 1 to walk_misses.
        if (!masstools::takes_classic_walk(s)) {
            ++incomplete_walks;
            masstools::SearchRequest base;
            base.ranges = s.ranges;
            walk_misses += ion_matches(base, s.ions[0], mz, s.tolerance).size() < expected.size();
        }
    }
    // The trials reach both paths, and the walk alone does miss compositions.
    EXPECT_GT(matches, 100);
    // Of the 60 trials, more than 10 and fewer than 60 must avoid the classic walk, so both paths
    // are exercised.
    EXPECT_GT(incomplete_walks, 10);
    EXPECT_LT(incomplete_walks, 60);
    EXPECT_GT(walk_misses, 0);
}

TEST(CompleteRun, ClassicWalkOnlyWhereItIsComplete)
{
    // Each case changes one row from the default settings and states whether the classic walk is
    // expected.
    const struct Case {
        const char* name;
        CompRow row;
        masstools::ElementRange range;
        bool walk;
    } cases[] = {
        {"default ranges", CompRow::C, {0, 41}, true},
        {"13C wide", CompRow::C13, {0, 6}, false},
        {"13C fixed at 2", CompRow::C13, {2, 2}, true},
        {"Na wide, Si fixed: no loop reads past Na", CompRow::Na, {0, 5}, true},
        {"D wide", CompRow::D, {0, 1}, false},
        {"15N wide", CompRow::N15, {0, 2}, false},
        {"Br wide (outermost, watched by none)", CompRow::Br, {0, 3}, true},
    };
    for (const Case& c : cases) {
        masstools::IonRunSettings s;
        s.ranges[row_index(c.row)] = c.range;
        EXPECT_EQ(masstools::takes_classic_walk(s), c.walk) << c.name;
    }
    // Na open together with Si open rules out the classic walk, unlike the Na-only case above with
    // Si fixed.
    masstools::IonRunSettings na_si;
    na_si.ranges[row_index(CompRow::Na)] = {0, 2};
    na_si.ranges[row_index(CompRow::Si)] = {0, 1};
    EXPECT_FALSE(masstools::takes_classic_walk(na_si));
    // A golden rule set, or half-integer RDB, also leads away from the classic walk even with
    // default ranges.
    masstools::IonRunSettings golden;
    golden.rules = masstools::RuleSet::golden;
    EXPECT_FALSE(masstools::takes_classic_walk(golden));
    masstools::IonRunSettings half;
    half.rdb = masstools::RdbMode::half;
    EXPECT_FALSE(masstools::takes_classic_walk(half));
}

// Another rule set over the rows: the run lists what passes that set and RDB test.
TEST(CompleteRun, RuleSetsAndRdbModesOverTheRows)
{
    // An alphabet of the rows, used by the reference check so that passes_rules and twice_rdb see
    // the same rows as the run.
    const masstools::Alphabet rows = masstools::rows_alphabet(masstools::default_ranges());
    const struct Case {
        masstools::RuleSet rules;
        masstools::RdbMode rdb;
    } cases[] = {
        {masstools::RuleSet::golden, masstools::RdbMode::integer},
        {masstools::RuleSet::none, masstools::RdbMode::half},
        {masstools::RuleSet::senior, masstools::RdbMode::any},
    };
    for (const Case& c : cases) {
        masstools::IonRunSettings s;
        s.ranges[row_index(CompRow::C)] = {0, 14};
        s.ranges[row_index(CompRow::H)] = {0, 24};
        s.ranges[row_index(CompRow::N)] = {0, 4};
        s.ranges[row_index(CompRow::O)] = {0, 6};
        s.ranges[row_index(CompRow::S)] = {0, 1};
        s.rules = c.rules;
        s.rdb = c.rdb;
        s.ions = {ion_of("[M+H]+")};
        // A ppm tolerance, where the other tests use mmu.
        s.tolerance = {20.0, masstools::ToleranceUnit::ppm};
        const double mz = 195.0877;  // caffeine [M+H]+
        // The row-alphabet functions take a vector of counts, so the composition is copied into
        // one.
        auto passes = [&](const Composition& counts) {
            const std::vector<int> v(counts.begin(), counts.end());
            return masstools::passes_rules(c.rules, rows, v) &&
                   masstools::rdb_passes(masstools::twice_rdb(rows, v), c.rdb);
        };
        const std::vector<Composition> expected = enumerate(s.ranges, s.ions[0], mz, s.tolerance, passes);
        Recorder r;
        ASSERT_FALSE(masstools::run_ion_search(s, mz, r).error.refused());
        ASSERT_EQ(r.matches.size(), expected.size()) << masstools::rule_set_name(c.rules);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(r.matches[i].counts, row_counts(expected[i]));
        // An empty expectation would let the comparison pass vacuously.
        EXPECT_FALSE(expected.empty());
    }
}

}  // namespace

namespace {

// A run of its own elements: every composition of the alphabet that passes the rules and
// whose ion can be formed and lies in the window, for ion types that add and remove atoms.
TEST(CompleteRun, OwnElementsListWhatThePlainEnumerationFinds)
{
    masstools::IonRunSettings s;
    // An element list of its own, including a bracketed isotope label, D and Se.
    const masstools::ElementListResult list =
        masstools::parse_element_list("C0-16 H0-24 N0-3 O0-4 Se0-1 [13C]0-2 D0-2 Cl0-1");
    ASSERT_EQ(list.error, masstools::ElementListError::none);
    s.elements = list.elements;
    s.rules = masstools::RuleSet::golden;
    s.rdb = masstools::RdbMode::half;
    s.valences = {{34, 2}};
    // One ion adds H, one also loses H2O, and one adds Cl, so ion_atoms must reject compositions
    // lacking the atoms an ion takes away.
    s.ions = {ion_of("[M+H]+"), ion_of("[M+H-H2O]+"), ion_of("[M+Cl]-")};
    s.tolerance = {30.0, masstools::ToleranceUnit::ppm};
    const double mz = 275.9922;  // ebselen [M+H]+

    Recorder r;
    ASSERT_FALSE(masstools::run_ion_search(s, mz, r).error.refused());
    std::vector<std::pair<std::string, std::vector<int>>> listed;
    for (const IonMatch& m : r.matches)
        listed.emplace_back(m.ion->name, m.counts);

    // The same valences are applied here, so the reference rules see the same alphabet that the
    // run searches.
    masstools::Alphabet alphabet = masstools::resolve_element_list(s.elements, 0.0);
    masstools::apply_valences(alphabet, s.valences);
    const masstools::MassWindow window = masstools::mass_window(mz, s.tolerance).window;
    std::vector<std::pair<std::string, std::vector<int>>> expected;
    std::vector<int> counts(alphabet.size(), 0);
    std::function<void(std::size_t)> walk = [&](std::size_t k) {
        if (k == alphabet.size()) {
            if (!masstools::passes_rules(s.rules, alphabet, counts) ||
                !masstools::rdb_passes(masstools::twice_rdb(alphabet, counts), s.rdb))
                return;
            // A neutral mass summed from the counts. ion_mz then turns it into each ion's m/z.
            double mass = 0.0;
            for (std::size_t i = 0; i < alphabet.size(); ++i)
                mass += counts[i] * alphabet[i].element.mass;
            // A composition yields one pair for each ion type it fits, so the same counts can
            // appear under several ion names.
            for (const masstools::IonType& ion : s.ions)
                if (masstools::ion_atoms(alphabet, counts, ion) && window.contains(masstools::ion_mz(ion, mass)))
                    expected.emplace_back(ion.name, counts);
            return;
        }
        for (int n = alphabet[k].range.min; n <= alphabet[k].range.max; ++n) {
            counts[k] = n;
            walk(k + 1);
        }
    };
    walk(0);
    // Both lists are sorted before comparing, because the order of the run over its own elements
    // is not checked here.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    // More than three expected matches keeps the test from passing on near-empty lists. found must
    // count every listed match.
    EXPECT_GT(expected.size(), 3u);
    EXPECT_EQ(r.summary.found, expected.size());
}

}  // namespace
