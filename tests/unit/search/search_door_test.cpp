// The search door: which engine a request takes, that over the rows both engines hand the
// same candidates in the walk's order with the walk's mass and RDB, that the walk searches
// the window it is given, and what the door refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "masstools/search_door.h"

namespace {

using masstools::CompositionRequest;
using masstools::CompRow;
using masstools::RdbMode;
using masstools::RuleSet;
using masstools::SearchEngine;
using masstools::row_index;

// One candidate as the sink heard it, copied out of the call into owned values so that two
// searches' lists can be compared entry by entry after both have returned.
struct Listed {
    std::vector<int> counts;
    double mass;
    double rdb;
};

// Keeps every candidate in the order the sink hears it. Order matters because the two engines'
// lists are compared index by index, so a reordering counts as a difference.
struct Recorder final : masstools::FormulaSink {
    void candidate(const masstools::FormulaSearchRequest&, const masstools::Candidate& c) override
    {
        listed.push_back(Listed{{c.counts.begin(), c.counts.end()}, c.mass, c.rdb});
    }
    std::vector<Listed> listed;
};

// Builds a request over the default rows and the given window, with rules, RDB mode and valences
// left at their defaults. The first EngineChoice case shows that these defaults take the classic
// walk.
CompositionRequest rows_request(double lower, double upper)
{
    CompositionRequest r;
    r.rows = masstools::default_ranges();
    r.window = {lower, upper};
    return r;
}

TEST(SearchDoor, EngineChoice)
{
    // Each case makes one change to a fresh rows request and names the engine it must take.
    // Classic rules, integer RDB, no valences of their own and a fixed 13C row keep the walk. Each
    // other change here sends the request to the complete search.
    const struct Case {
        const char* name;
        void (*change)(CompositionRequest&);
        SearchEngine engine;
    } cases[] = {
        {"rows, classic rules, integer RDB", [](CompositionRequest&) {}, SearchEngine::classic_walk},
        {"rows, golden rules", [](CompositionRequest& r) { r.rules = RuleSet::golden; }, SearchEngine::complete},
        {"rows, half RDB", [](CompositionRequest& r) { r.rdb = RdbMode::half; }, SearchEngine::complete},
        {"rows, a valence of their own", [](CompositionRequest& r) { r.valences = {{16, 6}}; },
         SearchEngine::complete},
        {"rows, 13C wide: the walk would miss some",
         [](CompositionRequest& r) { (*r.rows)[row_index(CompRow::C13)] = {0, 4}; }, SearchEngine::complete},
        {"rows, 13C fixed", [](CompositionRequest& r) { (*r.rows)[row_index(CompRow::C13)] = {2, 2}; },
         SearchEngine::classic_walk},
        {"an alphabet",
         [](CompositionRequest& r) {
             // The rows are turned into an alphabet and then dropped, so the request holds an
             // alphabet only. Such a request takes the complete search.
             r.alphabet = masstools::rows_alphabet(*r.rows);
             r.rows.reset();
         },
         SearchEngine::complete},
    };
    for (const Case& c : cases) {
        // A fresh request each time, so that one case's change never carries into the next.
        CompositionRequest r = rows_request(180.0, 180.1);
        c.change(r);
        EXPECT_EQ(masstools::search_engine(r), c.engine) << c.name;
    }
}

// A valence override equal to the row's own changes nothing but the engine, so the
// complete search must hand over exactly what the walk does, bit for bit.
TEST(SearchDoor, BothEnginesListTheRowsAlike)
{
    const struct Case {
        double lower, upper;
    } cases[] = {{194.07, 194.09}, {301.13, 301.15}, {455.28, 455.30}, {0.0, 30.0}};
    for (const Case& c : cases) {
        CompositionRequest walk = rows_request(c.lower, c.upper);
        CompositionRequest complete = walk;
        complete.valences = {{7, masstools::COMP_ELEMENTS[row_index(CompRow::N)].valence}};
        // These checks guard the comparison itself: if either request took the other engine, the
        // test would compare one engine with itself.
        ASSERT_EQ(masstools::search_engine(walk), SearchEngine::classic_walk);
        ASSERT_EQ(masstools::search_engine(complete), SearchEngine::complete);
        Recorder a, b;
        const masstools::CompositionSearchResult ra = masstools::search_compositions(walk, a);
        const masstools::CompositionSearchResult rb = masstools::search_compositions(complete, b);
        // Each engine reports through its own error field: the walk through search, the complete
        // search through formula.
        ASSERT_EQ(ra.search, masstools::SearchError::none);
        ASSERT_EQ(rb.formula, masstools::FormulaSearchError::none);
        EXPECT_EQ(ra.summary.found, a.listed.size());
        EXPECT_EQ(rb.summary.found, b.listed.size());
        ASSERT_EQ(a.listed.size(), b.listed.size()) << c.lower;
        // An empty list on both sides would pass the comparison below, so each window must list
        // something.
        EXPECT_FALSE(a.listed.empty()) << c.lower;
        for (std::size_t i = 0; i < a.listed.size(); ++i) {
            EXPECT_EQ(a.listed[i].counts, b.listed[i].counts) << c.lower << " #" << i;
            // Exact equality of doubles: the complete search must compute mass and RDB in the same
            // way as the walk, not merely to a tolerance.
            EXPECT_EQ(a.listed[i].mass, b.listed[i].mass) << c.lower << " #" << i;
            EXPECT_EQ(a.listed[i].rdb, b.listed[i].rdb) << c.lower << " #" << i;
        }
    }
}

// The walk searches the window as given: the same as a classic request whose measured
// mass and tolerance make that window, and its estimate too.
TEST(SearchDoor, TheWalkSearchesTheWindowGiven)
{
    const struct Case {
        double measured, tolerance_mmu;
    } cases[] = {{194.0804, 5.0}, {500.2, 50.0}, {1200.5, 3.0}, {300.0, -2.0}};
    for (const Case& c : cases) {
        masstools::SearchRequest classic;
        classic.measured = c.measured;
        classic.tolerance_mmu = c.tolerance_mmu;
        masstools::CountingSink counting;
        const masstools::SearchResult expected = masstools::find_compositions(classic, counting);
        // The window a classic request would search is derived from its measured mass and
        // tolerance, then handed to the door as given.
        const masstools::MassWindow w = masstools::mmu_window(c.measured, c.tolerance_mmu);
        Recorder r;
        const masstools::CompositionSearchResult door = masstools::search_compositions(rows_request(w.lower, w.upper), r);
        EXPECT_EQ(door.summary.found, expected.summary.found) << c.measured;
        // Equal evaluated counts show that the door did the same work as the classic search, not
        // just found the same candidates.
        EXPECT_EQ(door.summary.evaluated, expected.summary.evaluated) << c.measured;
        const masstools::CompositionEstimate e = masstools::estimate_compositions(rows_request(w.lower, w.upper));
        const masstools::SearchEstimate classic_estimate = masstools::estimate_search(classic);
        EXPECT_EQ(e.size.steps, classic_estimate.steps) << c.measured;
        EXPECT_EQ(e.size.candidates, classic_estimate.candidates) << c.measured;
        // The walk holds nothing per candidate, so its estimate counts no memory for them.
        EXPECT_EQ(e.held_per_candidate, 0.0);
    }
}

TEST(SearchDoor, Refusals)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A request with a window but neither rows nor an alphabet has nothing to build formulas from.
    CompositionRequest empty;
    empty.window = {100.0, 100.1};
    EXPECT_EQ(masstools::check_composition_request(empty), masstools::FormulaSearchError::empty_alphabet);

    CompositionRequest reversed = rows_request(100.0, 100.1);
    // Golden rules send the request to the complete search, so the reversed C range, minimum 5
    // above maximum 2, is refused by the complete search's own check.
    reversed.rules = RuleSet::golden;
    (*reversed.rows)[row_index(CompRow::C)] = {5, 2};
    EXPECT_EQ(masstools::check_composition_request(reversed), masstools::FormulaSearchError::reversed_range);

    Recorder r;
    // A NaN bound on a plain rows request goes through the walk, which refuses it through its
    // SearchError field.
    const masstools::CompositionSearchResult walk = masstools::search_compositions(rows_request(nan, 100.0), r);
    EXPECT_EQ(walk.search, masstools::SearchError::not_finite);
    CompositionRequest complete = rows_request(nan, 100.0);
    // With no rules, the same NaN window goes to the complete search, which reports it through
    // FormulaSearchError instead.
    complete.rules = RuleSet::none;
    EXPECT_EQ(masstools::check_composition_request(complete), masstools::FormulaSearchError::not_finite);
    EXPECT_TRUE(r.listed.empty());
}

}  // namespace
