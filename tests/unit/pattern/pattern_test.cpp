#include "masstools/pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace masstools;

struct ExpectedPeak {
    std::int32_t mass;
    float intensity;
};

class PatternTest : public ::testing::Test {
protected:
    // The pattern of text, or a test failure when it does not parse.
    Pattern pattern_of(const char* text) const
    {
        const ParseResult parsed = parse_formula(text, table);
        EXPECT_EQ(parsed.error, ParseError::none) << text;
        PatternResult r = compute_pattern(parsed.formula, table);
        EXPECT_EQ(r.error, PatternError::none) << text;
        return std::move(r.pattern);
    }

    void define(const char* symbol, std::vector<Isotope> isotopes)
    {
        ASSERT_EQ(table.add_extra_element(symbol, std::move(isotopes)), ElementError::none) << symbol;
    }

    ElementTable table;
};

// Bit-exact figures: each contribution rounded to single precision once, the maximum and
// the quotient in single precision, the floor tested after every atom. A change in any of
// these moves a low digit here, and near the floor decides whether a peak is kept at all.
TEST_F(PatternTest, ExactFigures)
{
    struct Case {
        const char* formula;
        std::int32_t low, high;
        std::vector<ExpectedPeak> peaks;
    } cases[] = {
        {"C", 12, 13, {{12, 1.0f}, {13, 0x1.6f2328p-7f}}},
        {"Cl2", 70, 74, {{70, 1.0f}, {72, 0x1.4bc0bp-1f}, {74, 0x1.adebdap-4f}}},
        {"C6H6", 78, 90,
         {{78, 1.0f}, {79, 0x1.170a3cp-4f}, {80, 0x1.fd90f6p-10f}, {81, 0x1.f4c1dap-16f}, {82, 0x1.8a2948p-23f}}},
        {"C6H6O0", 78, 90,
         {{78, 1.0f}, {79, 0x1.170a3cp-4f}, {80, 0x1.fd90f6p-10f}, {81, 0x1.f4c1dap-16f}, {82, 0x1.8a2948p-23f}}},
        // The same atoms in another order: the floor after every atom keeps 33 only here.
        {"C2H6", 30, 38, {{30, 1.0f}, {31, 0x1.7de29cp-6f}, {32, 0x1.32451cp-13f}}},
        {"H6C2", 30, 38, {{30, 1.0f}, {31, 0x1.7de298p-6f}, {32, 0x1.31cc44p-13f}, {33, 0x1.eabb4p-24f}}},
        {"C0", 0, 0, {{0, 1.0f}}},
        {"F3", 57, 57, {{57, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        const Pattern p = pattern_of(c.formula);
        EXPECT_EQ(p.window_low, c.low);
        EXPECT_EQ(p.window_high, c.high);
        ASSERT_EQ(p.peaks.size(), c.peaks.size());
        for (std::size_t i = 0; i < c.peaks.size(); ++i) {
            EXPECT_EQ(p.peaks[i].mass, c.peaks[i].mass) << i;
            EXPECT_EQ(p.peaks[i].intensity, c.peaks[i].intensity) << i;
        }
    }
}

// Checked on molecules with many isotopes, several terms and repeated elements.
TEST_F(PatternTest, EveryResultIsNormalisedSortedAndAboveTheFloor)
{
    for (const char* text : {"CH3CH2OH", "Sn10", "Hg3Cl2", "C60", "U", "SnCl4Br2", "Mo6O19Xe", "C100H202"}) {
        SCOPED_TRACE(text);
        const Pattern p = pattern_of(text);
        int strongest = 0;
        for (std::size_t i = 0; i < p.peaks.size(); ++i) {
            EXPECT_GE(p.peaks[i].mass, p.window_low);
            EXPECT_LE(p.peaks[i].mass, p.window_high);
            if (i > 0) {
                EXPECT_LT(p.peaks[i - 1].mass, p.peaks[i].mass);
            }
            EXPECT_GE(p.peaks[i].intensity, INTENSITY_FLOOR);
            EXPECT_LE(p.peaks[i].intensity, 1.0f);
            strongest += p.peaks[i].intensity == 1.0f;
        }
        EXPECT_EQ(strongest, 1);
    }
}

TEST_F(PatternTest, EquallyStrongPeaksBothHoldOne)
{
    define("X", {{10, 0.5f}, {11, 0.5f}});
    const Pattern p = pattern_of("X");
    ASSERT_EQ(p.peaks.size(), 2u);
    EXPECT_EQ(p.peaks[0].intensity, 1.0f);
    EXPECT_EQ(p.peaks[1].intensity, 1.0f);
}

// Two isotopes of one mass (allowed for extra elements) add into one peak.
TEST_F(PatternTest, RepeatedIsotopeMassesAddUp)
{
    define("X", {{10, 0.25f}, {10, 0.25f}, {12, 0.25f}});
    const Pattern p = pattern_of("X");
    ASSERT_EQ(p.peaks.size(), 2u);
    EXPECT_EQ(p.peaks[0].mass, 10);
    EXPECT_EQ(p.peaks[0].intensity, 1.0f);
    EXPECT_EQ(p.peaks[1].mass, 12);
    EXPECT_EQ(p.peaks[1].intensity, 0.5f);
}

// The window keeps its pruned edges: the next atom's window starts from them.
TEST_F(PatternTest, AddElementWidensTheWholeWindow)
{
    const Pattern p = pattern_of("C6H6");
    const PatternResult r = add_element(p, 17, table);
    ASSERT_EQ(r.error, PatternError::none);
    EXPECT_EQ(r.pattern.window_low, 78 + 35);
    EXPECT_EQ(r.pattern.window_high, 90 + 37);
    EXPECT_EQ(r.pattern.peaks[0].mass, 113);
}

// Hands out a given number of blocks, then refuses; counts what is handed out and given back.
class FailingAllocator : public PeakAllocator {
public:
    void* allocate(std::size_t bytes) override
    {
        ++made;
        if (left-- <= 0)
            return nullptr;
        ++live;
        return std::malloc(bytes);
    }
    void release(void* block) override
    {
        live -= block != nullptr;
        std::free(block);
    }

    int left = 1 << 30;
    int made = 0;
    int live = 0;
};

// Every allocation of a run fails in turn: the error, an empty pattern, every block given back.
TEST_F(PatternTest, OutOfMemoryIsReportedAndNothingLeaks)
{
    define("X", {{1, 0.5f}, {900, 0.5f}});  // far apart: contributions are sorted, not laid out
    // The smallest abundances a table takes: contributions that round to nothing.
    define("Z", {{10, 0x1p-149f}, {12, 0x1p-149f}});
    for (const char* text : {"C6H6", "Sn3Cl4", "X3C2", "CZ2"}) {
        SCOPED_TRACE(text);
        const ParseResult parsed = parse_formula(text, table);
        ASSERT_EQ(parsed.error, ParseError::none);
        FailingAllocator counting;
        ASSERT_EQ(compute_pattern(parsed.formula, table, counting).error, PatternError::none);
        EXPECT_EQ(counting.live, 0);
        const int needed = counting.made;
        EXPECT_GE(needed, 3);
        for (int succeeding = 0; succeeding < needed; ++succeeding) {
            SCOPED_TRACE(succeeding);
            FailingAllocator failing;
            failing.left = succeeding;
            const PatternResult r = compute_pattern(parsed.formula, table, failing);
            EXPECT_EQ(r.error, PatternError::out_of_memory);
            EXPECT_TRUE(r.pattern.peaks.empty());
            EXPECT_EQ(failing.live, 0);
        }
    }
}

}  // namespace
