/*
 * Counts the ascending table values at or below a room for the table lookup, which reads the N
 * loop's breaks and the last C loop's stops from it.
 */
#include "search/table_lookup.h"

namespace masstools::detail {

long long count_at_or_below(const std::vector<double>& values, double x, double margin, double step)
{
    const long long n = static_cast<long long>(values.size());
    if (n == 0)
        return 0;
    // With values 1, 2, 3 and step 1, x = 2.5 guesses 2.5, so k starts at 2; the two walks below
    // correct any error of the guess.
    const double guess = (x - values[0]) / step + 1.0;
    long long k = guess >= 0.0 ? (guess < static_cast<double>(n) ? static_cast<long long>(guess) : n) : 0;
    while (k > 0 && values[static_cast<std::size_t>(k - 1)] > x)
        --k;
    while (k < n && values[static_cast<std::size_t>(k)] <= x)
        ++k;
    // A value within margin of x could fall on the other side of the exact sum, so -1 makes the
    // caller give up the lookup.
    if ((k > 0 && x - values[static_cast<std::size_t>(k - 1)] <= margin) ||
        (k < n && values[static_cast<std::size_t>(k)] - x <= margin))
        return -1;
    return k;
}

}  // namespace masstools::detail
