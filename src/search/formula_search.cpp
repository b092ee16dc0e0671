// The walk: elements ordered by descending mass, heaviest outermost. Each loop runs only
// over the counts for which the mass so far plus the lightest and the heaviest the inner
// elements can still add reaches the window, so a branch that cannot reach it is never
// entered, whatever the ranges; the innermost loop's bounds are then a division. The few
// lightest elements (H, C, D, 13C in an organic alphabet) are not walked: a table of their
// sums, sorted by mass, is built once per search, and each outer composition finds its
// matches by a binary search and a scan over exactly the entries inside the window. So the
// work is the outer compositions that reach the window (few, as the heavy elements' counts
// are small) plus the candidates themselves, instead of the product of the ranges. The table
// takes as many of the lightest elements as fit in TABLE_ENTRIES; measured on the 14 finder
// rows at 600 u (bench/formula_search_bench.cpp), a table of 2^16..2^18 entries is where
// building it and walking the outer loops cost about the same.
#include "masstools/formula_search.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace masstools {

namespace {

constexpr std::uint64_t TABLE_ENTRIES = 1u << 18;

struct Level {
    std::size_t entry;  // alphabet position
    double mass;
    long long lo;
    long long hi;
};

struct TableEntry {
    double mass;
    std::uint32_t index;  // mixed radix over the table's levels, the first most significant
};

struct Walk {
    const FormulaSearchRequest& request;
    FormulaSink& sink;
    std::vector<Level> outer;
    std::vector<Level> inner;  // settled from the table
    std::vector<double> rest_min;  // what the levels from d on (and the table) add at least
    std::vector<double> rest_max;
    std::vector<TableEntry> table;
    std::vector<std::uint32_t> strides;
    std::vector<int> counts;
    double margin = 0.0;  // sums in another order differ by less than this
    FormulaSearchResult result;

    void evaluate()
    {
        double mass = 0.0;
        const Alphabet& a = request.alphabet;
        for (std::size_t i = 0; i < a.size(); ++i)
            mass += counts[i] * a[i].element.mass;
        if (!(mass >= request.lower && mass <= request.upper))
            return;
        ++result.evaluated;
        const std::int64_t twice = twice_rdb(a, counts);
        if (!rdb_passes(twice, request.rdb) || !passes_rules(request.rules, a, counts))
            return;
        ++result.found;
        sink.candidate(request, FormulaCandidate{counts, mass, static_cast<double>(twice) * 0.5});
    }

    void settle_from_table(double base)
    {
        const double from = request.lower - base - margin;
        const double to = request.upper - base + margin;
        auto it = std::lower_bound(table.begin(), table.end(), from,
                                   [](const TableEntry& e, double m) { return e.mass < m; });
        for (; it != table.end() && it->mass <= to; ++it) {
            std::uint32_t index = it->index;
            for (std::size_t k = 0; k < inner.size(); ++k) {
                counts[inner[k].entry] = static_cast<int>(inner[k].lo + index / strides[k]);
                index %= strides[k];
            }
            evaluate();
        }
    }

    void walk(std::size_t d, double base)
    {
        if (d == outer.size()) {
            if (inner.empty())
                evaluate();
            else
                settle_from_table(base);
            return;
        }
        const Level& l = outer[d];
        long long lo = l.lo;
        long long hi = l.hi;
        const double need = (request.lower - margin - base - rest_max[d + 1]) / l.mass;
        const double room = (request.upper + margin - base - rest_min[d + 1]) / l.mass;
        if (need > static_cast<double>(lo))
            lo = need > static_cast<double>(hi) ? hi + 1 : static_cast<long long>(std::ceil(need));
        if (room < static_cast<double>(hi))
            hi = room < static_cast<double>(lo) ? lo - 1 : static_cast<long long>(std::floor(room));
        for (long long n = lo; n <= hi; ++n) {
            counts[l.entry] = static_cast<int>(n);
            walk(d + 1, base + static_cast<double>(n) * l.mass);
        }
        counts[l.entry] = static_cast<int>(l.lo);
    }
};

}  // namespace

FormulaSearchError check_formula_request(const FormulaSearchRequest& request)
{
    if (!std::isfinite(request.lower) || !std::isfinite(request.upper))
        return FormulaSearchError::not_finite;
    if (request.alphabet.empty())
        return FormulaSearchError::empty_alphabet;
    for (const AlphabetEntry& e : request.alphabet) {
        if (!std::isfinite(e.element.mass))
            return FormulaSearchError::not_finite;
        if (!(e.element.mass > 0.0))
            return FormulaSearchError::bad_mass;
        if (e.range.min < 0 || e.range.max < 0 || e.range.min > MAX_ATOM_COUNT || e.range.max > MAX_ATOM_COUNT)
            return FormulaSearchError::range_out_of_bounds;
        if (e.range.min > e.range.max)
            return FormulaSearchError::reversed_range;
    }
    return FormulaSearchError::none;
}

