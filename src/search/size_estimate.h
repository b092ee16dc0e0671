// What the two searches' estimates share: the compositions of a window counted on a grid
// of masses, and the elements named as those to narrow. Internal to the library.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "masstools/search_estimate.h"

namespace masstools::detail {

// One loop of a search: an element's mass and the counts it may take.
struct GridLevel {
    std::string symbol;
    double mass;  // u, above 0
    long long lo;
    long long hi;  // already cut to what fits under the window's upper end
    bool default_range = false;  // the range came from the mass, not from the caller
};

// Adds one level to counts of compositions on a grid of mass bins of this width: to[b + k]
// gains from[b] times the number of the level's counts that land k bins on (a light element
// of a wide range puts many in one bin). to takes from's size; what passes its end is
// dropped. shifts is scratch, kept by the caller across levels.
void add_level_to_grid(const std::vector<double>& from, std::vector<double>& to, long long lo, long long hi,
                       double mass, double width, std::vector<std::pair<std::size_t, double>>& shifts);

// About how many compositions of the levels have their mass in [lower, upper]: counted on
// a grid of masses and taken at their density around the window.
double compositions_in_window(std::span<const GridLevel> levels, double lower, double upper);

// The product of the levels' counts: a bound on the compositions, and on the steps of a
// walk over them.
double composition_bound(std::span<const GridLevel> levels);

// Names the levels whose counts drive the size: those of many counts against the widest.
void name_drivers(std::span<const GridLevel> levels, SearchEstimate& estimate);

}  // namespace masstools::detail
