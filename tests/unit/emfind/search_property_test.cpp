// The fast search against the literal walk: same candidates, same counts, on many seeded
// random requests and on the requests where exactness is hardest.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "masstools/composition_search.h"
#include "masstools/formula_rules.h"
#include "reference_search.h"
#include "search_fixture.h"

namespace {

using masstools::COMP_ELEMENT_COUNT;
using masstools::COMP_ELEMENTS;
using masstools::SearchRequest;

// A one-line dump of the request for failure messages: measured mass, tolerance, charge, then each
// row's symbol with min and max.
std::string describe(const SearchRequest& request)
{
    std::string text = "measured " + std::to_string(request.measured) + " tol " +
                       std::to_string(request.tolerance_mmu) + " charge " + std::to_string(request.charge) +
                       " ranges";
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on " " + string.
        text.append(" ").append(COMP_ELEMENTS[i].symbol).append(":").append(std::to_string(request.ranges[i].min))
            .append("-").append(std::to_string(request.ranges[i].max));
    return text;
}

// Every candidate (counts, mass and RDB to the last bit, in walk order) and the found and
// evaluated counts; only the timings may differ.
void expect_same_search(const SearchRequest& request, const std::string& what)
{
    // One recording sink per search, so the candidates can be compared one by one in the order
    // handed over.
    RecordingSink fast, reference;
    const masstools::SearchResult fast_result = masstools::find_compositions(request, fast);
    const masstools::SearchResult reference_result = find_compositions_reference(request, reference);
    const std::string context = what + ": " + describe(request);
    // Both searches must succeed on every request, including negative tolerances and negative
    // measured masses.
    ASSERT_EQ(fast_result.error, masstools::SearchError::none) << context;
    ASSERT_EQ(reference_result.error, masstools::SearchError::none) << context;
    // The fast search must call begin once and end once, with every candidate between them and the
    // same request each time.
    ASSERT_TRUE(fast.in_order && fast.begins == 1 && fast.ends == 1) << context;
    ASSERT_TRUE(RecordingSink::same_request(fast.seen, request)) << context;
    // Sizes are compared first so the indexed loop stays in range. The element check uses
    // SeenCandidate's bit-for-bit equality.
    ASSERT_EQ(fast.candidates.size(), reference.candidates.size()) << context;
    for (std::size_t i = 0; i < fast.candidates.size(); ++i)
        ASSERT_EQ(fast.candidates[i], reference.candidates[i]) << context << " candidate " << i;
    ASSERT_EQ(fast_result.summary.found, reference_result.summary.found) << context;
    ASSERT_EQ(fast_result.summary.evaluated, reference_result.summary.evaluated) << context;
    // The found count must equal the candidates handed over, and the summary given to end must
    // equal the returned one.
    ASSERT_EQ(fast_result.summary.found, fast.candidates.size()) << context;
    ASSERT_EQ(fast.summary.found, fast_result.summary.found) << context;
    ASSERT_EQ(fast.summary.evaluated, fast_result.summary.evaluated) << context;
}

// Random ranges around the defaults, small enough for the literal walk.
SearchRequest random_request(std::mt19937_64& rng)
{
    // Each row independently takes one of six shapes. Shape 0 is a single count up to half the
    // width and shape 1 is fixed at zero. Shapes 2 to 5, four chances in six, give a range
    // starting at up to a third of the width and spanning up to the width. For example, width 30
    // gives min 0..10 and max min..min+30.
    SearchRequest request;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The widths are in COMP_ELEMENTS order, wide for the first and third rows and narrow for the
    // rest.
    const int widths[COMP_ELEMENT_COUNT] = {30, 2, 60, 2, 10, 2, 10, 3, 2, 2, 2, 2, 2, 2};
    for (int i = 0; i < COMP_ELEMENT_COUNT; ++i) {
        const int shape = pick(0, 5);
        int min = 0, max = 0;
        if (shape == 0) {  // a single count
            min = max = pick(0, widths[i] / 2);
        } else if (shape == 1) {  // the row left out
            min = max = 0;
        } else {
            min = pick(0, widths[i] / 3);
            max = min + pick(0, widths[i]);
        }
        request.ranges[static_cast<std::size_t>(i)] = {min, max};
    }
    // Zero, near-zero and negative tolerances are drawn as well, so the two searches are also
    // compared on empty or degenerate windows.
    const double tolerances[] = {0.0, 1e-9, 0.001, 0.5, 1.0, 5.0, 20.0, 300.0, -5.0};
    request.tolerance_mmu = tolerances[pick(0, 8)];
    request.charge = pick(-1, 1);
    return request;
}

TEST(SearchProperty, RandomSettingsMatchTheWalk)
{
    // The seed is fixed, so a failing trial number names a request that can be rebuilt.
    std::mt19937_64 rng(20050617);
    for (int trial = 0; trial < 400; ++trial) {
        SearchRequest request = random_request(rng);
        // Measured masses from -1 to 450 include ones below every composition.
        request.measured = std::uniform_real_distribution<double>(-1.0, 450.0)(rng);
        expect_same_search(request, "trial " + std::to_string(trial));
    }
}

// A composition of the ranges whose mass is made to lie exactly on a window edge.
TEST(SearchProperty, MassesExactlyOnTheWindowEdges)
{
    std::mt19937_64 rng(97);
    for (int trial = 0; trial < 150; ++trial) {
        SearchRequest request = random_request(rng);
        // Targeting a window edge needs a nonnegative half width, so a negative tolerance becomes
        // 5 mmu here.
        if (request.tolerance_mmu < 0)
            request.tolerance_mmu = 5.0;
        masstools::Composition counts{};
        for (std::size_t i = 0; i < counts.size(); ++i)
            counts[i] = std::uniform_int_distribution<int>(request.ranges[i].min, request.ranges[i].max)(rng);
        const double mass = masstools::formula_mass(counts, request.charge);
        // The half width in daltons: 5 mmu gives 0.005.
        const double half = request.tolerance_mmu * 0.001;
        // Find a measured mass whose upper, or lower, bound is the composition's mass.
        for (double sign : {-1.0, 1.0}) {
            // With sign -1, measured starts at mass + half, so the lower bound measured - half
            // aims at the mass. With sign +1, the upper bound aims at it.
            double measured = mass - sign * half;
            // The subtraction can leave the bound an ulp or so off the mass. The value moves by
            // one ulp at a time, for at most 64 steps, stopping as soon as the bound equals the
            // mass exactly.
            for (int step = 0; step < 64 && measured + sign * half != mass; ++step)
                measured = std::nextafter(measured, (measured + sign * half < mass) == (sign > 0) ? INFINITY : -INFINITY);
            request.measured = measured;
            expect_same_search(request, "edge trial " + std::to_string(trial));
        }
    }
}

TEST(SearchProperty, NamedHardCases)
{
    struct Case {
        const char* name;
        double measured;
        double tolerance;
        const char* ranges;
    } cases[] = {
        {"zero tolerance on glucose", 180.0633881178, 0.0, ""},
        {"tiny tolerance", 180.0634, 1e-9, ""},
        {"negative tolerance", 180.0634, -5.0, ""},
        {"single H count", 180.0634, 5.0, "H:5-5"},
        {"single count everywhere", 180.0634, 5.0, "C:6-6 H:12-12 N:0-0 O:6-6"},
        {"mass below every composition", -10.0, 5.0, ""},
        {"mass above every composition", 5000.0, 5.0, "C:0-5 H:0-5 N:0-2 O:0-2"},
        {"labels and heavy rows open", 330.9, 5.0, "1:0-2 D:0-2 M:0-2 F:0-2 A:0-1 I:0-1 P:0-1 S:0-2 L:0-2 B:0-2 C:0-15 H:0-20 N:0-4 O:0-6"},
        {"rows empty of solutions", 12.0, 5.0, "C:1-1 H:50-60 N:3-9"},
        {"wide tolerance", 100.0, 2000.0, "C:0-6 H:0-12 N:0-2 O:0-3"},
        {"ranges starting above zero", 250.1, 5.0, "C:10-20 H:5-30 N:1-3 O:2-5"},
    };
    for (const auto& c : cases) {
        SearchRequest request;
        // An empty range text must be accepted as well.
        ASSERT_TRUE(set_ranges_from_text(c.ranges, request)) << c.name;
        request.measured = c.measured;
        request.tolerance_mmu = c.tolerance;
        // Each case runs neutral and at both charges, giving 33 comparisons.
        for (double charge : {0.0, 1.0, -1.0}) {
            request.charge = charge;
            expect_same_search(request, c.name);
        }
    }
}

}  // namespace
