// The innermost block of the search (13C, C, D, H) settled from a table built once per
// search: for a fixed search, what the block evaluates and finds depends only on the room
// left in the window by the outer rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "masstools/comp_elements.h"

namespace masstools::detail {

// Ascending values with a bucket index, so that finding x among them, and the values on
// either side of it, takes one cache line whatever their number.
class SortedIndex {
public:
    void build(const std::vector<double>& values);

    struct Place {
        std::size_t position;  // values <= x (or < x with strict)
        double below;          // the value just before that position, or -infinity
        double above;          // the value at that position, or +infinity
    };
    Place find(double x, bool strict) const
    {
        if (size_ == 0 || !(x >= lowest_))
            return find_outside(x);
        // Values of an earlier bucket lie below x and those of a later one above it, as
        // the bucket grows with the value: x's place is within its bucket.
        const Bucket& bucket = buckets_[bucket_of(x)];
        if (bucket.count > INLINE_VALUES)
            return find_in_values(bucket, x, strict);
        std::uint32_t k = 0;
        if (strict)
            while (k < bucket.count && bucket.values[k] < x)
                ++k;
        else
            while (k < bucket.count && bucket.values[k] <= x)
                ++k;
        return Place{bucket.start + k, k > 0 ? bucket.values[k - 1] : bucket.below,
                     k < bucket.count ? bucket.values[k] : bucket.above};
    }

    // Asks the memory for the line find(x) will read.
    void prefetch(double x) const
    {
        if (size_ != 0 && x >= lowest_)
            __builtin_prefetch(&buckets_[bucket_of(x)]);
    }

private:
    static constexpr int INLINE_VALUES = 5;
    struct alignas(64) Bucket {
        std::uint32_t start;  // position of the bucket's first value
        std::uint32_t count;
        double below;  // the last value before the bucket
        double above;  // the first value after it
        double values[INLINE_VALUES];  // the bucket's values, when they fit
    };
    std::size_t bucket_of(double x) const
    {
        const double t = (x - lowest_) * scale_;
        return t < last_bucket_ ? static_cast<std::size_t>(t) : buckets_.size() - 1;
    }
    Place find_outside(double x) const;
    Place find_in_values(const Bucket& bucket, double x, bool strict) const;

    const double* values_ = nullptr;  // the vector's elements: they stay put when it moves
    std::size_t size_ = 0;
    double lowest_ = 0.0;
    double scale_ = 0.0;
    double last_bucket_ = 0.0;
    std::vector<Bucket> buckets_;
};

struct InnerBlock {
    // The rows' ranges: first count and number of counts.
    int k0, nk;  // 13C
    int c0, nc;  // C
    int d0, nd;  // D
    int h0, nh;  // H

    // What the block evaluates is `always` plus the points not above the room left.
    std::uint64_t always = 0;
    std::vector<double> evaluated;
    SortedIndex evaluated_index;

    // Every inner composition by its mass (13C, C, D and H only), with its place in the
    // walk, its H/C verdict and its share of 2 * RDB - 2.
    struct Entry {
        double mass;
        std::uint32_t walk;
        std::int32_t rdb : 31;
        std::uint32_t hc_ok : 1;
    };
    std::vector<Entry> entries;
    std::vector<double> entry_mass;
    SortedIndex entry_index;

    // Per (13C, C): the mass whose exceeding the window stops the C loop before this C
    // count; -infinity for the first C count, which always runs.
    std::vector<double> c_stop;
    // For the last 13C count: the mass at each C count whose exceeding stops the C loop there.
    std::vector<double> last_stop;

    // Decodes a walk index into the four counts.
    void counts_of(std::uint32_t walk, Composition& counts) const;
    std::size_t kc_of(std::uint32_t walk) const { return walk / static_cast<std::uint32_t>(nd * nh); }
};

// Entries above which a table is not built: its memory and its build time.
inline constexpr std::size_t MAX_BLOCK_ENTRIES = std::size_t{1} << 22;

// The table of the block for these ranges, or false when it would be too large.
bool build_inner_block(const ElementRanges& ranges, InnerBlock& block);

}  // namespace masstools::detail
