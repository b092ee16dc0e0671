// The ion run: every ion type of one m/z into one sink, against the searches run one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ion_test_support.h"
#include "masstools/ion_run.h"
#include "masstools/messages.h"

namespace {

using masstools::CandidateOrder;
using masstools::IonMatch;
using masstools::Tolerance;
using masstools::ToleranceUnit;

// Records every sink call. Tests can then compare what a run delivered and check that begin and
// end each came once, or never.
struct Recorder final : masstools::IonRunSink {
    void begin(double mz, const masstools::Alphabet& alphabet) override
    {
        begun.push_back(mz);
        searched = alphabet;
    }
    void candidate(const IonMatch& m) override { matches.push_back(m); }
    // A test sets wants to false to make a sink that only counts.
    bool wants_candidates() const override { return wants; }
    void end(const masstools::SearchSummary& s) override
    {
        summary = s;
        ++ended;
    }
    bool wants = true;
    std::vector<double> begun;
    masstools::Alphabet searched;
    std::vector<IonMatch> matches;
    masstools::SearchSummary summary;
    int ended = 0;
};

// Adds sulfur 0–2 and sodium 0–1 to the default ranges and takes the ion types from a list. A bad
// list is flagged but still returns settings.
masstools::IonRunSettings settings_of(const std::string& ions, Tolerance tolerance)
{
    masstools::IonRunSettings s;
    s.tolerance = tolerance;
    s.ranges[masstools::row_index(masstools::CompRow::S)] = {0, 2};
    s.ranges[masstools::row_index(masstools::CompRow::Na)] = {0, 1};
    const masstools::IonListResult list = masstools::parse_ion_list(ions);
    EXPECT_EQ(list.error.error, masstools::IonError::none) << ions;
    s.ions = list.ions;
    return s;
}

// In the search order the run is the ion searches one after the other, merged.
TEST(IonRun, SearchOrderIsTheSearchesInTurn)
{
    const struct {
        const char* ions;
        double mz;
        Tolerance tolerance;
    } cases[] = {
        {"[M+H]+", 181.0707, {5, ToleranceUnit::ppm}},
        {"[M+H]+,[M+Na]+,[2M+H]+", 203.0526, {3, ToleranceUnit::mmu}},
        {"[M-H]-,[M+Cl]-", 215.0328, {10, ToleranceUnit::ppm}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ions);
        const masstools::IonRunSettings s = settings_of(c.ions, c.tolerance);
        std::vector<IonMatch> expected;
        masstools::SearchSummary total;
        // A single-ion search with the same ranges is the reference for each ion type in turn.
        masstools::SearchRequest base;
        base.ranges = s.ranges;
        for (const masstools::IonType& ion : s.ions) {
            masstools::SearchSummary one;
            for (const IonMatch& m : ion_matches(base, ion, c.mz, c.tolerance, &one))
                expected.push_back(m);
            total.found += one.found;
            total.evaluated += one.evaluated;
        }
        Recorder r;
        const masstools::IonRunResult result = masstools::run_ion_search(s, c.mz, r);
        EXPECT_FALSE(result.error.refused());
        ASSERT_EQ(r.matches.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(r.matches[i].counts, expected[i].counts);
            EXPECT_EQ(r.matches[i].ion->name, expected[i].ion->name);
            EXPECT_EQ(r.matches[i].mz, expected[i].mz);
            // Unscored candidates carry a score of −1.
            EXPECT_EQ(r.matches[i].score, -1.0);
        }
        EXPECT_EQ(r.summary.found, total.found);
        EXPECT_EQ(r.summary.evaluated, total.evaluated);
        // begin must be called once, with the measured m/z, and end once, whatever the number of
        // ion types.
        EXPECT_EQ(r.begun, std::vector<double>{c.mz});
        EXPECT_EQ(r.ended, 1);
        // Guards against a vacuous pass.
        EXPECT_GT(total.found, 0u);
    }
}

// The run's own elements in place of the rows: the searches' alphabet.
masstools::IonRunSettings with_elements(masstools::IonRunSettings s)
{
    // Replaces the rows with the run's own element list, including a 13C label.
    s.elements = masstools::parse_element_list("C0-14 H0-30 N0-4 O0-6 S0-2 Na0-1 [13C]0-1").elements;
    return s;
}

// Scored and ordered: the same candidates, each with its pattern score, in order; on the
// rows and on the run's own elements, whose held candidates keep every field.
TEST(IonRun, ScoresAndOrders)
{
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own elements" : "rows");
        masstools::IonRunSettings s = settings_of("[M+H]+,[M+Na]+", {20, ToleranceUnit::ppm});
        if (own)
            s = with_elements(s);
        s.scored = true;
        s.pattern = masstools::parse_pattern_list("M+1:7.1,M+2:1.3").peaks;
        Recorder plain;
        // The unscored run in search order supplies the reference candidates. They are then scored
        // and ordered here.
        masstools::IonRunSettings unscored = s;
        unscored.scored = false;
        masstools::run_ion_search(unscored, 181.0707, plain);
        EXPECT_GT(plain.matches.size(), 3u);
        for (const CandidateOrder order : {CandidateOrder::search, CandidateOrder::score, CandidateOrder::error,
                                           CandidateOrder::mass}) {
            s.order = order;
            Recorder r;
            masstools::run_ion_search(s, 181.0707, r);
            ASSERT_EQ(r.matches.size(), plain.matches.size());
            std::vector<IonMatch> expected = plain.matches;
            for (IonMatch& m : expected)
                m.score = masstools::pattern_score(plain.searched, m.counts, *m.ion, s.pattern).score;
            masstools::order_matches(expected, order);
            for (std::size_t i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE(::testing::Message() << static_cast<int>(order) << " at " << i);
                const IonMatch &got = r.matches[i], &want = expected[i];
                EXPECT_EQ(got.counts, want.counts);
                EXPECT_EQ(got.ion->name, want.ion->name);
                EXPECT_EQ(got.measured_mz, want.measured_mz);
                EXPECT_EQ(got.neutral_mass, want.neutral_mass);
                EXPECT_EQ(got.rdb, want.rdb);
                EXPECT_EQ(got.mz, want.mz);
                EXPECT_EQ(got.error_mmu, want.error_mmu);
                EXPECT_EQ(got.error_ppm, want.error_ppm);
                EXPECT_EQ(got.score, want.score);
            }
        }
    }
}