FormulaSearchResult find_formulas(const FormulaSearchRequest& request, FormulaSink& sink)
{
    Walk w{request, sink, {}, {}, {}, {}, {}, {}, {}, 0.0, {}};
    w.result.error = check_formula_request(request);
    if (w.result.error != FormulaSearchError::none || request.lower > request.upper)
        return w.result;
    const Alphabet& a = request.alphabet;
    w.margin = 1e-9 * (1.0 + std::fabs(request.upper));

    // Counts no composition in the window can have are cut off first, so that the table's
    // size and the walk's bounds see only reachable counts.
    double least = 0.0;
    for (const AlphabetEntry& e : a)
        least += e.range.min * e.element.mass;
    std::vector<Level> levels;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double m = a[i].element.mass;
        const double own = a[i].range.min * m;
        const double fit = std::floor((request.upper + w.margin - (least - own)) / m);
        long long hi = a[i].range.max;
        if (fit < static_cast<double>(hi))
            hi = static_cast<long long>(std::max(fit, -1.0));
        if (hi < a[i].range.min)
            return w.result;
        levels.push_back(Level{i, m, a[i].range.min, hi});
    }
    std::stable_sort(levels.begin(), levels.end(), [](const Level& x, const Level& y) { return x.mass > y.mass; });

    // The lightest elements whose count combinations fit the table.
    std::size_t split = levels.size();
    std::uint64_t entries = 1;
    while (split > 0) {
        const std::uint64_t width = static_cast<std::uint64_t>(levels[split - 1].hi - levels[split - 1].lo + 1);
        if (entries * width > TABLE_ENTRIES)
            break;
        entries *= width;
        --split;
    }
    if (split == levels.size() || entries < 2)
        split = levels.size();
    w.outer.assign(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(split));
    w.inner.assign(levels.begin() + static_cast<std::ptrdiff_t>(split), levels.end());

    w.counts.resize(a.size());
    for (const Level& l : levels)
        w.counts[l.entry] = static_cast<int>(l.lo);

    double outer_min = 0.0, outer_max = 0.0;
    for (const Level& l : w.outer) {
        outer_min += static_cast<double>(l.lo) * l.mass;
        outer_max += static_cast<double>(l.hi) * l.mass;
    }
    double table_min = 0.0, table_max = 0.0;
    if (!w.inner.empty()) {
        w.strides.assign(w.inner.size(), 1);
        for (std::size_t k = w.inner.size() - 1; k > 0; --k)
            w.strides[k - 1] = w.strides[k] * static_cast<std::uint32_t>(w.inner[k].hi - w.inner[k].lo + 1);
        const double keep_from = request.lower - outer_max - w.margin;
        const double keep_to = request.upper - outer_min + w.margin;
        w.table.reserve(static_cast<std::size_t>(entries));
        for (std::uint32_t index = 0; index < entries; ++index) {
            double mass = 0.0;
            std::uint32_t rest = index;
            for (std::size_t k = 0; k < w.inner.size(); ++k) {
                mass += static_cast<double>(w.inner[k].lo + rest / w.strides[k]) * w.inner[k].mass;
                rest %= w.strides[k];
            }
            if (mass >= keep_from && mass <= keep_to)
                w.table.push_back(TableEntry{mass, index});
        }
        if (w.table.empty())
            return w.result;
        std::sort(w.table.begin(), w.table.end(), [](const TableEntry& x, const TableEntry& y) {
            return x.mass < y.mass || (x.mass == y.mass && x.index < y.index);
        });
        table_min = w.table.front().mass;
        table_max = w.table.back().mass;
    }
    w.rest_min.assign(w.outer.size() + 1, table_min);
    w.rest_max.assign(w.outer.size() + 1, table_max);
    for (std::size_t d = w.outer.size(); d > 0; --d) {
        w.rest_min[d - 1] = w.rest_min[d] + static_cast<double>(w.outer[d - 1].lo) * w.outer[d - 1].mass;
        w.rest_max[d - 1] = w.rest_max[d] + static_cast<double>(w.outer[d - 1].hi) * w.outer[d - 1].mass;
    }
    w.walk(0, 0.0);
    return w.result;
}

}  // namespace masstools
