// The fast search against the literal walk: same report, same counts, on many seeded
// random settings and on the settings where exactness is hardest.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "composition_search.h"
#include "formula_rules.h"
#include "reference_search.h"
#include "search_fixture.h"

namespace {

// The summary's seconds may differ between two runs; nothing else may.
std::string without_seconds(std::string report)
{
    const std::string lead = "found in ";
    for (size_t pos = report.find(lead); pos != std::string::npos; pos = report.find(lead, pos + 1))
        report.replace(pos + lead.size(), 6, "     0");
    return report;
}

void expect_same_search(double measured, const std::string& what)
{
    unsigned long long fast_found = 0, reference_found = 0;
    const std::string fast = capture([&](std::FILE* out) { fast_found = find_compositions(measured, out); });
    const std::string reference =
        capture([&](std::FILE* out) { reference_found = find_compositions_reference(measured, out); });
    ASSERT_EQ(without_seconds(fast), without_seconds(reference)) << what;
    ASSERT_EQ(fast_found, reference_found) << what;
}

std::string describe(double measured)
{
    std::string text = "measured " + std::to_string(measured) + " tol " + std::to_string(settings.tolerance) +
                       " charge " + std::to_string(settings.charge) + " ranges";
    for (const auto& row : comp_elements)
        text += " " + std::string(row.symbol) + ":" + std::to_string(row.min) + "-" + std::to_string(row.max);
    return text;
}

// Random ranges around the defaults, small enough for the literal walk.
void random_settings(std::mt19937_64& rng)
{
    reset_search_settings();
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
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
        set_range(comp_elements[i], min, max);
    }
    const double tolerances[] = {0.0, 1e-9, 0.001, 0.5, 1.0, 5.0, 20.0, 300.0, -5.0};
    settings.tolerance = tolerances[pick(0, 8)];
    settings.charge = pick(-1, 1);
}

TEST(SearchProperty, RandomSettingsMatchTheWalk)
{
    std::mt19937_64 rng(20050617);
    for (int trial = 0; trial < 400; ++trial) {
        random_settings(rng);
        const double measured = std::uniform_real_distribution<double>(-1.0, 450.0)(rng);
        expect_same_search(measured, "trial " + std::to_string(trial) + ": " + describe(measured));
    }
}

// A composition of the ranges whose mass is made to lie exactly on a window edge.
TEST(SearchProperty, MassesExactlyOnTheWindowEdges)
{
    std::mt19937_64 rng(97);
    for (int trial = 0; trial < 150; ++trial) {
        random_settings(rng);
        if (settings.tolerance < 0)
            settings.tolerance = 5.0;
        for (auto& row : comp_elements)
            row.count = std::uniform_int_distribution<int>(row.min, row.max)(rng);
        const double mass = formula_mass();
        const double half = settings.tolerance * 0.001;
        // Find a measured mass whose upper, or lower, bound is the composition's mass.
        for (double sign : {-1.0, 1.0}) {
            double measured = mass - sign * half;
            for (int step = 0; step < 64 && measured + sign * half != mass; ++step)
                measured = std::nextafter(measured, (measured + sign * half < mass) == (sign > 0) ? INFINITY : -INFINITY);
            expect_same_search(measured, "edge trial " + std::to_string(trial) + ": " + describe(measured));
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
        ASSERT_TRUE(set_ranges_from_text(c.ranges)) << c.name;
        settings.tolerance = c.tolerance;
        for (double charge : {0.0, 1.0, -1.0}) {
            settings.charge = charge;
            expect_same_search(c.measured, c.name);
        }
    }
}

}  // namespace