// A sink that only counts gets the counts and no candidate, on the rows and on the run's
// own elements.
TEST(IonRun, CountingSinkGetsCountsOnly)
{
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "own elements" : "rows");
        masstools::IonRunSettings s = settings_of("[M+H]+,[M+Na]+", {20, ToleranceUnit::ppm});
        if (own)
            s = with_elements(s);
        // Even with a non-search order set, a counting sink must get no candidates.
        s.order = CandidateOrder::mass;
        Recorder listing, counting;
        counting.wants = false;
        masstools::run_ion_search(s, 181.0707, listing);
        masstools::run_ion_search(s, 181.0707, counting);
        EXPECT_TRUE(counting.matches.empty());
        EXPECT_GT(listing.matches.size(), 3u);
        // The summary count must equal the number of candidates a listing sink receives.
        EXPECT_EQ(counting.summary.found, listing.matches.size());
        EXPECT_EQ(counting.summary.found, listing.summary.found);
        EXPECT_EQ(counting.summary.evaluated, listing.summary.evaluated);
    }
}

// A refused m/z reaches the sink not at all, and says why.
TEST(IonRun, RefusalsReachNoSink)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* ions;
        double mz;
        Tolerance tolerance;
        const char* message;
    } cases[] = {
        {"[M+H]+", 30, {1e307, ToleranceUnit::ppm}, "mass or tolerance is not a finite number"},
        {"[M+H]+", 1e308, {5, ToleranceUnit::mmu}, "mass or tolerance is not a finite number"},
        {"[M+H]+", inf, {5, ToleranceUnit::mmu}, "mass or tolerance is not a finite number"},
        {"[M+H]+", 300, {-1, ToleranceUnit::ppm}, "a ppm tolerance below 0"},
        // The second ion type is refused: the first must not have been listed either.
        {"[M+H]+,[2M+H]+", 1e308, {5, ToleranceUnit::mmu}, "mass or tolerance is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ions);
        const masstools::IonRunSettings s = settings_of(c.ions, c.tolerance);
        Recorder r;
        const masstools::IonRunResult result = masstools::run_ion_search(s, c.mz, r);
        EXPECT_TRUE(result.error.refused());
        EXPECT_EQ(masstools::error_text(result.error), c.message);
        // A refusal happens before begin, so the sink sees no call at all, not even for ion types
        // that would be valid.
        EXPECT_TRUE(r.begun.empty());
        EXPECT_TRUE(r.matches.empty());
        EXPECT_EQ(r.ended, 0);

        // explain_formula may or may not refuse the same input. Only when it refuses must it
        // return no parts.
        const masstools::ExplainRunResult e = masstools::explain_formula(row_counts(counts_of("C6H12O6")), s, c.mz);
        if (e.error.refused()) {
            EXPECT_TRUE(e.parts.empty());
        }
    }
}

// An explanation per ion type, in the settings' order, with its score.
TEST(IonRun, ExplainsEachIonType)
{
    masstools::IonRunSettings s = settings_of("[M+H]+,[M+Na]+,[M-H2O+H]+", {5, ToleranceUnit::ppm});
    s.scored = true;
    s.pattern = masstools::parse_pattern_list("M+1:6.9,M+2:1.2").peaks;
    const masstools::Composition glucose = counts_of("C6H12O6");
    const masstools::ExplainRunResult e = masstools::explain_formula(row_counts(glucose), s, 181.0707);
    ASSERT_FALSE(e.error.refused());
    ASSERT_EQ(e.parts.size(), 3u);
    masstools::SearchRequest base;
    base.ranges = s.ranges;
    for (std::size_t i = 0; i < 3; ++i) {
        // Each part points at the settings' own IonType, not at a copy, so the result refers into
        // s.ions.
        EXPECT_EQ(e.parts[i].ion, &s.ions[i]);
        const masstools::ExplainResult one = masstools::explain(glucose, base, s.ions[i], 181.0707, s.tolerance);
        EXPECT_EQ(e.parts[i].explanation.exclusion, one.explanation.exclusion);
        EXPECT_EQ(e.parts[i].explanation.mz, one.explanation.mz);
        EXPECT_EQ(e.parts[i].score, masstools::pattern_score(rows(), glucose, s.ions[i], s.pattern).score);
    }
    // Glucose [M+H]+ is about 181.070664, 0.2 ppm from 181.0707, so it is listed. Its [M+Na]+ near
    // 203.05 is far outside the window.
    EXPECT_EQ(e.parts[0].explanation.exclusion, masstools::Exclusion::listed);
    EXPECT_EQ(e.parts[1].explanation.exclusion, masstools::Exclusion::outside_window);
}

}  // namespace
