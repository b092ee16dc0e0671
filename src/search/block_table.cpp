#include "search/block_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <future>
#include <limits>
#include <new>
#include <system_error>

#include <sys/mman.h>

#include "masstools/formula_rules.h"

namespace masstools::detail {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

}  // namespace

void* allocate_table_bytes(std::size_t bytes)
{
    void* p = nullptr;
    if (bytes >= HUGE_PAGE) {
        const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        p = std::aligned_alloc(HUGE_PAGE, rounded);
#ifdef MADV_HUGEPAGE
        if (p != nullptr)
            madvise(p, rounded, MADV_HUGEPAGE);  // only advice: without it the pages are small
#endif
    } else {
        p = std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void free_table_bytes(void* p) noexcept
{
    std::free(p);
}

double SortedIndex::minus_infinity()
{
    return -std::numeric_limits<double>::infinity();
}

double SortedIndex::plus_infinity()
{
    return std::numeric_limits<double>::infinity();
}

void SortedIndex::build(const TableVector<double>& values)
{
    values_ = values.data();
    size_ = static_cast<std::uint32_t>(values.size());
    starts_.clear();
    cells_ = 0;
    if (values.empty())
        return;
    lowest_ = values.front();
    const double span = values.back() - lowest_;
    cells_ = values.size();
    scale_ = span > 0.0 ? static_cast<double>(cells_) / span : 0.0;
    last_cell_ = static_cast<double>(cells_ - 1);
    starts_.resize(cells_ + 1);
    // A value's cell only grows with the value, so one pass finds each cell's first value;
    // an empty cell starts where the next one does.
    std::size_t i = 0;
    for (std::size_t cell = 0; cell < cells_; ++cell) {
        starts_[cell] = static_cast<std::uint32_t>(i);
        while (i < values.size() && cell_of(values[i]) == cell)
            ++i;
    }
    starts_[cells_] = size_;
}

SortedIndex::Place SortedIndex::find_outside() const
{
    // Empty, or x below the lowest value (or NaN): nothing lies at or below it.
    return Place{0, minus_infinity(), size_ != 0 ? values_[0] : plus_infinity()};
}

std::uint32_t SortedIndex::find_in_cell(std::uint32_t first, std::uint32_t last, double x, bool strict) const
{
    const double* begin = values_ + first;
    const double* end = values_ + last;
    const double* at = strict ? std::lower_bound(begin, end, x) : std::upper_bound(begin, end, x);
    return first + static_cast<std::uint32_t>(at - begin);
}

void InnerBlock::counts_of(std::uint32_t walk, Composition& counts) const
{
    counts[row_index(CompRow::H)] = h0 + static_cast<int>(walk % static_cast<std::uint32_t>(nh));
    walk /= static_cast<std::uint32_t>(nh);
    counts[row_index(CompRow::D)] = d0 + static_cast<int>(walk % static_cast<std::uint32_t>(nd));
    walk /= static_cast<std::uint32_t>(nd);
    counts[row_index(CompRow::C)] = c0 + static_cast<int>(walk % static_cast<std::uint32_t>(nc));
    walk /= static_cast<std::uint32_t>(nc);
    counts[row_index(CompRow::C13)] = k0 + static_cast<int>(walk % static_cast<std::uint32_t>(nk));
    if (folds_n)
        counts[row_index(CompRow::N)] = n0 + static_cast<int>(walk / static_cast<std::uint32_t>(nk));
}

namespace {

// Hands emit(j, i, key) the values key(j, i) of `copies` ascending sequences of `length`
// values each, in ascending order, up to the first value above `last` in each.
template <class Key, class Emit>
void merge_copies(std::size_t copies, std::size_t length, Key key, double last, Emit emit)
{
    struct Head {
        double key;
        std::size_t copy;
        std::size_t i;
    };
    auto later = [](const Head& a, const Head& b) { return a.key > b.key; };
    std::vector<Head> heap;
    for (std::size_t j = 0; j < copies; ++j)
        if (length > 0 && key(j, 0) <= last)
            heap.push_back(Head{key(j, 0), j, 0});
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        Head& head = heap.back();
        emit(head.copy, head.i, head.key);
        if (++head.i < length && (head.key = key(head.copy, head.i)) <= last)
            std::push_heap(heap.begin(), heap.end(), later);
        else
            heap.pop_back();
    }
}

// One composition of the block alone (13C, C, D, H).
struct BlockEntry {
    double mass;
    double c_stop;
    std::uint32_t walk;
    std::int32_t c;
    std::int32_t h;
    long long rdb;
};

}  // namespace

double estimate_table_points(const ElementRanges& ranges, double reach, bool fold_n)
{
    const ElementRange k = ranges[row_index(CompRow::C13)], c = ranges[row_index(CompRow::C)],
                       d = ranges[row_index(CompRow::D)], h = ranges[row_index(CompRow::H)],
                       n = ranges[row_index(CompRow::N)];
    const double nk = k.max - k.min + 1.0, nc = c.max - c.min + 1.0, nd = d.max - d.min + 1.0,
                 nh = h.max - h.min + 1.0, nn = fold_n ? n.max - n.min + 1.0 : 1.0;
    if (nn * nk * nc * nd > 1048576.0)
        return nn * nk * nc * nd * nh;  // too many to count: all of them
    const double m13 = COMP_ELEMENTS[row_index(CompRow::C13)].mass, mc = COMP_ELEMENTS[row_index(CompRow::C)].mass,
                 md = COMP_ELEMENTS[row_index(CompRow::D)].mass, mh = COMP_ELEMENTS[row_index(CompRow::H)].mass,
                 mn = COMP_ELEMENTS[row_index(CompRow::N)].mass;
    // Per N count and per (13C, C, D): the H counts whose mass stays within reach.
    double points = 0.0;
    for (double j = 0; j < nn; ++j)
        for (double kk = k.min; kk <= k.max; ++kk)
            for (double cc = c.min; cc <= c.max; ++cc)
                for (double dd = d.min; dd <= d.max; ++dd) {
                    const double room = reach - j * mn - kk * m13 - cc * mc - dd * md - h.min * mh;
                    if (room >= 0.0)
                        points += std::min(nh, std::floor(room / mh) + 1.0);
                }
    return points;
}

bool build_inner_block(const ElementRanges& ranges, double reach, bool by_parity, bool fold_n, int threads,
                       InnerBlock& block)
{
    const ElementRange k = ranges[row_index(CompRow::C13)], c = ranges[row_index(CompRow::C)],
                       d = ranges[row_index(CompRow::D)], h = ranges[row_index(CompRow::H)],
                       n = ranges[row_index(CompRow::N)];
    block.k0 = k.min;
    block.c0 = c.min;
    block.d0 = d.min;
    block.h0 = h.min;
    const double nk = k.max - k.min + 1.0, nc = c.max - c.min + 1.0, nd = d.max - d.min + 1.0,
                 nh = h.max - h.min + 1.0, nn = n.max - n.min + 1.0;
    const double grid = nk * nc * nd * nh;
    if (grid > static_cast<double>(MAX_BLOCK_ENTRIES))
        return false;
    block.nk = static_cast<int>(nk);
    block.nc = static_cast<int>(nc);
    block.nd = static_cast<int>(nd);
    block.nh = static_cast<int>(nh);

    const double m13 = COMP_ELEMENTS[row_index(CompRow::C13)].mass, mc = COMP_ELEMENTS[row_index(CompRow::C)].mass,
                 md = COMP_ELEMENTS[row_index(CompRow::D)].mass, mh = COMP_ELEMENTS[row_index(CompRow::H)].mass,
                 mn = COMP_ELEMENTS[row_index(CompRow::N)].mass;
    const double minus_infinity = -std::numeric_limits<double>::infinity();

    // The C loop of 13C count kk stops after C count cc once the block's lightest remaining
    // choice there, the last D count with the first H count, lies above the window.
    auto stop_mass = [&](int kk, int cc) { return kk * m13 + cc * mc + d.max * md + h.min * mh; };
    std::vector<double> last_stop;
    for (int ci = 0; ci < block.nc; ++ci)
        last_stop.push_back(stop_mass(k.max, c.min + ci));

    // The block alone. An evaluated (13C, C, D) evaluates its first H count, and the next
    // one for every H count whose mass stayed inside the window: a point per H count after
    // the first, and the point from which the C loop reaches that C count at all. Nothing
    // above the reach ever counts.
    block.always = static_cast<std::uint64_t>(block.nk) * static_cast<std::uint64_t>(block.nd);
    std::vector<double> points;
    std::vector<BlockEntry> entries;
    std::uint32_t walk = 0;
    for (int ki = 0; ki < block.nk; ++ki) {
        for (int ci = 0; ci < block.nc; ++ci) {
            const double stop = ci == 0 ? minus_infinity : stop_mass(k.min + ki, c.min + ci - 1);
            for (int di = 0; di < block.nd; ++di, walk += static_cast<std::uint32_t>(block.nh)) {
                const double inner = (k.min + ki) * m13 + (c.min + ci) * mc + (d.min + di) * md;
                if (ci > 0 && stop <= reach)
                    points.push_back(stop);
                for (int hi = 0; hi < block.nh; ++hi) {
                    const double with_h = inner + (h.min + hi) * mh;
                    if (with_h > reach)
                        break;  // and so are the later H counts
                    if (hi + 1 < block.nh && std::max(stop, with_h) <= reach)
                        points.push_back(std::max(stop, with_h));
                    Composition counts{};
                    counts[row_index(CompRow::C)] = c.min + ci;
                    counts[row_index(CompRow::H)] = h.min + hi;
                    if (!plausible(counts))
                        continue;  // the H/C rule: it never passes, whatever the other rows
                    // Valence - 2 of C and 13C is 2, of H and D -1. Used only when every
                    // RDB sum of the search is small, which the caller checks.
                    const long long rdb = 2LL * (k.min + ki) + 2LL * (c.min + ci) - (d.min + di) - (h.min + hi);
                    entries.push_back(
                        BlockEntry{with_h, stop, walk + static_cast<std::uint32_t>(hi), c.min + ci, h.min + hi, rdb});
                }
            }
        }
    }
    std::sort(points.begin(), points.end());
    std::sort(entries.begin(), entries.end(), [](const BlockEntry& a, const BlockEntry& b) { return a.mass < b.mass; });

    // With N folded, copy j of the block is N count n0 + j: its masses shifted by that
    // many N, and visited only while the N loop has not ended before it.
    std::size_t folded_points = 0, folded_entries = 0;
    for (double j = 0; j < nn && fold_n && folded_points + folded_entries <= 2 * MAX_BLOCK_ENTRIES; ++j) {
        const double shift = j * mn;  // beyond N's least count
        folded_points += static_cast<std::size_t>(
            std::upper_bound(points.begin(), points.end(), reach - shift) - points.begin());
        folded_entries += static_cast<std::size_t>(
            std::upper_bound(entries.begin(), entries.end(), reach - shift,
                             [](double x, const BlockEntry& e) { return x < e.mass; }) -
            entries.begin());
    }
    block.folds_n = fold_n && nn * grid < 4294967296.0 && folded_points + folded_entries <= 2 * MAX_BLOCK_ENTRIES;
    if (!block.folds_n) {
        folded_points = points.size();
        folded_entries = entries.size();
    }
    block.n0 = block.folds_n ? n.min : 0;
    block.nn = block.folds_n ? static_cast<int>(nn) : 1;
    const double n_mass = block.folds_n ? mn : 0.0;
    // The room before N can exceed the block's by N's least mass.
    const double table_reach = reach + n.min * n_mass;

    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i) {
        const auto row = static_cast<CompRow>(i);
        const bool held = row == CompRow::C13 || row == CompRow::C || row == CompRow::D || row == CompRow::H ||
                          (row == CompRow::N && block.folds_n);
        block.outer_rdb_factor[i] = held ? 0 : static_cast<int>(COMP_ELEMENTS[i].rdb_factor);
    }

    block.breaks.clear();
    if (block.folds_n)
        for (int j = 0; j < block.nn; ++j)
            block.breaks.push_back(last_stop[0] + (block.n0 + j) * mn);
    block.last_stops = last_stop;
    for (double& stop : block.last_stops)
        stop += (block.n0 + block.nn - 1) * n_mass;

    // Copy j of the block is N count n0 + j: its masses shifted by that many N, and
    // visited only from the room where the N loop has not ended before it. Each copy is
    // ascending, so the table is their merge.
    const std::size_t copies = static_cast<std::size_t>(block.nn);
    std::vector<double> shift(copies), visited_from(copies);
    for (std::size_t j = 0; j < copies; ++j) {
        shift[j] = (block.n0 + static_cast<int>(j)) * n_mass;
        visited_from[j] = j > 0 ? block.breaks[j - 1] : minus_infinity;
    }
    auto build_points = [&] {
        block.evaluated.clear();
        block.evaluated.reserve(folded_points);
        auto point = [&](std::size_t j, std::size_t i) { return std::max(points[i] + shift[j], visited_from[j]); };
        merge_copies(copies, points.size(), point, table_reach,
                     [&](std::size_t, std::size_t, double q) { block.evaluated.push_back(q); });
        block.evaluated_index.build(block.evaluated);
    };

    auto build_entries = [&] {
        for (int part = 0; part < 2; ++part) {
            block.entries[part].clear();
            block.entry_mass[part].clear();
            block.entries[part].reserve(by_parity ? folded_entries / 2 + 1024 : folded_entries);
            block.entry_mass[part].reserve(block.entries[part].capacity());
        }
        auto shifted_mass = [&](std::size_t j, std::size_t i) { return entries[i].mass + shift[j]; };
        merge_copies(
            copies, entries.size(), shifted_mass, table_reach, [&](std::size_t j, std::size_t i, double mass) {
                const BlockEntry& e = entries[i];
                const int nj = block.n0 + static_cast<int>(j);
                if (block.folds_n) {
                    Composition counts{};
                    counts[row_index(CompRow::C)] = e.c;
                    counts[row_index(CompRow::H)] = e.h;
                    counts[row_index(CompRow::N)] = nj;
                    if (!plausible(counts))
                        return;  // the N/C rule
                }
                // N's share is 1. Wraps only in searches that do not use it.
                const auto rdb = static_cast<std::int32_t>(e.rdb + (block.folds_n ? nj : 0));
                const int part = by_parity ? (rdb & 1) : 0;
                block.entry_mass[part].push_back(mass);
                block.entries[part].push_back(
                    InnerBlock::Entry{std::max(e.c_stop + shift[j], visited_from[j]),
                                      e.walk + static_cast<std::uint32_t>(j) * static_cast<std::uint32_t>(grid), rdb,
                                      e.c, nj});
            });
        for (int part = 0; part < 2; ++part)
            block.entry_index[part].build(block.entry_mass[part]);
    };

    // The two halves share nothing but what is read above.
    std::future<void> entries_built;
    if (threads > 1) {
        try {
            entries_built = std::async(std::launch::async, build_entries);
        } catch (const std::system_error&) {
            // no thread to spare: build them here
        }
    }
    build_points();
    if (entries_built.valid())
        entries_built.get();
    else
        build_entries();
    return true;
}

}  // namespace masstools::detail
