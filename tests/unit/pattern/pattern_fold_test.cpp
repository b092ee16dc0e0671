// compute_pattern against the literal computation of the tests, bit for bit, at every fold
// level this processor runs: vector folds where the live peaks have consecutive masses, the
// slot-by-slot fold where they have gaps, the sorted fold for isotopes far apart, and the
// switches between them from one atom to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pattern/pattern_simd.h"
#include "masstools/formula_parser.h"
#include "masstools/pattern.h"
#include "reference_pattern.h"

// The literal computation of the large formula takes seconds, and minutes under AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
#define PATTERN_FOLD_SHORT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PATTERN_FOLD_SHORT 1
#endif
#endif

namespace {

using namespace masstools;
using detail::FoldLevel;

std::uint32_t bits(float value)
{
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// Masses, window, and the intensities' bits, NaN included.
void expect_same(const Pattern& fast, const Pattern& expected)
{
    EXPECT_EQ(fast.window_low, expected.window_low);
    EXPECT_EQ(fast.window_high, expected.window_high);
    ASSERT_EQ(fast.peaks.size(), expected.peaks.size());
    for (std::size_t i = 0; i < fast.peaks.size(); ++i) {
        const Peak a = fast.peaks[i], b = expected.peaks[i];
        ASSERT_EQ(a.mass, b.mass) << "peak " << i;
        ASSERT_EQ(bits(a.intensity), bits(b.intensity))
            << "peak " << i << " at mass " << a.mass << ": " << a.intensity << " against " << b.intensity;
    }
}

const char* level_name(FoldLevel level)
{
    switch (level) {
    case FoldLevel::scalar:
        return "scalar";
    case FoldLevel::sse2:
        return "sse2";
    case FoldLevel::avx2:
        return "avx2";
    }
    return "?";
}

class PatternFold : public ::testing::Test {
protected:
    void define(const char* symbol, std::vector<Isotope> isotopes)
    {
        ASSERT_EQ(table.add_extra_element(symbol, std::move(isotopes)), ElementError::none) << symbol;
    }

    Formula parse(const std::string& text)
    {
        const ParseResult parsed = parse_formula(text, table);
        EXPECT_EQ(parsed.error, ParseError::none) << text;
        return parsed.formula;
    }

    // Every level this processor runs gives the reference pattern.
    void expect_reference(const Formula& f, const std::string& name)
    {
        SCOPED_TRACE(name);
        const PatternResult reference = compute_pattern_reference(f, table);
        ASSERT_EQ(reference.error, PatternError::none);
        for (const FoldLevel level : detail::FOLD_LEVELS) {
            if (!detail::fold_level_supported(level))
                continue;
            SCOPED_TRACE(level_name(level));
            const PatternResult fast = detail::compute_pattern_at(f, table, heap_allocator(), level);
            ASSERT_EQ(fast.error, PatternError::none);
            expect_same(fast.pattern, reference.pattern);
            if (HasFatalFailure())
                return;
        }
    }

    void expect_reference(const std::string& text) { expect_reference(parse(text), text); }

    ElementTable table;
};

// The dispatch finds the vector units that every x86-64 processor has, and the public
// entry points fold at the best level.
TEST_F(PatternFold, VectorLevelsAreUsedWhereThereAreAny)
{
    EXPECT_TRUE(detail::fold_level_supported(FoldLevel::scalar));
#if defined(__x86_64__)
    EXPECT_NE(detail::best_fold_level(), FoldLevel::scalar);
    EXPECT_TRUE(detail::fold_level_supported(FoldLevel::sse2));
#endif
    EXPECT_TRUE(detail::fold_level_supported(detail::best_fold_level()));
    const Formula f = parse("C254H377N65O75S6");
    expect_same(compute_pattern(f, table).pattern,
                detail::compute_pattern_at(f, table, heap_allocator(), detail::best_fold_level()).pattern);
}

// Patterns that stay consecutive for thousands of atoms, a hundred or more peaks wide.
TEST_F(PatternFold, LargeFormulas)
{
    expect_reference("C254H377N65O75S6");
#ifndef PATTERN_FOLD_SHORT
    expect_reference("C2200H3500N600O700S20");
#endif
}

// Gaps between live peaks (the slot-by-slot fold) that close as lighter isotopes fill them
// (the vector fold), in both orders; isotopes far apart take the sorted fold.
TEST_F(PatternFold, GapsAndFarIsotopes)
{
    define("Xa", {{1, 0.5f}, {900, 0.5f}});
    define("Xb", {{10, 0.6f}, {15, 0.4f}});
    define("Xc", {{20, 0.3f}, {20, 0.2f}, {22, 0.45f}, {23, 0.05f}});  // a repeated mass
    for (const char* text : {"Cl2", "Br3", "SnCl4", "Sn3Cl4", "Cl9C40", "C40Cl9", "Hg7Br5", "Xa3C2", "C2Xa3",
                             "Xb20", "Xb5C10", "C10Xb5", "Xc17", "Xc9H30Xb4", "Xa2Sn6Xb3"})
        expect_reference(text);
}

// Abundances at the least float: contributions that round to nothing or to subnormals.
TEST_F(PatternFold, TinyAbundances)
{
    define("Za", {{10, 0x1p-149f}, {12, 0x1p-149f}});
    define("Zb", {{10, 0x1p-149f}, {11, 0x1p-149f}, {12, 0x1p-126f}});
    for (const char* text : {"Za", "CZa2", "Za3C20", "C20Za3H9", "Za2Cl2C30", "Zb5", "Zb3C7", "C9Zb4H2"})
        expect_reference(text);
}

// A caller's pattern with nothing above 0 leaves 0 / 0 in its empty slots (kept as NaN peaks,
// which the next atom folds again) and x / 0 in the negative ones (dropped): every level as
// the slot-by-slot one.
TEST_F(PatternFold, PatternsWithNothingAboveZero)
{
    const ElementRef carbon = table.find_element("C"), sulfur = table.find_element("S");
    Pattern zeros, negatives;
    for (std::int32_t mass = 40; mass < 53; ++mass) {
        zeros.peaks.push_back(Peak{mass, 0.0f});
        negatives.peaks.push_back(Peak{mass, mass < 47 ? 0.0f : -0.25f});
    }
    zeros.window_low = negatives.window_low = 40;
    zeros.window_high = negatives.window_high = 52;
    for (const Pattern& start : {zeros, negatives, Pattern{}}) {
        std::vector<Pattern> expected;  // after each atom, by the first level: the slot-by-slot fold
        for (const FoldLevel level : detail::FOLD_LEVELS) {
            if (!detail::fold_level_supported(level))
                continue;
            SCOPED_TRACE(level_name(level));
            Pattern p = start;
            for (std::size_t step = 0; step < 2; ++step) {
                PatternResult r = detail::add_element_at(p, step == 0 ? carbon : sulfur, table, heap_allocator(), level);
                ASSERT_EQ(r.error, PatternError::none);
                p = std::move(r.pattern);
                if (level == FoldLevel::scalar)
                    expected.push_back(p);
                else
                    expect_same(p, expected[step]);
                if (HasFatalFailure())
                    return;
            }
            EXPECT_TRUE(std::isnan(p.peaks.back().intensity));
        }
    }
}

// Quotients on either side of the floor, in every lane of a vector and after the last one:
// one atom of this element has exactly its abundances as quotients.
TEST_F(PatternFold, QuotientsAtTheFloor)
{
    float least = static_cast<float>(INTENSITY_FLOOR);  // the least float not below the floor
    if (static_cast<double>(least) < INTENSITY_FLOOR)
        least = std::nextafter(least, 1.0f);
    const float below = std::nextafter(least, 0.0f);
    const float above = std::nextafter(least, 1.0f);
    const float values[] = {least, below, above, below, below, least, above, least, below};
    std::vector<Isotope> isotopes{{1, 1.0f}};
    std::size_t kept = 1;
    for (std::int32_t i = 0; i < 29; ++i) {
        const float value = values[static_cast<std::size_t>(i) % std::size(values)];
        isotopes.push_back(Isotope{2 + i, value});
        kept += value != below;
    }
    define("Fl", isotopes);
    EXPECT_EQ(compute_pattern(parse("Fl"), table).pattern.peaks.size(), kept);
    for (const char* text : {"Fl", "Fl2", "CFl", "FlC3"})
        expect_reference(text);
}

// Random formulas of built-in and extra elements, counts up to the hundreds.
TEST_F(PatternFold, RandomFormulas)
{
    define("Xa", {{1, 0.5f}, {900, 0.5f}});
    define("Xb", {{10, 0.6f}, {15, 0.4f}});
    define("Xc", {{20, 0.3f}, {20, 0.2f}, {22, 0.45f}, {23, 0.05f}});
    define("Za", {{10, 0x1p-149f}, {12, 0x1p-149f}});
    const char* const symbols[] = {"C",  "H",  "N",  "O",  "S",  "Cl", "Br", "Sn", "Xe", "Hg", "Fe", "Se",
                                   "Mo", "Si", "Pt", "Cd", "Te", "U",  "Xa", "Xb", "Xc", "Za", "F",  "I"};
    std::mt19937 rng(20240611);
    int compared = 0;
    while (compared < 300) {
        Formula f;
        std::string name;
        std::int64_t width = 0;  // of the final window: the literal computation pays it at every atom
        const int terms = 1 + static_cast<int>(rng() % 5);
        for (int t = 0; t < terms; ++t) {
            const char* symbol = symbols[rng() % std::size(symbols)];
            const std::uint32_t kind = rng() % 10;  // none, a few, or up to the hundreds
            const std::uint32_t atoms = kind < 1 ? 0u : kind < 7 ? 1 + rng() % 12 : 13 + rng() % 150;
            const std::int32_t count = static_cast<std::int32_t>(atoms);
            const ElementRef element = table.find_element(symbol);
            f.terms.push_back(FormulaTerm{element, count});
            width += std::int64_t{count} * (table.last_isotope(element).mass - table.first_isotope(element).mass);
            name += symbol + std::to_string(count);
        }
        if (width > 2000)
            continue;
        expect_reference(f, name);
        if (HasFatalFailure())
            return;
        ++compared;
    }
}

}  // namespace
