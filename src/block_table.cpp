#include "block_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "masstools/formula_rules.h"

namespace masstools::detail {

void SortedIndex::build(const std::vector<double>& values)
{
    values_ = values.data();
    size_ = values.size();
    buckets_.clear();
    if (values.empty())
        return;
    lowest_ = values.front();
    const double span = values.back() - lowest_;
    const std::size_t buckets = std::max<std::size_t>(1, values.size() / 2);
    scale_ = span > 0.0 ? static_cast<double>(buckets) / span : 0.0;
    buckets_.assign(buckets, Bucket{});
    last_bucket_ = static_cast<double>(buckets - 1);
    const double infinity = std::numeric_limits<double>::infinity();
    // A value's bucket only grows with the value, so each bucket's values are found in one
    // pass; an empty bucket starts where the next one does.
    std::size_t i = 0;
    for (std::size_t b = 0; b < buckets; ++b) {
        Bucket& bucket = buckets_[b];
        bucket.start = static_cast<std::uint32_t>(i);
        while (i < values.size() && bucket_of(values[i]) == b)
            ++i;
        bucket.count = static_cast<std::uint32_t>(i - bucket.start);
        bucket.below = bucket.start > 0 ? values[bucket.start - 1] : -infinity;
        bucket.above = i < values.size() ? values[i] : infinity;
        if (bucket.count <= INLINE_VALUES)
            std::copy(values.begin() + bucket.start, values.begin() + static_cast<std::ptrdiff_t>(i), bucket.values);
    }
}

SortedIndex::Place SortedIndex::find_outside(double x) const
{
    const double infinity = std::numeric_limits<double>::infinity();
    if (size_ == 0)
        return Place{0, -infinity, infinity};
    (void)x;  // below the lowest value, or NaN: nothing lies at or below it
    return Place{0, -infinity, values_[0]};
}

SortedIndex::Place SortedIndex::find_in_values(const Bucket& bucket, double x, bool strict) const
{
    const double* first = values_ + bucket.start;
    const double* end = first + bucket.count;
    const std::size_t k =
        static_cast<std::size_t>((strict ? std::lower_bound(first, end, x) : std::upper_bound(first, end, x)) - first);
    return Place{bucket.start + k, k > 0 ? first[k - 1] : bucket.below, k < bucket.count ? first[k] : bucket.above};
}

void InnerBlock::counts_of(std::uint32_t walk, Composition& counts) const
{
    counts[row_index(CompRow::H)] = h0 + static_cast<int>(walk % static_cast<std::uint32_t>(nh));
    walk /= static_cast<std::uint32_t>(nh);
    counts[row_index(CompRow::D)] = d0 + static_cast<int>(walk % static_cast<std::uint32_t>(nd));
    walk /= static_cast<std::uint32_t>(nd);
    counts[row_index(CompRow::C)] = c0 + static_cast<int>(walk % static_cast<std::uint32_t>(nc));
    counts[row_index(CompRow::C13)] = k0 + static_cast<int>(walk / static_cast<std::uint32_t>(nc));
}

namespace {

// The H/C ratio rule, the only plausibility rule on C and H alone; as plausible() has it.
bool hydrogen_carbon_ok(int c, int h)
{
    Composition counts{};
    counts[row_index(CompRow::C)] = c;
    counts[row_index(CompRow::H)] = h;
    return plausible(counts);
}

}  // namespace

bool build_inner_block(const ElementRanges& ranges, InnerBlock& block)
{
    const ElementRange k = ranges[row_index(CompRow::C13)], c = ranges[row_index(CompRow::C)],
                       d = ranges[row_index(CompRow::D)], h = ranges[row_index(CompRow::H)];
    block.k0 = k.min;
    block.c0 = c.min;
    block.d0 = d.min;
    block.h0 = h.min;
    const double nk = k.max - k.min + 1.0, nc = c.max - c.min + 1.0, nd = d.max - d.min + 1.0,
                 nh = h.max - h.min + 1.0;
    if (nk * nc * nd * nh > static_cast<double>(MAX_BLOCK_ENTRIES))
        return false;
    block.nk = static_cast<int>(nk);
    block.nc = static_cast<int>(nc);
    block.nd = static_cast<int>(nd);
    block.nh = static_cast<int>(nh);
    const std::size_t entries = static_cast<std::size_t>(nk * nc * nd * nh);

    const double m13 = COMP_ELEMENTS[row_index(CompRow::C13)].mass, mc = COMP_ELEMENTS[row_index(CompRow::C)].mass,
                 md = COMP_ELEMENTS[row_index(CompRow::D)].mass, mh = COMP_ELEMENTS[row_index(CompRow::H)].mass;
    const double minus_infinity = -std::numeric_limits<double>::infinity();

    // The C loop of 13C count kk stops after C count cc once the block's lightest remaining
    // choice there, the last D count with the first H count, lies above the window.
    auto stop_mass = [&](int kk, int cc) { return kk * m13 + cc * mc + d.max * md + h.min * mh; };
    block.c_stop.resize(static_cast<std::size_t>(block.nk) * static_cast<std::size_t>(block.nc));
    for (int ki = 0; ki < block.nk; ++ki)
        for (int ci = 0; ci < block.nc; ++ci)
            block.c_stop[static_cast<std::size_t>(ki * block.nc + ci)] =
                ci == 0 ? minus_infinity : stop_mass(k.min + ki, c.min + ci - 1);
    block.last_stop.clear();
    for (int ci = 0; ci < block.nc; ++ci)
        block.last_stop.push_back(stop_mass(k.max, c.min + ci));

    // An evaluated (13C, C, D) evaluates its first H count, and the next one for every H
    // count whose mass stayed inside the window: a point per H count after the first.
    block.always = static_cast<std::uint64_t>(block.nk) * static_cast<std::uint64_t>(block.nd);
    block.evaluated.clear();
    block.evaluated.reserve(entries);
    struct Entry {
        double mass;
        std::uint32_t walk;
    };
    std::vector<Entry> all;
    all.reserve(entries);
    std::uint32_t walk = 0;
    for (int ki = 0; ki < block.nk; ++ki) {
        for (int ci = 0; ci < block.nc; ++ci) {
            const double stop = block.c_stop[static_cast<std::size_t>(ki * block.nc + ci)];
            for (int di = 0; di < block.nd; ++di) {
                const double inner = (k.min + ki) * m13 + (c.min + ci) * mc + (d.min + di) * md;
                if (ci > 0)
                    block.evaluated.push_back(stop);
                for (int hi = 0; hi < block.nh; ++hi) {
                    const double with_h = inner + (h.min + hi) * mh;
                    if (hi + 1 < block.nh)
                        block.evaluated.push_back(std::max(stop, with_h));
                    all.push_back(Entry{with_h, walk++});
                }
            }
        }
    }
    std::sort(block.evaluated.begin(), block.evaluated.end());
    block.evaluated_index.build(block.evaluated);

    std::sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.mass < b.mass; });
    block.entries.resize(entries);
    block.entry_mass.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        Composition counts{};
        block.counts_of(all[i].walk, counts);
        const int cc = counts[row_index(CompRow::C)], hh = counts[row_index(CompRow::H)];
        // Valence - 2 of C and 13C is 2, of H and D -1.
        // Used only when every RDB sum of the search is small; zero stands for the others.
        const long long rdb = 2LL * counts[row_index(CompRow::C13)] + 2LL * cc - counts[row_index(CompRow::D)] - hh;
        const bool small = rdb > -(1LL << 29) && rdb < (1LL << 29);
        block.entries[i] = InnerBlock::Entry{all[i].mass, all[i].walk, small ? static_cast<std::int32_t>(rdb) : 0,
                                             hydrogen_carbon_ok(cc, hh) ? 1u : 0u};
        block.entry_mass[i] = all[i].mass;
    }
    block.entry_index.build(block.entry_mass);
    return true;
}

}  // namespace masstools::detail
