// The size of a search before it runs: which searches are refused as too large, the rows
// named to narrow, the words of the refusal, and that a refused search reaches no sink.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "masstools/composition_search.h"
#include "masstools/formula_search.h"
#include "masstools/ion_run.h"
#include "masstools/messages.h"

namespace {

using masstools::CompRow;
using masstools::SearchError;
using masstools::SearchEstimate;

// A row widened to the range 0 to max.
struct RowRange {
    CompRow row;
    int max;
};

struct ClassicCase {
    const char* name;
    double measured;
    std::vector<RowRange> ranges;  // 0 to max; the other rows keep their defaults
    bool refused;
    std::vector<std::string> drivers;  // when refused
};

// Only the listed rows are overridden, each to the range 0 to its max. The measured mass is set,
// and every other field keeps SearchRequest's defaults.
masstools::SearchRequest classic_request(const ClassicCase& c)
{
    masstools::SearchRequest request;
    request.measured = c.measured;
    for (const RowRange& r : c.ranges)
        request.ranges[masstools::row_index(r.row)] = masstools::ElementRange{0, r.max};
    return request;
}

// Counts begin and end as well as candidates, so a count of zero shows that a refused search never
// even began.
class CountSink final : public masstools::SearchSink {
public:
    int calls = 0;
    void begin(const masstools::SearchRequest&) override { ++calls; }
    void candidate(const masstools::SearchRequest&, const masstools::Candidate&) override { ++calls; }
    void end(const masstools::SearchRequest&, const masstools::SearchSummary&) override { ++calls; }
};

TEST(SearchEstimate, ClassicSearchesRefusedOnlyWhenTheyWouldRunForMinutes)
{
    // CHNO widened alone stays under the limit at 5000 u. The same four rows plus five more wide
    // rows make the one refused case.
    const std::vector<RowRange> wide = {{CompRow::C, 400}, {CompRow::H, 800}, {CompRow::N, 100}, {CompRow::O, 100}};
    std::vector<RowRange> wider = wide;
    for (const RowRange r : {RowRange{CompRow::S, 20}, RowRange{CompRow::P, 20}, RowRange{CompRow::Cl, 20},
                             RowRange{CompRow::Br, 10}, RowRange{CompRow::F, 20}})
        wider.push_back(r);
    const ClassicCase cases[] = {
        {"default ranges, caffeine", 194.0804, {}, false, {}},
        {"default ranges, far above what they reach", 100000.0, {}, false, {}},
        {"default ranges at their heaviest", 2000.0, {}, false, {}},
        {"CHNO to 400 C at 5000 u, well under a second", 5000.0, wide, false, {}},
        {"nine wide rows at 5000 u, some 25 minutes", 5000.0, wider, true, {"C", "H", "N", "O"}},
    };
    for (const ClassicCase& c : cases) {
        const masstools::SearchRequest request = classic_request(c);
        const SearchEstimate e = masstools::estimate_search(request);
        // The estimate's seconds are printed on failure, so a case that crosses the limit shows by
        // how much.
        EXPECT_EQ(!e.within_limits(), c.refused) << c.name << ": " << e.seconds << " s";
        if (!c.refused)
            continue;
        EXPECT_EQ(e.drivers, c.drivers) << c.name;
        EXPECT_FALSE(e.default_ranges) << c.name;
        CountSink sink;
        // The refused request is run anyway: it must come back as too_large, carry the same
        // drivers in its estimate, and never call the sink.
        const masstools::SearchResult r = masstools::find_compositions(request, sink);
        EXPECT_EQ(r.error, SearchError::too_large) << c.name;
        EXPECT_EQ(sink.calls, 0) << c.name;
        EXPECT_EQ(r.estimate.drivers, c.drivers) << c.name;
    }
}

struct ElementsCase {
    const char* name;
    const char* elements;
    double measured;
    bool refused;
    std::vector<std::string> drivers;  // when refused
    bool default_ranges;
};

TEST(SearchEstimate, ElementRunsRefusedWithTheRangesToNarrow)
{
    // Elements given without a range take "what fits" at the measured mass. Refusals of such runs
    // expect default_ranges true, and the one with explicit ranges expects false. Narrowing every
    // range but H keeps even 100000 u within the limits.
    const ElementsCase cases[] = {
        {"CHNOSP with the mass band's ranges at 1000 u", "C H N O S P", 1000.0, false, {}, false},
        {"CHNOSP to what fits at 3000 u, about a second", "C H N O S P", 3000.0, false, {}, false},
        {"CHNOSP to what fits at 100000 u", "C H N O S P", 100000.0, true, {"C", "H", "N", "O", "S", "P"}, true},
        {"explicit ranges at 100000 u: narrow them, nothing to give", "C0-8000 H0-20000 N0-2000 O0-2000", 100000.0,
         true, {"C", "H", "N", "O"}, false},
        {"H to what fits, the rest narrow", "C0-10 H N0-2 O0-5", 100000.0, false, {}, false},
        // Ranges of billions of counts: the estimate costs its grid's bins, not the counts
        // (it took minutes).
        {"eleven elements to what fits at 1e11 u", "C H N O P S F Cl Br I Si", 1e11, true,
         {"C", "H", "N", "O", "P", "S", "F", "Cl", "Br", "Si"}, true},
    };
    for (const ElementsCase& c : cases) {
        masstools::IonRunSettings settings;
        settings.elements = masstools::parse_element_list(c.elements).elements;
        // A single ion, molecule_ion(0), so that each case estimates one search.
        settings.ions = {masstools::molecule_ion(0)};
        class Counter final : public masstools::IonRunSink {
        public:
            int calls = 0;
            void begin(double, const masstools::Alphabet&) override { ++calls; }
            void candidate(const masstools::IonMatch&) override { ++calls; }
            // The sink declines candidates; it still counts begin, so any call before the refusal
            // would show.
            bool wants_candidates() const override { return false; }
        } sink;
        const SearchEstimate e = masstools::estimate_ion_run(settings, c.measured, false);
        EXPECT_EQ(!e.within_limits(), c.refused) << c.name << ": " << e.seconds << " s, " << e.bytes << " bytes";
        if (!c.refused)
            continue;
        const masstools::IonRunResult r = masstools::run_ion_search(settings, c.measured, sink);
        EXPECT_EQ(r.error.search, SearchError::too_large) << c.name;
        EXPECT_EQ(sink.calls, 0) << c.name;
        EXPECT_EQ(r.error.estimate.drivers, c.drivers) << c.name;
        EXPECT_EQ(r.error.estimate.default_ranges, c.default_ranges) << c.name;
        // Setting force must leave the named drivers unchanged, as the estimate is computed in the
        // same way.
        settings.force = true;
        EXPECT_EQ(masstools::estimate_ion_run(settings, c.measured, false).drivers, c.drivers) << c.name;
    }
}

TEST(SearchEstimate, RefusalNamesTheSizeAndTheRanges)
{
    // The first number is read as compositions to try, the second as seconds, and the fourth as
    // bytes to hold. For example, 2100 s reads as 35 minutes, 8.2e8 s as 26 years, and 7200 s as 2
    // hours. 2.5e15 bytes reads as 2.5e6 GB, and 9.96e9 rounds to 1.0e10. The drivers are joined
    // with "or". No drivers give no "narrow" clause, and default_ranges adds "or give them
    // explicit ranges".
    struct Case {
        SearchEstimate estimate;
        const char* text;
    } cases[] = {
        {{2.1e10, 2100.0, 0.0, 0.0, {"C", "H", "N", "O"}, false},
         "search too large (about 2.1e10 compositions to try, some 35 minutes on one core); narrow C, H, N or O"},
        {{3.24e16, 8.2e8, 3e14, 2.5e15, {"C", "H"}, true},
         "search too large (about 3.2e16 compositions to try, some 26 years on one core, about 2.5e6 GB to hold); "
         "narrow C or H, or give them explicit ranges"},
        {{999.0, 61.0, 0.0, 0.0, {"H"}, false},
         "search too large (about 999 compositions to try, some 61 seconds on one core); narrow H"},
        {{9.96e9, 7200.0, 0.0, 0.0, {}, false},
         "search too large (about 1.0e10 compositions to try, some 2 hours on one core)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(masstools::size_text(c.estimate), c.text);
}

TEST(SearchEstimate, RefusedRequestsHaveNoSize)
{
    // A NaN measured mass is refused, so its estimate has no steps.
    masstools::SearchRequest request;
    request.measured = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(masstools::estimate_search(request).steps, 0.0);
    masstools::FormulaSearchRequest formulas;
    // An upper bound but no element: nothing to search, hence zero steps.
    formulas.upper = 100.0;
    EXPECT_EQ(masstools::estimate_formula_search(formulas).steps, 0.0);  // no element
}

}  // namespace
