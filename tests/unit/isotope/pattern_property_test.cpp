// The fast pattern computation against the literal one of the tests, bit for bit, on many
// seeded random formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "extra_element.h"
#include "memory_streams.h"
#include "pattern.h"
#include "reference_pattern.h"

namespace {

std::uint32_t bits(float value)
{
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

std::string describe(const Formula& f)
{
    std::string text;
    for (int t = 0; t < f.term_count; ++t)
        text += std::string(element_by_ref(f.terms[t].element).symbol) + std::to_string(f.terms[t].count) + " ";
    return text;
}

// Masses, intensities (NaN sign and payload included), count and window all equal.
void expect_same(const Pattern& fast, const Pattern& reference)
{
    EXPECT_EQ(fast.window_low, reference.window_low);
    EXPECT_EQ(fast.window_high, reference.window_high);
    ASSERT_EQ(fast.peak_count, reference.peak_count);
    for (std::int32_t i = 0; i < fast.peak_count; ++i) {
        ASSERT_EQ(fast.peaks[i].mass, reference.peaks[i].mass) << "peak " << i;
        ASSERT_EQ(bits(fast.peaks[i].intensity), bits(reference.peaks[i].intensity))
            << "peak " << i << " at mass " << fast.peaks[i].mass << ": " << fast.peaks[i].intensity << " against "
            << reference.peaks[i].intensity;
    }
}

void expect_same_pattern(const Formula& f)
{
    SCOPED_TRACE(describe(f));
    MemoryOutput fast_out, reference_out;
    Pattern fast{}, reference{};
    ASSERT_TRUE(compute_pattern(f, fast, fast_out.file));
    ASSERT_TRUE(compute_pattern_reference(f, reference, reference_out.file));
    expect_same(fast, reference);
    EXPECT_EQ(fast_out.text(), "");
    release_pattern(fast);
    release_pattern(reference);
}

// Elements with many isotopes, wide or gapped ones, and the common light ones.
const char* const FAVOURITES[] = {"Sn", "Xe", "Cd", "Te", "Hg", "Mo", "Ru", "Ba", "Gd", "Dy", "Yb", "Nd", "Sm",
                                  "Cl", "Br", "S",  "Se", "C",  "H",  "N",  "O",  "Si", "Fe", "Pt", "U"};

// Width of the final mass window: what the literal computation pays for at every atom.
std::int64_t window_width(const Formula& f)
{
    std::int64_t width = 0;
    for (int t = 0; t < f.term_count; ++t)
        width += std::int64_t{f.terms[t].count} *
                 (last_isotope(f.terms[t].element).mass - first_isotope(f.terms[t].element).mass);
    return width;
}

class PatternProperty : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_isotope_table();
        reset_extra_elements();
    }
    void TearDown() override { reset_extra_elements(); }

    ElementRef store(const char* symbol, const std::vector<Isotope>& isotopes)
    {
        extra_elements.push_back(ExtraElement{{symbol[0], symbol[1], '\0'}, extra_isotopes.size(),
                                              static_cast<std::int32_t>(isotopes.size())});
        extra_isotopes.insert(extra_isotopes.end(), isotopes.begin(), isotopes.end());
        return EXTRA_REF_BASE + static_cast<ElementRef>(extra_elements.size() - 1);
    }

    // Through the dialogue, which sorts the pairs by mass and keeps repeated masses.
    ElementRef define(const std::string& symbol, const std::string& pairs)
    {
        MemoryInput in(symbol + "\n" + pairs + "\nY\n");
        MemoryOutput out;
        EXPECT_TRUE(define_extra_element(in.file, out.file)) << out.text();
        const ElementRef ref = find_element(symbol.c_str());
        EXPECT_NE(ref, NO_ELEMENT) << symbol;
        return ref;
    }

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
                element = find_element(FAVOURITES[rng() % std::size(FAVOURITES)]);
            else
                element = static_cast<ElementRef>(1 + rng() % BUILTIN_ELEMENT_COUNT);
            f.terms[f.term_count++] = FormulaTerm{element, random_count(rng)};
        }
        if (window_width(f) > 1500)  // the literal computation is quadratic in the window
            continue;
        expect_same_pattern(f);
        ++compared;
        if (HasFatalFailure())
            return;
    }
}

// Extra elements with repeated masses, gaps, masses far apart (which take the sorted
// fold) and isotopes in the middle of the list out of order.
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
                element = find_element(FAVOURITES[rng() % std::size(FAVOURITES)]);
            f.terms[f.term_count++] = FormulaTerm{element, random_count(rng)};
        }
        if (window_width(f) > 2000)  // the literal computation is quadratic in the window
            continue;
        expect_same_pattern(f);
        ++compared;
        if (HasFatalFailure())
            return;
    }
}

