/*
 * Returns a table's positions by ascending mass, ties in position order. Below radix_from entries
 * it uses std::stable_sort; otherwise it runs a least-significant-first radix sort on each
 * double's bits in four 16-bit digits, skipping any digit that all keys share.
 */
#include "search/mass_order.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace masstools::detail {

TableVector<std::uint32_t> mass_order(std::span<const double> mass, std::size_t radix_from)
{
    constexpr int DIGIT = 16;
    constexpr std::uint64_t MASK = (std::uint64_t{1} << DIGIT) - 1;
    const std::size_t n = mass.size();
    TableVector<std::uint32_t> order(n), next(n);
    std::iota(order.begin(), order.end(), 0u);
    if (n < radix_from) {
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return mass[x] < mass[y]; });
        return order;
    }
    TableVector<std::uint64_t> key(n);
    for (std::size_t i = 0; i < n; ++i)
        std::memcpy(&key[i], &mass[i], sizeof key[i]);  // the bits: std::bit_cast is missing from some libc++
    // Each digit is counted one slot up, so after partial_sum start[d] is digit d's first output
    // slot: two 0s and three 1s give start[1] = 2.
    std::vector<std::size_t> start(MASK + 2);
    for (int shift = 0; shift < 64; shift += DIGIT) {
        std::fill(start.begin(), start.end(), 0);
        for (std::size_t i = 0; i < n; ++i)
            ++start[((key[i] >> shift) & MASK) + 1];
        if (std::find(start.begin(), start.end(), n) != start.end())
            continue;  // one digit for all: the pass would change nothing
        std::partial_sum(start.begin(), start.end(), start.begin());
        // Walking the previous pass's order keeps each pass stable.
        for (const std::uint32_t i : order)
            next[start[(key[i] >> shift) & MASK]++] = i;
        order.swap(next);
    }
    return order;
}

}  // namespace masstools::detail
