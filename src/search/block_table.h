// The innermost loops of the search settled from a table built once per search: for a
// fixed search, what those loops evaluate and find depends only on the room left in the
// window by the outer rows. The table holds the N loop with the block inside it (13C, C,
// D, H) when that fits, or else the block alone, one N count at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "masstools/comp_elements.h"

namespace masstools::detail {

void* allocate_table_bytes(std::size_t bytes);
void free_table_bytes(void* p) noexcept;

// Allocates the table's large arrays in whole 2 MiB blocks and asks for huge pages: the
// build touches every byte of tens of megabytes once, and on some machines a fault per
// 4 KiB page costs more than the rest of the build.
template <class T>
struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <class U>
    TableAllocator(const TableAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(allocate_table_bytes(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { free_table_bytes(p); }
    template <class U>
    bool operator==(const TableAllocator<U>&) const noexcept
    {
        return true;
    }
};
template <class T>
using TableVector = std::vector<T, TableAllocator<T>>;

// Ascending values with an index of equal cells over their span, about one value a cell,
// so that finding x among them, and the values on either side of it, reads the cell's
// start and a line of values whatever their number.
class SortedIndex {
public:
    void build(const TableVector<double>& values);

    struct Place {
        std::size_t position;  // values <= x (or < x with strict)
        double below;          // the value just before that position, or -infinity
        double above;          // the value at that position, or +infinity
    };
    Place find(double x, bool strict) const
    {
        if (size_ == 0 || !(x >= lowest_))
            return find_outside();
        // Values of an earlier cell lie below x and those of a later one above it, as the
        // cell grows with the value: x's place is within its cell.
        const std::size_t cell = cell_of(x);
        const std::uint32_t first = starts_[cell], last = starts_[cell + 1];
        std::uint32_t k = first;
        if (last - first > LINEAR_VALUES)
            k = find_in_cell(first, last, x, strict);
        else if (strict)
            while (k < last && values_[k] < x)
                ++k;
        else
            while (k < last && values_[k] <= x)
                ++k;
        return Place{k, k > 0 ? values_[k - 1] : minus_infinity(), k < size_ ? values_[k] : plus_infinity()};
    }

    // Asks the memory for the cell find(x) will read first (not its values: finding them
    // would wait for the cell).
    void prefetch(double x) const
    {
        if (size_ != 0 && x >= lowest_)
            __builtin_prefetch(&starts_[cell_of(x)]);
    }

private:
    static constexpr std::uint32_t LINEAR_VALUES = 8;
    static double minus_infinity();
    static double plus_infinity();
    std::size_t cell_of(double x) const
    {
        const double t = (x - lowest_) * scale_;
        return t < last_cell_ ? static_cast<std::size_t>(t) : cells_ - 1;
    }
    Place find_outside() const;
    std::uint32_t find_in_cell(std::uint32_t first, std::uint32_t last, double x, bool strict) const;

    const double* values_ = nullptr;  // the vector's elements: they stay put when it moves
    std::uint32_t size_ = 0;
    std::size_t cells_ = 0;
    double lowest_ = 0.0;
    double scale_ = 0.0;
    double last_cell_ = 0.0;
    TableVector<std::uint32_t> starts_;  // each cell's first value; cells_ + 1 of them
};

struct InnerBlock {
    // The rows' ranges: first count and number of counts.
    int k0, nk;  // 13C
    int c0, nc;  // C
    int d0, nd;  // D
    int h0, nh;  // H
    int n0, nn;  // N, when the table folds the N loop in; else 0 and 1

    // Whether the table settles the N loop (its room is left by the rows outside N) or one
    // N count's block (the room is left by the rows outside 13C, N included).
    bool folds_n = false;

    // Each row's share of 2 * RDB - 2 per atom, 0 for the rows the table holds.
    std::array<int, COMP_ELEMENT_COUNT> outer_rdb_factor{};

    // Each block visited evaluates `always`, whatever the room.
    std::uint64_t always = 0;
    // Besides, the table evaluates one count for each of these points not above the room.
    TableVector<double> evaluated;
    SortedIndex evaluated_index;

    // With N folded: the N loop ends after count n0 + j once the room is below breaks[j],
    // i.e. once the last 13C count's C loop stops at its first count.
    std::vector<double> breaks;
    // For the last block the loop visits when it runs to its end: the room past which the
    // C loop of the last 13C count runs beyond each C count.
    std::vector<double> last_stops;

    // The inner compositions that can pass the rules on C, H (and N, when folded), by
    // mass (entry_mass, apart so that finding the window reads masses only), in two parts
    // by the parity of their share of 2 * RDB - 2 when the search decides the RDB rule on
    // integers (else all in the first part). open_from: the room from which the walk
    // reaches the composition at all (its C loop runs that far, and with N folded, the N
    // loop too).
    struct Entry {
        double open_from;
        std::uint32_t walk;  // place in the walk
        std::int32_t rdb;
        std::int32_t c;
        std::int32_t n;
    };
    TableVector<Entry> entries[2];
    TableVector<double> entry_mass[2];
    SortedIndex entry_index[2];

    // Decodes a walk index into the counts (N too, when folded).
    void counts_of(std::uint32_t walk, Composition& counts) const;
};

// A table of more entries than this is not built: its memory and its build time.
inline constexpr std::size_t MAX_BLOCK_ENTRIES = std::size_t{1} << 22;

// About how many points the table would hold, with the N loop folded in or not (its size
// before the size limit): what its build costs.
double estimate_table_points(const ElementRanges& ranges, double reach, bool fold_n);

// Builds the table for these ranges. reach: a room no block of the search can exceed, so
// that nothing above it is kept. by_parity: split the entries by RDB parity. fold_n: fold
// the N loop in, if the table stays within its size limit. False when even the block
// alone is too large. threads: how many may share the build.
bool build_inner_block(const ElementRanges& ranges, double reach, bool by_parity, bool fold_n, int threads,
                       InnerBlock& block);

}  // namespace masstools::detail
