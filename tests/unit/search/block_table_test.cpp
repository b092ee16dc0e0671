// The search with the block table and on several threads against the plain walk: every
// candidate to the last bit, in the same order, and the same counts. Each way the table
// steps aside (a named fallback) is reached on purpose.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "masstools/composition_search.h"
#include "masstools/formula_rules.h"
#include "reference_search.h"

namespace {

using namespace masstools;

class Record final : public SearchSink {
public:
    void candidate(const SearchRequest&, const Candidate& c) override
    {
        for (int count : c.counts)
            text += std::to_string(count) + ".";
        char line[64];
        std::snprintf(line, sizeof line, " %a %a\n", c.mass, static_cast<double>(c.rdb));
        text += line;
    }
    std::string text;
};

struct Outcome {
    SearchResult result;
    std::string candidates;
};

Outcome run(const SearchRequest& request, BlockTable table, int threads)
{
    Record record;
    SearchOptions options;
    options.table = table;
    options.threads = threads;
    Outcome r{find_compositions(request, record, options), {}};
    r.candidates = std::move(record.text);
    return r;
}

// A sink that wants no candidates: the search only counts them.
SearchSummary count_only(const SearchRequest& request, BlockTable table, int threads)
{
    CountingSink counting;
    SearchOptions options;
    options.table = table;
    options.threads = threads;
    return find_compositions(request, counting, options).summary;
}

void expect_same(const Outcome& a, const Outcome& b)
{
    EXPECT_EQ(a.result.summary.found, b.result.summary.found);
    EXPECT_EQ(a.result.summary.evaluated, b.result.summary.evaluated);
    EXPECT_EQ(a.candidates, b.candidates);
}

// The search with the table on one thread, checked against the literal walk.
Outcome table_against_walk(const SearchRequest& r)
{
    Record walk;
    const SearchResult reference = find_compositions_reference(r, walk);
    Outcome table = run(r, BlockTable::always, 1);
    expect_same(table, Outcome{reference, walk.text});
    return table;
}

SearchRequest request_of(double measured, double tolerance, double charge, const char* ranges)
{
    SearchRequest r;
    r.measured = measured;
    r.tolerance_mmu = tolerance;
    r.charge = charge;
    EXPECT_TRUE(set_ranges_from_text(ranges, r)) << ranges;
    return r;
}

// Random small searches, half of them with the measured mass exactly one tolerance away
// from a composition's mass, so that bounds fall on table values and blocks go back to
// the exact walk.
TEST(BlockTable, RandomSearchesMatchTheWalk)
{
    std::mt19937 random(20261212);
    std::uint64_t exact_blocks = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SearchRequest r;
        for (ElementRange& range : r.ranges) {
            int a = static_cast<int>(random() % 3), b = static_cast<int>(random() % 4);
            if (a > b)
                std::swap(a, b);
            range = ElementRange{a, b};
        }
        r.ranges[row_index(CompRow::C)] = ElementRange{static_cast<int>(random() % 3), 3 + static_cast<int>(random() % 15)};
        r.ranges[row_index(CompRow::H)] = ElementRange{static_cast<int>(random() % 3), 3 + static_cast<int>(random() % 30)};
        r.charge = static_cast<int>(random() % 3) - 1;
        if (random() % 2 != 0) {
            Composition c{};
            for (std::size_t i = 0; i < c.size(); ++i)
                c[i] = r.ranges[i].min + static_cast<int>(random() % static_cast<unsigned>(r.ranges[i].max - r.ranges[i].min + 1));
            r.tolerance_mmu = static_cast<double>(random() % 50) / 10.0;
            const double mass = formula_mass(c, r.charge);
            r.measured = random() % 2 != 0 ? mass + r.tolerance_mmu * 0.001 : mass - r.tolerance_mmu * 0.001;
        } else {
            r.measured = 20.0 + static_cast<double>(random() % 30000) / 100.0;
            r.tolerance_mmu = static_cast<double>(static_cast<int>(random() % 2000) - 100) / 10.0;
        }
        SCOPED_TRACE("trial " + std::to_string(trial));
        const Outcome table = table_against_walk(r);
        expect_same(run(r, BlockTable::always, 1 + trial % 4), table);
        expect_same(run(r, BlockTable::never, 2), table);
        exact_blocks += table.result.exact_blocks;
    }
    EXPECT_GT(exact_blocks, 0u) << "no block was sent back to the exact walk";
}

