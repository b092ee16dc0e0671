// A mass tolerance in mmu or ppm, the closed window it makes around a measured mass, and
// the deviations of a calculated mass from the measured one.
#pragma once

namespace masstools {

enum class ToleranceUnit { mmu, ppm };

struct Tolerance {
    double value = 5.0;
    ToleranceUnit unit = ToleranceUnit::mmu;
};

// A closed interval; empty when lower > upper (a negative mmu tolerance, as the finder
// has always allowed).
struct MassWindow {
    double lower = 0.0;
    double upper = 0.0;
    bool contains(double mass) const { return mass >= lower && mass <= upper; }
};

enum class WindowError {
    none,
    not_finite,    // the measured mass or the tolerance is NaN or infinite
    negative_ppm,  // a ppm tolerance below 0
};

struct WindowResult {
    WindowError error = WindowError::none;
    MassWindow window;
};

// ppm parts per million of a mass, in u: |mass| * ppm * 1e-6, in that order, so that every
// window of a ppm tolerance has the same bits.
double ppm_of_mass(double ppm, double mass);

// measured +- mmu, in the classic search's own operations (measured -+ mmu * 0.001): the
// window of a finder's request and of an mmu tolerance agree to the bit.
MassWindow mmu_window(double measured, double mmu);

// measured +- value mmu (mmu_window); or measured +- value ppm of the measured mass
// (ppm_of_mass).
WindowResult mass_window(double measured, Tolerance tolerance);

// measured - calculated: in mmu, and in ppm of the measured mass (not finite for 0).
double deviation_mmu(double measured, double calculated);
double deviation_ppm(double measured, double calculated);

}  // namespace masstools
