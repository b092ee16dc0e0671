// Fine isotope structure: every isotopologue of a formula with its exact mass and
// probability, as opposed to pattern.h's peaks per nominal mass.
//
// The input is a parsed Formula with its ElementTable, as compute_pattern takes it: that is
// the one form that reaches every element a user can write (94 built-in elements, labels
// such as [13C], extra elements). A finder candidate or an ion (ElementCounts) becomes one
// with atoms_formula (ion_pattern.h).
//
// Exact masses come from isotope_masses.h, abundances from element_tables.h, each element's
// abundances normalised to a total of 1 so that probabilities are fractions of all
// molecules. A label is its one isotope at abundance 1. An extra element has only nominal
// masses: they are used as its exact ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"

namespace masstools {

inline constexpr double FINE_DEFAULT_THRESHOLD = 1e-4;  // of the most probable stick: 0.01 %
inline constexpr std::size_t FINE_DEFAULT_MAX_STICKS = std::size_t{1} << 22;

struct FineOptions {
    // Sticks below threshold times the most probable one are left out.
    double threshold = FINE_DEFAULT_THRESHOLD;
    // When above 0: the most probable sticks until their total reaches coverage (below 1);
    // threshold is then ignored.
    double coverage = 0.0;
    // More sticks than this (or more configurations of one element) is an error, not a crash.
    std::size_t max_sticks = FINE_DEFAULT_MAX_STICKS;
};

// One isotopologue.
struct FineStick {
    double mass;            // sum of the exact isotope masses of its atoms, u (neutral)
    double probability;     // fraction of all molecules
    std::int64_t nominal;   // sum of the isotope mass numbers: the peak of compute_pattern it falls in
};

enum class FineError {
    none,
    bad_option,       // threshold not in (0, 1], coverage not in [0, 1), max_sticks 0
    empty_formula,    // no atoms
    too_large,        // more than FINE_MAX_ATOMS atoms of one element
    too_many_sticks,  // the limit of FineOptions::max_sticks
};

inline constexpr std::int64_t FINE_MAX_ATOMS = INT32_MAX;

// One element of a formula, its terms merged, with the isotope choices of its atoms that
// the sticks are built from. Internal to a FineStructure; read by isotope_label.
struct FineElement {
    std::string symbol;                  // "C", "[13C]", an extra element's symbol
    std::vector<std::int32_t> mass_numbers;
    int principal = 0;                   // index of the most abundant isotope
    std::vector<std::int32_t> counts;    // configurations x isotopes
};

struct FineStructure {
    FineError error = FineError::none;
    std::vector<FineStick> sticks;  // ascending mass; empty on an error
    double coverage = 0.0;          // total probability of the sticks; 1 - coverage is left out
    double highest = 0.0;           // probability of the most probable isotopologue of all
    std::vector<FineElement> elements;
    std::vector<std::uint32_t> choices;  // sticks x elements: the configuration of each element
};

// The sticks of formula down to the threshold or to the coverage of options.
FineStructure fine_structure(const Formula& formula, const ElementTable& table, const FineOptions& options = {});

// What sets stick apart from the monoisotopic one (every atom its most abundant isotope):
// "13C2", "34S", "13C 18O", "13C 2H 15N"; elements in the order of the formula, their other
// isotopes in ascending mass (54Fe too), a count written from 2. Empty for the
// monoisotopic stick.
std::string isotope_label(const FineStructure& structure, std::size_t stick);

// m/z of the ion of an isotopologue of exact mass: the electrons of the charge counted as
// ion_mz counts them, (mass - charge ELECTRON_MASS) / |charge|; the mass itself for 0.
double stick_mz(double mass, int charge);

}  // namespace masstools
