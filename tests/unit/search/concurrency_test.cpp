// Searches and patterns on many threads at once must give exactly what they give one after
// another: all they change lives in the call. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "masstools/composition_search.h"
#include "masstools/formula_parser.h"
#include "masstools/pattern.h"
#include "reference_search.h"

namespace {

using namespace masstools;

// The candidates of one search as text, with the counts; comparable byte for byte.
class Record final : public SearchSink {
public:
    // Each candidate becomes its counts joined by dots, then its mass in %.17g (enough digits to
    // read a double back exactly) and its RDB as a hex float, so two runs give equal text only if
    // every count and every bit of mass and RDB agree.
    void candidate(const SearchRequest&, const Candidate& c) override
    {
        char line[64];
        for (int count : c.counts)
            text += std::to_string(count) + ".";
        std::snprintf(line, sizeof line, " %.17g %a\n", c.mass, static_cast<double>(c.rdb));
        text += line;
    }
    // The summary line is appended too, so a run that differs only in its found or evaluated
    // counts still fails the byte comparison.
    void end(const SearchRequest&, const SearchSummary& s) override
    {
        text += std::to_string(s.found) + " of " + std::to_string(s.evaluated) + "\n";
    }
    std::string text;
};

// The cases mix default ranges (empty range text), charges of -1, 0 and +1, a wide many-element
// search and a measured mass of zero; every range text must parse.
std::vector<SearchRequest> requests()
{
    struct Case {
        double measured;
        const char* ranges;
        double tolerance;
        double charge;
    } const cases[] = {
        {180.0634, "", 5.0, 0.0},
        {97.0528, "", 5.0, 1.0},
        {301.1410, "S:0-2 P:0-1 L:0-2", 2.0, -1.0},
        {250.0, "C:0-30 H:0-60 N:0-10 O:0-15 S:0-3 F:0-5 B:0-2 1:0-1 D:0-1 M:0-1", 5.0, 0.0},
        {0.0, "", 5.0, 0.0},
        {420.2, "L:0-3 B:0-2 I:0-2 A:0-1", 10.0, 1.0},
    };
    std::vector<SearchRequest> all;
    for (const Case& c : cases) {
        SearchRequest r;
        r.measured = c.measured;
        r.tolerance_mmu = c.tolerance;
        r.charge = c.charge;
        EXPECT_TRUE(set_ranges_from_text(c.ranges, r)) << c.ranges;
        all.push_back(r);
    }
    return all;
}

std::string search_text(const SearchRequest& r)
{
    Record record;
    // Every search must end without an error; the returned text holds whatever the sink received,
    // summary included.
    EXPECT_EQ(find_compositions(r, record).error, SearchError::none);
    return record.text;
}

std::string pattern_text(const ElementTable& table, const char* formula)
{
    const ParseResult parsed = parse_formula(formula, table);
    EXPECT_EQ(parsed.error, ParseError::none) << formula;
    const PatternResult result = compute_pattern(parsed.formula, table);
    // The text starts with the pattern window, then each peak's mass via std::to_string and its
    // intensity as the integer made from its four raw bytes, so intensities compare exactly rather
    // than within a tolerance.
    std::string text = std::to_string(result.pattern.window_low) + ".." + std::to_string(result.pattern.window_high);
    for (const Peak& p : result.pattern.peaks) {
        std::uint32_t bits;
        std::memcpy(&bits, &p.intensity, sizeof bits);
        text.append(" ").append(std::to_string(p.mass)).append(":").append(std::to_string(bits));
    }
    return text;
}

constexpr int THREADS = 8;

TEST(Concurrency, SearchesOnManyThreadsMatchTheSerialRun)
{
    const std::vector<SearchRequest> all = requests();
    // The serial answers are computed on the main thread before any worker starts, so they are the
    // reference the threads are held to.
    std::vector<std::string> serial;
    for (const SearchRequest& r : all)
        serial.push_back(search_text(r));

    // Every thread runs every request, starting at a different one, so that the same
    // request object is searched on several threads at the same moment.
    std::vector<std::vector<std::string>> got(THREADS, std::vector<std::string>(all.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            for (std::size_t k = 0; k < all.size(); ++k) {
                // Thread t starts at request t and wraps around; with six requests thread 7 starts
                // at request 1. Each thread writes only its own row of got, and every row is sized
                // before the threads start, so no two threads write the same string and no vector
                // grows while they run.
                const std::size_t i = (k + static_cast<std::size_t>(t)) % all.size();
                got[static_cast<std::size_t>(t)][i] = search_text(all[i]);
            }
        });
    // Every thread is joined before got is read; reading it earlier would race with the writers.
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < THREADS; ++t)
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(t)][i], serial[i]) << "thread " << t << ", request " << i;
}

TEST(Concurrency, PatternsOnManyThreadsMatchTheSerialRun)
{
    ElementTable table;
    // The shared table gets its extra element before any thread exists; after that the threads
    // only read it.
    ASSERT_EQ(table.add_extra_element("D", {{2, 1.0f}}), ElementError::none);
    const char* formulas[] = {"C6H6", "C254H377N65O75S6", "Sn3Cl4Br2", "C6D6", "C2200H3500N600O700S20", "HgPtU2"};
    std::vector<std::string> serial;
    for (const char* f : formulas)
        serial.push_back(pattern_text(table, f));

    // One table read by every thread; a second table defined on one thread meanwhile
    // must not disturb it.
    std::vector<std::vector<std::string>> got(THREADS, std::vector<std::string>(std::size(formulas)));
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            // Each thread defines its own table while the others read the shared one; nothing
            // checks this table itself, only that the shared table's patterns are unchanged.
            ElementTable own;
            own.add_extra_element("Q", {{3, 0.5f}, {5, 0.5f}});
            for (std::size_t k = 0; k < std::size(formulas); ++k) {
                const std::size_t i = (k + static_cast<std::size_t>(t)) % std::size(formulas);
                got[static_cast<std::size_t>(t)][i] = pattern_text(table, formulas[i]);
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < THREADS; ++t)
        for (std::size_t i = 0; i < std::size(formulas); ++i)
            EXPECT_EQ(got[static_cast<std::size_t>(t)][i], serial[i]) << "thread " << t << ", " << formulas[i];
}

}  // namespace
