// A tolerance in u: ppm of a mass and the mmu window, pinned to the bit. The first two
// rows differ in the last bit from ppm * 1e-6 * |mass|, so a reordered product fails them
// (the windows, and so the candidates and the JSON window, would move by an ulp).
#include <gtest/gtest.h>

#include "masstools/tolerance.h"

namespace {

TEST(Tolerance, PpmOfAMassToTheBit)
{
    const struct Case {
        double ppm, mass, u;
    } cases[] = {
        {5, 301.141, 0.0015057050000000002},
        {2.5, -1200.5, 0.00300125},
        {3, 194.08037, 0.00058224110999999994},
        {0, 500.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(masstools::ppm_of_mass(c.ppm, c.mass), c.u) << c.ppm << " ppm of " << c.mass;
}

TEST(Tolerance, WindowsOfBothUnits)
{
    const struct Case {
        const char* name;
        double measured;
        masstools::Tolerance tolerance;
        masstools::WindowError error;
        double lower, upper;
    } cases[] = {
        {"mmu", 194.08037, {5.0, masstools::ToleranceUnit::mmu}, masstools::WindowError::none, 194.07536999999999,
         194.08536999999998},
        {"ppm", 301.141, {5.0, masstools::ToleranceUnit::ppm}, masstools::WindowError::none, 301.13949429500002,
         301.14250570500002},
        {"negative mmu: empty", 100.0, {-1.0, masstools::ToleranceUnit::mmu}, masstools::WindowError::none, 100.001,
         99.998999999999995},
        {"negative ppm", 100.0, {-1.0, masstools::ToleranceUnit::ppm}, masstools::WindowError::negative_ppm, 0, 0},
    };
    for (const Case& c : cases) {
        const masstools::WindowResult r = masstools::mass_window(c.measured, c.tolerance);
        EXPECT_EQ(r.error, c.error) << c.name;
        if (c.error != masstools::WindowError::none)
            continue;
        EXPECT_EQ(r.window.lower, c.lower) << c.name;
        EXPECT_EQ(r.window.upper, c.upper) << c.name;
        if (c.tolerance.unit == masstools::ToleranceUnit::mmu) {
            const masstools::MassWindow w = masstools::mmu_window(c.measured, c.tolerance.value);
            EXPECT_EQ(w.lower, r.window.lower) << c.name;
            EXPECT_EQ(w.upper, r.window.upper) << c.name;
        }
    }
}

}  // namespace
