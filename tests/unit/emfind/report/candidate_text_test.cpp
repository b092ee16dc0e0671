// The candidate line without printf must be printf's, byte for byte: on every candidate
// of a wide search and on numbers chosen to round at the last printed digit.
#include "report/candidate_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "masstools/composition_search.h"
#include "reference_search.h"

namespace {

using masstools::Composition;

// Builds the reference line with snprintf. Each row with a positive count gives its symbol, its
// count and a dot, and rows at zero or below are skipped. The fixed part follows: two tabs, the
// RDB to one decimal, the mass to four, the deviation with a forced sign to one decimal, then "
// mmu " with its trailing space before the newline.
std::string with_printf(std::span<const int> counts, float rdb, double mass, double deviation)
{
    std::string line;
    char text[512];
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] > 0) {
            // The symbol is written with %.*s and its size, so it is bounded by its length and not
            // by a terminating null.
            std::snprintf(text, sizeof text, "%.*s%d.", static_cast<int>(masstools::COMP_ELEMENTS[i].symbol.size()),
                          masstools::COMP_ELEMENTS[i].symbol.data(), counts[i]);
            line += text;
        }
    // The float RDB becomes a double here, the value that a variadic float argument would be
    // promoted to anyway.
    std::snprintf(text, sizeof text, "\t\t%.1f\t%.4f\t%+.1f mmu \n", static_cast<double>(rdb), mass, deviation);
    return line + text;
}

std::string without_printf(std::span<const int> counts, float rdb, double mass, double deviation)
{
    std::string line;
    emfind::append_candidate_line(line, counts, rdb, mass, deviation);
    return line;
}

// A sink that formats every candidate both ways and counts the mismatches instead of stopping at
// the first one, so a failure can report how many lines of how many differed.
class Compare final : public masstools::SearchSink {
public:
    void candidate(const masstools::SearchRequest& r, const masstools::Candidate& c) override
    {
        // Deviation in mmu: measured minus candidate mass, times 1000. For example, 300.0 against
        // 299.9985 gives +1.5.
        const double deviation = (r.measured - c.mass) * 1000;
        ++lines;
        if (with_printf(c.counts, c.rdb, c.mass, deviation) != without_printf(c.counts, c.rdb, c.mass, deviation))
            ++different;
    }
    long lines = 0;
    long different = 0;
};

TEST(CandidateText, EveryLineOfAWideSearchIsPrintfs)
{
    masstools::SearchRequest r;
    r.measured = 300.0;
    // Every row is open and the target is 300, which gives tens of thousands of candidates with
    // many symbol and count widths.
    ASSERT_TRUE(set_ranges_from_text(
        "C:0-100 H:0-200 N:0-20 O:0-30 S:0-5 P:0-5 F:0-10 L:0-5 B:0-5 I:0-5 A:0-5 1:0-2 D:0-2 M:0-2", r));
    // The same ranges are searched twice, once neutral and once at charge 1, so the masses and
    // deviations differ between the runs.
    for (const double charge : {0.0, 1.0}) {
        r.charge = charge;
        Compare compare;
        masstools::find_compositions(r, compare);
        EXPECT_GT(compare.lines, 20000);
        EXPECT_EQ(compare.different, 0) << "of " << compare.lines << " lines";
    }
}

TEST(CandidateText, NumbersAtTheRoundingEdge)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Signed zeros, ties at one and at four decimals, values just under a tie, large magnitudes,
    // both infinities, NaN and the smallest subnormals, each of either sign.
    const double values[] = {0.0,     -0.0,    0.05,    -0.05,   0.25,    -0.25,   0.04999, -0.04999, 0.15,
                             1.45,    2.5,     180.06345, 180.06335, 0.00005, 1e15, -1e15, 123456789.98765, inf,
                             -inf,    std::numeric_limits<double>::quiet_NaN(), 5e-324, -5e-324};
    Composition counts{};
    // A carbon count of 2147483646 prints as ten digits. Br at 1 puts a second element on the
    // line.
    counts[masstools::row_index(masstools::CompRow::C)] = 2147483646;
    counts[masstools::row_index(masstools::CompRow::Br)] = 1;
    for (double v : values) {
        SCOPED_TRACE(v);
        // One value serves as RDB (narrowed to float), mass and deviation, so each field meets it
        // at its own precision.
        EXPECT_EQ(without_printf(counts, static_cast<float>(v), v, v), with_printf(counts, static_cast<float>(v), v, v));
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> spread(-2000.0, 2000.0);
    for (int i = 0; i < 200000; ++i) {
        // Values on a grid of half units of the last digit, where rounding decides.
        const double v = std::round(spread(random) * 20000.0) / 20000.0;
        // Multiples of 0.25, so values such as 0.25 and 0.75 sit on the one-decimal tie.
        const float rdb = static_cast<float>(std::round(spread(random) * 2.0) / 4.0);
        // The deviation v/7 lands mostly off the grid. ASSERT stops at the first differing value
        // and prints it.
        ASSERT_EQ(without_printf(counts, rdb, v, v / 7.0), with_printf(counts, rdb, v, v / 7.0)) << v;
    }
}

// The ion run's numbers, each as printf writes it, with and without a sign, at the
// precisions the line uses.
TEST(CandidateText, FixedNumbersArePrintfs)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,    -0.0,     0.05,     -0.05,  0.0005, 0.00049999, 2.5,  -2.5, 180.06345,
                             1e300,  -1e300,   5e-324,   inf,    -inf,   std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> spread(-2000.0, 2000.0);
    std::vector<double> all(std::begin(values), std::end(values));
    for (int i = 0; i < 50000; ++i)
        all.push_back(std::round(spread(random) * 200000.0) / 200000.0);
    for (const double v : all)
        for (const int precision : {1, 3, 4})
            for (const bool sign : {false, true}) {
                char expected[512];
                // The expected text is printf's own, with %+ when a sign is asked for.
                std::snprintf(expected, sizeof expected, sign ? "%+.*f" : "%.*f", precision, v);
                std::string got;
                // append_fixed appends v at the given precision, signed only when sign is true.
                emfind::append_fixed(got, v, precision, sign);
                ASSERT_EQ(got, expected) << v << " at " << precision << (sign ? " signed" : "");
            }
}

}  // namespace
