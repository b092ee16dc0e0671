// The order of a table's masses, for the formula search's table: ascending, ties in the
// order given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "search/block_table.h"

namespace masstools::detail {

// Below this many masses a comparison sort is cheaper than the radix passes' counters.
inline constexpr std::size_t RADIX_ORDER_FROM = std::size_t{1} << 16;

// The positions of `mass` by ascending value, equal values in ascending position. No mass
// may be negative, NaN or -0.0. From `radix_from` masses on, a stable radix sort on their
// bits (which order as the values do) replaces std::stable_sort: on a million-entry table
// the comparison sort took most of the build.
TableVector<std::uint32_t> mass_order(std::span<const double> mass, std::size_t radix_from = RADIX_ORDER_FROM);

}  // namespace masstools::detail
