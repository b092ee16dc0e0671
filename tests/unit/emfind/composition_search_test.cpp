/*
 * Tests the composition search through the text report it writes. Each table case applies its
 * range text to the default request, runs report_of, and compares the found count and every line
 * after the "Charge" header line with the expected candidate lines, the summary and the RDB note.
 * The other tests pin the header layout and check that emfind's range option stores the lower
 * bound first. They also check that a bad request is refused by both the fast search and the
 * reference walk before any sink call, and that a comment keeps 179 characters whether given as an
 * option or at the prompt.
 */
#include "masstools/composition_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "range_letters.h"
#include "reference_search.h"
#include "search_fixture.h"
#include "settings.h"

namespace {

using masstools::CompRow;
using masstools::SearchError;
using masstools::SearchRequest;

// One row of the parameter table: the mass and charge searched, range overrides, the expected
// found count and the expected report body.
struct Case {
    const char* name;
    double measured;
    const char* ranges;  // "key:min-max ..." applied to the defaults
    double charge;
    unsigned long long found;
    std::string lines;  // candidate lines and summary, after the header
};

// Glucose C6H12O6 sits at 180.0634, +0.0 mmu, while theophylline C7H8N4O2 at 180.0647 is 1.3 mmu
// off. In the ion case the glucose mass drops by one electron, 180.0633881 − 0.0005486 =
// 180.0628395, printed 180.0628, and 180.0629 minus that gives 0.06 mmu, printed +0.1. The empty
// composition has mass 0 and RDB 1.0, so mass zero finds it.
const Case cases[] = {
    {"glucose and theophylline", 180.0634, "", 0.0, 2,
     "C7.H8.N4.O2.\t\t6.0\t180.0647\t-1.3 mmu \n"
     "C6.H12.O6.\t\t1.0\t180.0634\t+0.0 mmu \n"
     "\n2 formulas found in      0 seconds by evaluating 21579 formulae.\n"},
    {"one candidate", 97.0528, "", 0.0, 1,
     "C5.H7.N1.O1.\t\t3.0\t97.0528\t+0.0 mmu \n"
     "\n1 formulas found in      0 seconds by evaluating 3038 formulae.\n"},
    {"mass zero finds the empty composition", 0.0, "", 0.0, 1,
     "\t\t1.0\t0.0000\t+0.0 mmu \n"
     "\n1 formulas found in      0 seconds by evaluating 5 formulae.\n"},
    {"nothing in the window", 1.5, "", 0.0, 0, "No matching combination found in      0 seconds.\n"},
    {"positive ion deviation against the ion mass", 180.0629, "", 1.0, 2,
     "C7.H8.N4.O2.\t\t6.0\t180.0642\t-1.3 mmu \n"
     "C6.H12.O6.\t\t1.0\t180.0628\t+0.1 mmu \n"
     "\n2 formulas found in      0 seconds by evaluating 21579 formulae.\n"},
    {"single H value run to completion", 180.0634, "H:12-12", 0.0, 1,
     "C6.H12.O6.\t\t1.0\t180.0634\t+0.0 mmu \n"
     "\n1 formulas found in      0 seconds by evaluating 497 formulae.\n"},
};

class CompositionSearch : public testing::TestWithParam<Case> {};

// Lets gtest print a parameter by its case name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(CompositionSearch, FindsAndCountsLikeTheWalk)
{
    const Case& c = GetParam();
    SearchRequest request;
    // An empty range string leaves the defaults untouched; if the text fails to parse, the case
    // stops before searching.
    ASSERT_TRUE(set_ranges_from_text(c.ranges, request));
    request.measured = c.measured;
    request.charge = c.charge;
    masstools::SearchResult result;
    const std::string report = report_of(request, result);
    EXPECT_EQ(result.error, SearchError::none);
    EXPECT_EQ(result.summary.found, c.found);
    const std::string note = "RDBs are overloaded to maximum valence values (N=3,P=5,S=6).\n";
    // The header lines change with the request, so the comparison starts at the line after "Charge
    // \t". The rest holds only the candidates, the summary and the fixed RDB note appended after
    // them.
    const size_t body = report.find("Charge  \t");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(report.substr(report.find('\n', body) + 1), c.lines + note);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositionSearch, testing::ValuesIn(cases));

TEST(SearchReport, HeaderListsOpenRowsAndComment)
{
    SearchRequest request;
    request.ranges[masstools::row_index(CompRow::S)] = {0, 2};
    request.ranges[masstools::row_index(CompRow::C)] = {5, 5};
    request.tolerance_mmu = 2.5;
    request.charge = -1.0;
    request.measured = 1000.0;
    masstools::SearchResult result;
    // With C fixed at 5-5, mass 1000 finds nothing, so the header ends where "No matching" begins.
    // S appears in the Composition line only once its range is opened to 0-2; the default header
    // in the next test has no S.
    const std::string report = report_of(request, result, masstools::find_compositions, "sample 7");
    EXPECT_EQ(report.substr(0, report.find("No matching")),
              "\nText      \tsample 7\n"
              "Composition\tC:5-5 H:0-72 N:0-34 O:0-30 S:0-2 \n"
              "Tol (mmu)\t2.5\n"
              "Measured\t1000.0000\n"
              "Charge  \t-1.0\n");
}

TEST(SearchSettings, RangesAreStoredLowerBoundFirst)
{
    // "-C10-2" gives the bounds reversed and the header shows C:2-10, so the option swaps them. A
    // reversed range set straight on a request is refused instead, as the next test shows.
    const ProgramRun run = run_emfind({"emfind", "-C10-2", "-m", "1000"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Composition\tC:2-10 H:0-72 N:0-34 O:0-30 \n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");

    // range_row maps an option letter to a composition row: '1' gives the 13C row and an unknown
    // letter gives -1.
    const int c13 = emfind::range_row('1');
    ASSERT_GE(c13, 0);
    EXPECT_EQ(masstools::COMP_ELEMENTS[static_cast<std::size_t>(c13)].symbol, "13C");
    EXPECT_EQ(emfind::range_row('x'), -1);
}

// A request the walk cannot honour is refused as a whole: a reversed range would otherwise
// search nothing without saying so.
TEST(SearchRequestCheck, RefusedBeforeTheSinkHearsOfIt)
{
    constexpr std::size_t C = masstools::row_index(CompRow::C);
    const struct {
        const char* name;
        void (*change)(SearchRequest&);
        SearchError error;
    } cases[] = {
        {"reversed range", [](SearchRequest& r) { r.ranges[C] = {10, 2}; }, SearchError::reversed_range},
        {"negative bound", [](SearchRequest& r) { r.ranges[C] = {-1, 2}; }, SearchError::range_out_of_bounds},
        {"bound past the loop counter", [](SearchRequest& r) { r.ranges[C] = {0, masstools::MAX_ATOM_COUNT + 1}; },
         SearchError::range_out_of_bounds},
        {"NaN mass", [](SearchRequest& r) { r.measured = std::nan(""); }, SearchError::not_finite},
        {"infinite tolerance", [](SearchRequest& r) { r.tolerance_mmu = INFINITY; }, SearchError::not_finite},
        {"NaN charge", [](SearchRequest& r) { r.charge = std::nan(""); }, SearchError::not_finite},
    };
    for (const auto& c : cases) {
        SearchRequest request;
        c.change(request);
        // Both searches get the same bad request. Each must report the error, count nothing, and
        // leave the sink's begin, end and candidate records all at zero.
        for (SearchFn search : {SearchFn{masstools::find_compositions}, SearchFn{find_compositions_reference}}) {
            RecordingSink sink;
            const masstools::SearchResult result = search(request, sink);
            EXPECT_EQ(result.error, c.error) << c.name;
            EXPECT_EQ(result.summary.found + result.summary.evaluated, 0u) << c.name;
            EXPECT_EQ(sink.begins + sink.ends + sink.candidates.size(), 0u) << c.name;
        }
    }
}

TEST(SearchSettings, CommentKeeps179Characters)
{
    // Only the first 179 of 300 characters may follow "Text      \t", with the newline right after
    // them. This holds both for -c and for a comment typed at the prompt, where the input is the
    // comment, the mass, then an empty line.
    const std::string long_text(300, 'a');
    const std::string kept = "Text      \t" + long_text.substr(0, 179) + "\n";
    const ProgramRun option = run_emfind({"emfind", "-c", long_text, "-m", "1000"});
    EXPECT_NE(option.out.find(kept), std::string::npos) << option.out;
    const ProgramRun prompt = run_emfind({"emfind"}, long_text + "\n1000\n\n");
    EXPECT_NE(prompt.out.find(kept), std::string::npos) << prompt.out;
}

}  // namespace
