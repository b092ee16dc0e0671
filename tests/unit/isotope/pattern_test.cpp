#include "pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "memory_streams.h"

namespace {

struct ExpectedPeak {
    std::int32_t mass;
    float intensity;
};

class PatternTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_isotope_table();
        reset_extra_elements();
    }
    void TearDown() override
    {
        reset_extra_elements();
        allocate_peaks = saved_allocator;
    }

    // The pattern of text, or a test failure when it does not parse.
    Pattern pattern_of(const char* text)
    {
        Formula f{};
        MemoryOutput out;
        EXPECT_EQ(parse_formula(text, f, out.file), PARSE_OK) << text;
        Pattern p{};
        EXPECT_TRUE(compute_pattern(f, p, out.file));
        return p;
    }

    void define(const char* symbol, std::vector<Isotope> isotopes)
    {
        extra_elements.push_back(ExtraElement{{symbol[0], symbol[1], '\0'}, extra_isotopes.size(),
                                              static_cast<std::int32_t>(isotopes.size())});
        extra_isotopes.insert(extra_isotopes.end(), isotopes.begin(), isotopes.end());
    }

    void* (*saved_allocator)(std::size_t) = allocate_peaks;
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
        Pattern p = pattern_of(c.formula);
        EXPECT_EQ(p.window_low, c.low);
        EXPECT_EQ(p.window_high, c.high);
        ASSERT_EQ(p.peak_count, static_cast<std::int32_t>(c.peaks.size()));
        for (std::size_t i = 0; i < c.peaks.size(); ++i) {
            EXPECT_EQ(p.peaks[i].mass, c.peaks[i].mass) << i;
            EXPECT_EQ(p.peaks[i].intensity, c.peaks[i].intensity) << i;
        }
        release_pattern(p);
    }
}

// Checked on molecules with many isotopes, several terms and repeated elements.
TEST_F(PatternTest, EveryResultIsNormalisedSortedAndAboveTheFloor)
{
    for (const char* text : {"CH3CH2OH", "Sn10", "Hg3Cl2", "C60", "U", "SnCl4Br2", "Mo6O19Xe", "C100H202"}) {
        SCOPED_TRACE(text);
        Pattern p = pattern_of(text);
        int strongest = 0;
        for (std::int32_t i = 0; i < p.peak_count; ++i) {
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
        release_pattern(p);
    }
}

TEST_F(PatternTest, EquallyStrongPeaksBothHoldOne)
{
    define("X", {{10, 0.5f}, {11, 0.5f}});
    Pattern p = pattern_of("X");
    ASSERT_EQ(p.peak_count, 2);
    EXPECT_EQ(p.peaks[0].intensity, 1.0f);
    EXPECT_EQ(p.peaks[1].intensity, 1.0f);
    release_pattern(p);
}

// Two isotopes of one mass (allowed for extra elements) add into one peak.
TEST_F(PatternTest, RepeatedIsotopeMassesAddUp)
{
    define("X", {{10, 0.25f}, {10, 0.25f}, {12, 0.25f}});
    Pattern p = pattern_of("X");
    ASSERT_EQ(p.peak_count, 2);
    EXPECT_EQ(p.peaks[0].mass, 10);
    EXPECT_EQ(p.peaks[0].intensity, 1.0f);
    EXPECT_EQ(p.peaks[1].mass, 12);
    EXPECT_EQ(p.peaks[1].intensity, 0.5f);
    release_pattern(p);
}

// The window keeps its pruned edges: the next atom's window starts from them.
TEST_F(PatternTest, AddElementWidensTheWholeWindow)
{
    Pattern p = pattern_of("C6H6");
    ASSERT_TRUE(add_element(p, 17));
    EXPECT_EQ(p.window_low, 78 + 35);
    EXPECT_EQ(p.window_high, 90 + 37);
    EXPECT_EQ(p.peaks[0].mass, 113);
    release_pattern(p);
}

int allocations_left = 0;
int allocations_made = 0;

void* failing_allocator(std::size_t bytes)
{
    ++allocations_made;
    return allocations_left-- > 0 ? std::malloc(bytes) : nullptr;
}

// Every allocation of a run fails in turn: the message, nothing to release, no leak.
TEST_F(PatternTest, OutOfMemoryIsReportedAndNothingLeaks)
{
    define("X", {{1, 0.5f}, {900, 0.5f}});  // far apart: contributions are sorted, not laid out
    define("Z", {{10, 0.0f}, {12, 0.0f}});  // nothing positive: the whole window stays
    allocate_peaks = failing_allocator;
    for (const char* text : {"C6H6", "Sn3Cl4", "X3C2", "CZ2"}) {
        SCOPED_TRACE(text);
        Formula f{};
        MemoryOutput ignored;
        ASSERT_EQ(parse_formula(text, f, ignored.file), PARSE_OK);
        allocations_left = 1 << 30;
        allocations_made = 0;
        Pattern whole{};
        ASSERT_TRUE(compute_pattern(f, whole, ignored.file));
        release_pattern(whole);
        const int needed = allocations_made;
        EXPECT_GE(needed, 3);
        for (int succeeding = 0; succeeding < needed; ++succeeding) {
            SCOPED_TRACE(succeeding);
            allocations_left = succeeding;
            MemoryOutput out;
            Pattern p{};
            EXPECT_FALSE(compute_pattern(f, p, out.file));
            EXPECT_EQ(out.text(), "\nOut of Memory!\n");
            EXPECT_EQ(p.peaks, nullptr);
        }
    }
}

}  // namespace
