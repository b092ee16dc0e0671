/*
 * Turns a measured mass and a tolerance into a search window, in ppm of the mass or in mmu, and
 * gives the signed deviation of a measured from a calculated mass in either unit.
 */
#include "masstools/tolerance.h"

#include <cmath>

namespace masstools {

double ppm_of_mass(double ppm, double mass)
{
    // fabs keeps the half-width positive for a negative mass; 5 ppm of 500 gives 500 * 5 * 1e-6 =
    // 0.0025.
    return std::fabs(mass) * ppm * 1e-6;
}

MassWindow mmu_window(double measured, double mmu)
{
    return MassWindow{measured - mmu * 0.001, measured + mmu * 0.001};
}

WindowResult mass_window(double measured, Tolerance tolerance)
{
    WindowResult result;
    if (!std::isfinite(measured) || !std::isfinite(tolerance.value)) {
        result.error = WindowError::not_finite;
        return result;
    }
    if (tolerance.unit == ToleranceUnit::mmu) {
        result.window = mmu_window(measured, tolerance.value);
        return result;
    }
    // The sign check applies to ppm only; an mmu value has already taken the branch above.
    if (tolerance.value < 0.0) {
        result.error = WindowError::negative_ppm;
        return result;
    }
    const double half = ppm_of_mass(tolerance.value, measured);
    result.window = MassWindow{measured - half, measured + half};
    return result;
}

double deviation_mmu(double measured, double calculated)
{
    return (measured - calculated) * 1000;
}

double deviation_ppm(double measured, double calculated)
{
    // The deviation is relative to the measured mass, not the calculated one: measured 500.001
    // against 500.0 gives about 2 ppm.
    return (measured - calculated) / measured * 1e6;
}

}  // namespace masstools
