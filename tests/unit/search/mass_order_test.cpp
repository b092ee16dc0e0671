// The radix order of the formula search's table against std::stable_sort, the definition of
// right: random masses with many exact ties, zeros and values across several binades.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "search/mass_order.h"

namespace {

TEST(MassOrder, RadixSameAsStableSort)
{
    std::mt19937 rng(7);
    const struct Case {
        std::size_t size;
        int distinct;   // masses drawn from this many values, so that ties are common
        double spread;  // u
    } cases[] = {{0, 1, 1.0}, {1, 1, 1.0}, {2, 1, 1.0}, {1000, 3, 600.0}, {5000, 400, 0.001}, {70000, 60000, 900.0},
                 {70000, 1000000, 1e-6}, {100000, 50, 1e5}};
    for (const Case& c : cases) {
        std::vector<double> pool(static_cast<std::size_t>(c.distinct));
        std::uniform_real_distribution<double> draw(0.0, c.spread);
        for (double& m : pool)
            m = rng() % 10 == 0 ? 0.0 : draw(rng);
        std::vector<double> mass(c.size);
        for (double& m : mass)
            m = pool[rng() % pool.size()];
        std::vector<std::uint32_t> expected(c.size);
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t x, std::uint32_t y) { return mass[x] < mass[y]; });
        const auto radix = masstools::detail::mass_order(mass, 0);
        const auto chosen = masstools::detail::mass_order(mass);
        EXPECT_TRUE(std::equal(radix.begin(), radix.end(), expected.begin(), expected.end())) << c.size << " " << c.distinct;
        EXPECT_TRUE(std::equal(chosen.begin(), chosen.end(), expected.begin(), expected.end())) << c.size;
    }
}

}  // namespace
