#include "composition_search.h"

#include <gtest/gtest.h>

#include <string>

#include "reference_search.h"
#include "search_fixture.h"

namespace {

struct Case {
    const char* name;
    double measured;
    const char* ranges;  // "key:min-max ..." applied to the defaults
    double charge;
    unsigned long long found;
    std::string lines;  // candidate lines and summary, after the header
};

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

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(CompositionSearch, FindsAndCountsLikeTheWalk)
{
    const Case& c = GetParam();
    ASSERT_TRUE(set_ranges_from_text(c.ranges));
    settings.charge = c.charge;
    unsigned long long found = 0;
    const std::string report = capture([&](std::FILE* out) { found = find_compositions(c.measured, out); });
    EXPECT_EQ(found, c.found);
    const std::string note = "RDBs are overloaded to maximum valence values (N=3,P=5,S=6).\n";
    const size_t body = report.find("Charge  \t");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(report.substr(report.find('\n', body) + 1), c.lines + note);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompositionSearch, testing::ValuesIn(cases));

TEST(SearchReport, HeaderListsOpenRowsAndComment)
{
    reset_search_settings();
    set_comment("sample 7");
    set_range(*find_comp_element('S'), 0, 2);
    set_range(*find_comp_element('C'), 5, 5);
    settings.tolerance = 2.5;
    settings.charge = -1.0;
    const std::string report = capture([](std::FILE* out) { find_compositions(1000.0, out); });
    EXPECT_EQ(report.substr(0, report.find("No matching")),
              "\nText      \tsample 7\n"
              "Composition\tC:5-5 H:0-72 N:0-34 O:0-30 S:0-2 \n"
              "Tol (mmu)\t2.5\n"
              "Measured\t1000.0000\n"
              "Charge  \t-1.0\n");
}

TEST(SearchSettings, RangesAreStoredLowerBoundFirst)
{
    reset_search_settings();
    CompElement& carbon = *find_comp_element('C');
    set_range(carbon, 10, 2);
    EXPECT_EQ(carbon.min, 2);
    EXPECT_EQ(carbon.max, 10);
    EXPECT_EQ(find_comp_element('1')->symbol, std::string("13C"));
    EXPECT_EQ(find_comp_element('x'), nullptr);
}

TEST(SearchSettings, CommentKeeps179Characters)
{
    const std::string long_text(300, 'a');
    set_comment(long_text.c_str());
    EXPECT_EQ(std::string(settings.comment), long_text.substr(0, 179));
}

}  // namespace
