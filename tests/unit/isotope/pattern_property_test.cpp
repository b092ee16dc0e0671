// The fast pattern computation against the literal one of the tests, bit for bit, on many
// seeded random formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "extra_element.h"
#include "masstools/pattern.h"
#include "memory_streams.h"
#include "reference_pattern.h"

namespace {

using namespace masstools;

std::uint32_t bits(float value)
{
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

std::string describe(const Formula& f, const ElementTable& table)
{
    std::string text;
    for (const FormulaTerm& term : f.terms)
        text += std::string(table.element_by_ref(term.element).symbol) + std::to_string(term.count) + " ";
    return text;
}

// Masses, intensities (NaN sign and payload included), count and window all equal.
void expect_same(const Pattern& fast, const Pattern& reference)
{
    EXPECT_EQ(fast.window_low, reference.window_low);
    EXPECT_EQ(fast.window_high, reference.window_high);
    ASSERT_EQ(fast.peaks.size(), reference.peaks.size());
    for (std::size_t i = 0; i < fast.peaks.size(); ++i) {
        ASSERT_EQ(fast.peaks[i].mass, reference.peaks[i].mass) << "peak " << i;
        ASSERT_EQ(bits(fast.peaks[i].intensity), bits(reference.peaks[i].intensity))
            << "peak " << i << " at mass " << fast.peaks[i].mass << ": " << fast.peaks[i].intensity << " against "
            << reference.peaks[i].intensity;
    }
}

void expect_same_pattern(const Formula& f, const ElementTable& table)
{
    SCOPED_TRACE(describe(f, table));
    const PatternResult fast = compute_pattern(f, table);
    const PatternResult reference = compute_pattern_reference(f, table);
    ASSERT_EQ(fast.error, PatternError::none);
    ASSERT_EQ(reference.error, PatternError::none);
    expect_same(fast.pattern, reference.pattern);
}

// Elements with many isotopes, wide or gapped ones, and the common light ones.
const char* const FAVOURITES[] = {"Sn", "Xe", "Cd", "Te", "Hg", "Mo", "Ru", "Ba", "Gd", "Dy", "Yb", "Nd", "Sm",
                                  "Cl", "Br", "S",  "Se", "C",  "H",  "N",  "O",  "Si", "Fe", "Pt", "U"};

// Width of the final mass window: what the literal computation pays for at every atom.
std::int64_t window_width(const Formula& f, const ElementTable& table)
{
    std::int64_t width = 0;
    for (const FormulaTerm& term : f.terms)
        width += std::int64_t{term.count} * (table.last_isotope(term.element).mass - table.first_isotope(term.element).mass);
    return width;
}

class PatternProperty : public ::testing::Test {
protected:
    // Straight into the table, which sorts the isotopes by mass.
    ElementRef store(const char* symbol, std::vector<Isotope> isotopes)
    {
        EXPECT_EQ(table.add_extra_element(symbol, std::move(isotopes)), ElementError::none) << symbol;
        const ElementRef ref = table.find_element(symbol);
        EXPECT_NE(ref, NO_ELEMENT) << symbol;
        return ref;
    }

    // Through the dialogue, which keeps repeated masses.
    ElementRef define(const std::string& symbol, const std::string& pairs)
    {
        MemoryInput in(symbol + "\n" + pairs + "\nY\n");
        MemoryOutput out;
        EXPECT_TRUE(isotope::define_extra_element(table, in.file, out.file)) << out.text();
        const ElementRef ref = table.find_element(symbol);
        EXPECT_NE(ref, NO_ELEMENT) << symbol;
        return ref;
    }

    ElementTable table;

    // A random term count from 0 up, mostly small, sometimes in the hundreds.
    static std::int32_t random_count(std::mt19937& rng)
    {
        const std::uint32_t kind = rng() % 20;
        if (kind < 3)
            return 0;
        if (kind < 14)
            return static_cast<std::int32_t>(1 + rng() % 12);
        if (kind < 19)
            return static_cast<std::int32_t>(13 + rng() % 60);
        return static_cast<std::int32_t>(73 + rng() % 300);
    }
};

TEST_F(PatternProperty, BuiltInElements)
{
    std::mt19937 rng(20050617);
    int compared = 0;
    while (compared < 400) {
        Formula f{};
        const int terms = 1 + static_cast<int>(rng() % 6);
        for (int t = 0; t < terms; ++t) {
            ElementRef element;
            if (t > 0 && rng() % 6 == 0)  // the same element again, as a term of its own
                element = f.terms[rng() % static_cast<std::uint32_t>(t)].element;
            else if (rng() % 2 == 0)
                element = table.find_element(FAVOURITES[rng() % std::size(FAVOURITES)]);
            else
                element = static_cast<ElementRef>(1 + rng() % BUILTIN_ELEMENT_COUNT);
            f.terms.push_back(FormulaTerm{element, random_count(rng)});
        }
        if (window_width(f, table) > 1500)  // the literal computation is quadratic in the window
            continue;
        expect_same_pattern(f, table);
        ++compared;
        if (HasFatalFailure())
            return;
    }
}

// Extra elements with repeated masses, gaps, masses far apart (which take the sorted
// fold) and isotopes given out of order, which the table sorts.
TEST_F(PatternProperty, ExtraElements)
{
    std::mt19937 rng(1958);
    const ElementRef doubled = define("Ja", "12 40\n12 10\n14 50\n");
    const ElementRef unsorted = define("Jb", "40 20\n31 30\n35 25\n33 25\n31 1\n");
    const ElementRef wide = define("Jc", "1 60\n900 39\nY\n450 1\nY\n");
    const ElementRef heavy = define("Jd", "1200 50\nY\n7 50\n");
    const ElementRef middle = store("Je", {{20, 0.2f}, {25, 0.1f}, {22, 0.3f}, {22, 0.05f}, {21, 0.1f}, {30, 0.25f}});
    const ElementRef single = define("Jf", "5 30\n");
    const ElementRef extras[] = {doubled, unsorted, wide, heavy, middle, single};

    int compared = 0;
    while (compared < 200) {
        Formula f{};
        const int terms = 1 + static_cast<int>(rng() % 5);
        for (int t = 0; t < terms; ++t) {
            ElementRef element;
            if (t > 0 && rng() % 5 == 0)
                element = f.terms[rng() % static_cast<std::uint32_t>(t)].element;
            else if (rng() % 3 != 0)
                element = extras[rng() % std::size(extras)];
            else
                element = table.find_element(FAVOURITES[rng() % std::size(FAVOURITES)]);
            f.terms.push_back(FormulaTerm{element, random_count(rng)});
        }
        if (window_width(f, table) > 2000)  // the literal computation is quadratic in the window
            continue;
        expect_same_pattern(f, table);
        ++compared;
        if (HasFatalFailure())
            return;
    }
}

// Random extra elements, stored directly: random masses (first the lightest, last the
// heaviest, the rest in any order, repeats allowed; the table sorts them) and random
// positive abundances.
TEST_F(PatternProperty, RandomExtraElements)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 150; ++round) {
        table = ElementTable{};
        const int isotope_count = 1 + static_cast<int>(rng() % 8);
        const std::int32_t lightest = static_cast<std::int32_t>(1 + rng() % 250);
        const std::int32_t spread = rng() % 4 == 0 ? static_cast<std::int32_t>(rng() % 600)
                                                   : static_cast<std::int32_t>(rng() % 12);
        std::vector<Isotope> isotopes;
        for (int j = 0; j < isotope_count; ++j) {
            const std::int32_t mass = j == 0                     ? lightest
                                      : j == isotope_count - 1 ? lightest + spread
                                                               : lightest + static_cast<std::int32_t>(
                                                                                rng() % static_cast<std::uint32_t>(spread + 1));
            const float abundance = static_cast<float>(1 + rng() % 100000) / 100000.0f;
            isotopes.push_back(Isotope{mass, abundance});
        }
        const ElementRef x = store("Xq", isotopes);

        Formula f{};
        const int terms = 1 + static_cast<int>(rng() % 4);
        for (int t = 0; t < terms; ++t) {
            const ElementRef element =
                rng() % 2 == 0 ? x : table.find_element(FAVOURITES[rng() % std::size(FAVOURITES)]);
            std::int32_t count = random_count(rng);
            if (element == x && spread > 50)
                count %= 8;
            f.terms.push_back(FormulaTerm{element, count});
        }
        if (window_width(f, table) > 2500)
            continue;
        SCOPED_TRACE(round);
        expect_same_pattern(f, table);
        if (HasFatalFailure())
            return;
    }
}