// Random extra elements, stored directly: random masses (first the lightest, last the
// heaviest, the rest in any order, repeats allowed) and random positive abundances.
TEST_F(PatternProperty, RandomExtraElements)
{
    std::mt19937 rng(4242);
    for (int round = 0; round < 150; ++round) {
        reset_extra_elements();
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
                rng() % 2 == 0 ? x : find_element(FAVOURITES[rng() % std::size(FAVOURITES)]);
            std::int32_t count = random_count(rng);
            if (element == x && spread > 50)
                count %= 8;
            f.terms[f.term_count++] = FormulaTerm{element, count};
        }
        if (window_width(f) > 2500)
            continue;
        SCOPED_TRACE(round);
        expect_same_pattern(f);
        if (HasFatalFailure())
            return;
    }
}

// Abundances that no dialogue accepts: zero, negative, infinite and not a number. With no
// positive maximum, 0 / 0 keeps every slot of the window, as the literal computation does.
TEST_F(PatternProperty, AbundancesWithoutAPositiveMaximum)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ElementRef zero = store("Ka", {{10, 0.0f}, {13, 0.0f}});
    const ElementRef negative = store("Kb", {{3, -0.5f}, {4, -0.25f}});
    const ElementRef mixed = store("Kc", {{6, 0.5f}, {7, -0.5f}, {9, 0.25f}});
    const ElementRef infinite = store("Kd", {{2, inf}, {3, 0.5f}});
    const ElementRef not_a_number = store("Ke", {{2, nan}, {5, 0.5f}});
    const ElementRef far = store("Kf", {{1, 0.0f}, {700, 0.5f}});
    const ElementRef carbon = find_element("C");
    const ElementRef tin = find_element("Sn");

    struct Case {
        std::vector<FormulaTerm> terms;
    } cases[] = {
        {{{zero, 1}}},
        {{{zero, 3}, {carbon, 4}}},
        {{{carbon, 5}, {zero, 2}, {tin, 2}}},
        {{{negative, 1}}},
        {{{negative, 2}, {carbon, 2}}},
        {{{carbon, 3}, {negative, 1}, {carbon, 3}}},
        {{{mixed, 4}}},
        {{{mixed, 3}, {tin, 3}}},
        {{{infinite, 3}, {carbon, 2}}},
        {{{carbon, 2}, {infinite, 1}}},
        {{{not_a_number, 2}, {carbon, 3}}},
        {{{carbon, 6}, {not_a_number, 1}, {tin, 1}}},
        {{{far, 3}, {carbon, 3}}},
        {{{tin, 4}, {far, 2}}},
    };
    for (const Case& c : cases) {
        Formula f{};
        for (const FormulaTerm& term : c.terms)
            f.terms[f.term_count++] = term;
        expect_same_pattern(f);
    }
}

// One step at a time through the public add_element, from patterns of every size.
TEST_F(PatternProperty, SingleSteps)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 200; ++round) {
        Formula f{};
        f.terms[f.term_count++] =
            FormulaTerm{find_element(FAVOURITES[rng() % std::size(FAVOURITES)]), random_count(rng) % 40};
        if (window_width(f) > 1500)
            continue;
        MemoryOutput out;
        Pattern fast{}, reference{};
        ASSERT_TRUE(compute_pattern(f, fast, out.file));
        ASSERT_TRUE(compute_pattern_reference(f, reference, out.file));
        for (int step = 0; step < 5; ++step) {
            const ElementRef element = static_cast<ElementRef>(1 + rng() % BUILTIN_ELEMENT_COUNT);
            SCOPED_TRACE(describe(f) + "+ " + element_by_ref(element).symbol);
            ASSERT_TRUE(add_element(fast, element));
            ASSERT_TRUE(add_element_reference(reference, element));
            expect_same(fast, reference);
        }
        release_pattern(fast);
        release_pattern(reference);
        if (HasFatalFailure())
            return;
    }
}

// Molecules whose live peaks are a small part of the window.
TEST_F(PatternProperty, LargerMoleculesAgree)
{
    for (const char* text : {"C254H377N65O75S6", "C400H620N110O120S8", "Sn60", "Xe40Cd30", "Br150Cl150"}) {
        Formula f{};
        MemoryOutput out;
        ASSERT_EQ(parse_formula(text, f, out.file), PARSE_OK) << text;
        expect_same_pattern(f);
    }
}

}  // namespace