// Random searches with wide N, O, P and S rows, where the table settles whole N loops: the
// N loop ends early at every place the window allows, and the element count rules, which
// allow N only up to a limit set by O, P and S, fire.
TEST(BlockTable, RandomFoldedNLoopsMatchTheWalk)
{
    std::mt19937 random(20261213);
    auto upto = [&](int lo, int hi) { return lo + static_cast<int>(random() % static_cast<unsigned>(hi - lo + 1)); };
    bool folded = false;
    for (int trial = 0; trial < 150; ++trial) {
        SearchRequest r;
        for (ElementRange& range : r.ranges)
            range = ElementRange{0, 0};
        r.ranges[row_index(CompRow::C)] = ElementRange{upto(0, 2), upto(4, 25)};
        r.ranges[row_index(CompRow::H)] = ElementRange{upto(0, 2), upto(5, 40)};
        r.ranges[row_index(CompRow::N)] = ElementRange{upto(0, 3), upto(5, 22)};
        r.ranges[row_index(CompRow::O)] = ElementRange{upto(0, 2), upto(4, 24)};
        r.ranges[row_index(CompRow::P)] = ElementRange{upto(0, 4), upto(4, 8)};
        r.ranges[row_index(CompRow::S)] = ElementRange{upto(0, 4), upto(4, 10)};
        r.ranges[row_index(CompRow::C13)] = ElementRange{0, upto(0, 1)};
        r.ranges[row_index(CompRow::D)] = ElementRange{0, upto(0, 1)};
        r.charge = upto(-1, 1);
        r.tolerance_mmu = upto(0, 400) / 10.0;
        r.measured = upto(100, 900) + upto(0, 999) / 1000.0;
        SCOPED_TRACE("trial " + std::to_string(trial));
        const Outcome table = table_against_walk(r);
        expect_same(run(r, BlockTable::always, 2 + trial % 3), table);
        const SearchSummary counted = count_only(r, BlockTable::always, 1 + trial % 2);
        EXPECT_EQ(counted.found, table.result.summary.found);
        EXPECT_EQ(counted.evaluated, table.result.summary.evaluated);
        folded = folded || table.result.table_folds_n;
    }
    EXPECT_TRUE(folded) << "no search folded the N loop in";
}

// Each case names the reason the table is or is not used, and the results must not care.
TEST(BlockTable, FallbacksGiveTheSameResults)
{
    struct Case {
        const char* name;
        SearchRequest request;
        BlockTable policy;
        bool used;
        bool folds_n;
    } const cases[] = {
        {"default ranges are too small to pay for a table", request_of(180.0634, 5.0, 0.0, ""), BlockTable::automatic,
         false, false},
        {"a middle-sized search: its walk costs less than building either table",
         request_of(300.0, 5.0, 0.0, "C:0-60 H:0-100 N:0-10 O:0-15 S:0-3 P:0-2 F:0-5 L:0-3"), BlockTable::automatic,
         false, false},
        {"the folded table would cost more to build than it saves: the block's table alone",
         request_of(900.0, 5.0, 0.0, "C:0-80 H:0-150 N:0-15 O:0-25 S:0-4 P:0-4 F:0-5"), BlockTable::automatic, true,
         false},
        {"a walk long enough to pay for the folded table",
         request_of(600.0, 5.0, 0.0, "C:0-50 H:0-100 N:0-20 O:0-25 S:0-5 P:0-5 F:0-10 L:0-5"), BlockTable::automatic,
         true, true},
        {"a negative tolerance: the early exits need the lower bound", request_of(180.0634, -2.0, 0.0, ""),
         BlockTable::always, false, false},
        {"a table past its size limit", request_of(300.0, 5.0, 0.0, "C:0-100 H:0-50000 1:0-2 D:0-2"),
         BlockTable::always, false, false},
        {"N loops too long to fold in: the block alone, one N count at a time",
         request_of(2000.0, 5.0, 0.0, "C:0-2000 H:0-1999 N:0-1100 O:0-2"), BlockTable::always, true, false},
        {"RDB sums beyond a float's whole numbers: formula_rdb decides",
         request_of(16777216.0 * 12.0 / 2.0 + 24.0, 5.0, 0.0, "C:8388608-8388615 H:0-30 N:0-0 O:0-3"),
         BlockTable::always, true, true},
        {"charged ions", request_of(301.1410, 3.0, 1.0, "S:0-2 P:0-1 L:0-2 B:0-1"), BlockTable::always, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome with = run(c.request, c.policy, 1);
        EXPECT_EQ(with.result.used_table, c.used);
        EXPECT_EQ(with.result.table_folds_n, c.folds_n);
        expect_same(with, run(c.request, BlockTable::never, 1));
        expect_same(run(c.request, c.policy, 3), with);
        EXPECT_EQ(count_only(c.request, c.policy, 1).found, with.result.summary.found);
    }
}

// A wide search at 300 u, where the table settles hundreds of thousands of blocks: the
// same candidates and counts with and without it, on one and on two threads.
TEST(BlockTable, WideSearchMatchesWithoutTheTable)
{
    const SearchRequest r = request_of(
        300.0, 5.0, 0.0, "C:0-100 H:0-200 N:0-20 O:0-30 S:0-5 P:0-5 F:0-10 L:0-5 B:0-5 I:0-5 A:0-5 1:0-2 D:0-2 M:0-2");
    const Outcome table = run(r, BlockTable::automatic, 1);
    EXPECT_TRUE(table.result.used_table);
    EXPECT_EQ(table.result.summary.found, 25793u);
    expect_same(table, run(r, BlockTable::never, 1));
    expect_same(run(r, BlockTable::automatic, 2), table);
}

}  // namespace