// Abundances at the edges of what a table takes (zero, negative, infinite and NaN ones are
// refused): the smallest positive ones, whose contributions round to nothing or to
// subnormals, next to ordinary ones and 1 itself.
TEST_F(PatternProperty, AbundancesAtTheEdges)
{
    const float smallest = std::numeric_limits<float>::denorm_min();
    const float smallest_normal = std::numeric_limits<float>::min();
    const ElementRef tiny = store("Ka", {{10, smallest}, {13, smallest}});
    const ElementRef subnormal = store("Kb", {{3, smallest_normal}, {4, smallest_normal / 2}});
    const ElementRef mixed = store("Kc", {{6, 0.5f}, {7, smallest}, {9, 0.25f}});
    const ElementRef whole = store("Kd", {{2, 1.0f}, {3, 0.5f}});
    const ElementRef near_floor = store("Ke", {{2, 1e-7f}, {5, 0.5f}});
    const ElementRef far = store("Kf", {{1, smallest}, {700, 0.5f}});
    const ElementRef carbon = table.find_element("C");
    const ElementRef tin = table.find_element("Sn");

    struct Case {
        std::vector<FormulaTerm> terms;
    } cases[] = {
        {{{tiny, 1}}},
        {{{tiny, 3}, {carbon, 4}}},
        {{{carbon, 5}, {tiny, 2}, {tin, 2}}},
        {{{subnormal, 1}}},
        {{{subnormal, 2}, {carbon, 2}}},
        {{{carbon, 3}, {subnormal, 1}, {carbon, 3}}},
        {{{mixed, 4}}},
        {{{mixed, 3}, {tin, 3}}},
        {{{whole, 3}, {carbon, 2}}},
        {{{carbon, 2}, {whole, 1}}},
        {{{near_floor, 2}, {carbon, 3}}},
        {{{carbon, 6}, {near_floor, 1}, {tin, 1}}},
        {{{far, 3}, {carbon, 3}}},
        {{{tin, 4}, {far, 2}}},
    };
    for (const Case& c : cases) {
        Formula f{};
        for (const FormulaTerm& term : c.terms)
            f.terms.push_back(term);
        expect_same_pattern(f, table);
    }
}

// One step at a time through the public add_element, from patterns of every size: each
// step must give the literal pattern of the formula with that atom written at its end.
TEST_F(PatternProperty, SingleSteps)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        Formula f{};
        f.terms.push_back(
            FormulaTerm{table.find_element(FAVOURITES[rng() % std::size(FAVOURITES)]), random_count(rng) % 40});
        if (window_width(f, table) > 1500)
            continue;
        PatternResult fast = compute_pattern(f, table);
        ASSERT_EQ(fast.error, PatternError::none);
        for (int step = 0; step < 5; ++step) {
            const ElementRef element = static_cast<ElementRef>(1 + rng() % BUILTIN_ELEMENT_COUNT);
            SCOPED_TRACE(describe(f, table) + "+ " + std::string(table.element_by_ref(element).symbol));
            fast = add_element(fast.pattern, element, table);
            ASSERT_EQ(fast.error, PatternError::none);
            f.terms.push_back(FormulaTerm{element, 1});
            const PatternResult reference = compute_pattern_reference(f, table);
            ASSERT_EQ(reference.error, PatternError::none);
            expect_same(fast.pattern, reference.pattern);
        }
        if (HasFatalFailure())
            return;
    }
}

// Molecules whose live peaks are a small part of the window.
TEST_F(PatternProperty, LargerMoleculesAgree)
{
    for (const char* text : {"C254H377N65O75S6", "C400H620N110O120S8", "Sn60", "Xe40Cd30", "Br150Cl150"}) {
        const ParseResult parsed = parse_formula(text, table);
        ASSERT_EQ(parsed.error, ParseError::none) << text;
        expect_same_pattern(parsed.formula, table);
    }
}

}  // namespace
