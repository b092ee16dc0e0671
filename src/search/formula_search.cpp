// The walk: elements ordered by descending mass, heaviest outermost. Each loop runs only
// over the counts for which the mass so far plus the lightest and the heaviest the inner
// elements can still add reaches the window, so a branch that cannot reach it is never
// entered, whatever the ranges; the innermost loop's bounds are then a division. The few
// lightest elements (H, C, D, 13C, N in an organic alphabet) are not walked: a table of their
// sums, sorted by mass, is built once per search, and each outer composition finds its
// matches by a binary search and a scan over exactly the entries inside the window. So the
// work is the outer compositions that reach the window (few, as the heavy elements' counts
// are small) plus the candidates themselves, instead of the product of the ranges. Which
// levels go to the table is planned per search (plan_split): compositions counted on a mass
// grid estimate the walk's steps and the table's entries for each split, and the cheapest
// wins, up to TABLE_ENTRIES. The table is built by loops bounded by the window's upper end
// and ordered by a radix sort (mass_order.h). A lookup
// is one cell of an index over the table's mass range and a short scan, not a binary search
// (which took half the time of the 14 rows at 600 u). With the integer RDB test the table is
// split by the parity of its part of 2 * RDB, and each outer composition reads only the half
// that can give a whole RDB. With a test that needs 2 * RDB >= 0, branches and table entries
// that cannot reach it are left out: they hold nothing that would be evaluated. An entry
// is one mass, its RDB part and its packed counts in 16 bytes, marked when it fails the
// rules that read only the table's elements (H/C, for one), so that most compositions
// failing the rules are counted without a check; the walk queues its lookups to ask the
// memory for the index and the entries ahead of them.
#include "masstools/formula_search.h"

#include "search/block_table.h"
#include "search/mass_order.h"
#include "search/size_estimate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace masstools {

namespace {

using detail::TableVector;

// At most this many table entries, some 40 bytes each with four levels: 16 elements at 900 u
// need 5.9 million to keep N out of the walk.
constexpr double TABLE_ENTRIES = 1u << 23;
// What building one table entry costs against one step of the walk; measured on the 14
// classic rows and 16 elements at 600 u (an entry is enumerated, sorted and copied once, a
// step is a loop iteration and, at the last level, a lookup).
constexpr double ENTRY_COST = 4.0;
// Bins of the mass grid on which the plan counts compositions.
constexpr std::size_t PLAN_BINS = 1024;

struct Level {
    std::size_t entry;  // alphabet position
    double mass;
    long long lo;
    long long hi;
    std::int64_t step;  // what one atom adds to 2 * RDB: valence - 2
};

// A table entry in one line of the cache with its neighbours: its mass (summed over the
// levels in their order), its part of 2 * RDB and its counts packed into the low 31 bits
// of a word (the plan keeps the table to levels whose ranges fit), the top bit marking an
// entry that fails the rules of the table's elements alone.
struct Entry {
    double mass;
    std::int32_t twice;
    std::uint32_t counts;
};
constexpr std::uint32_t FAILS_RULES = 1u << 31;
constexpr unsigned PACKED_BITS = 31;

// How a level's count sits in an entry's word: its count less the range's least, under
// `mask` from `shift` on.
struct Packing {
    std::size_t entry;
    long long lo;
    unsigned shift;
    std::uint32_t mask;
};

// Compositions of the table's levels sorted by mass (ties by their counts, first level most
// significant), with an index of equal mass cells: first[c] is the first entry at or above
// the cell's lower end.
struct Table {
    TableVector<Entry> entries;
    TableVector<std::uint32_t> first;
    double low = 0.0;
    double per_mass = 0.0;  // cells per u

    // The cell whose first entry a lookup of m starts from: one cell back, so that rounding
    // in the cell's number never skips an entry.
    std::size_t start_cell(double m) const
    {
        if (!(m > low) || entries.empty())
            return 0;  // an empty table has a single, empty cell
        const std::size_t cells = first.size() - 1;
        const double cell = (m - low) * per_mass;
        const std::size_t c = cell >= static_cast<double>(cells) ? cells - 1 : static_cast<std::size_t>(cell);
        return c > 0 ? c - 1 : 0;
    }

    std::size_t first_at_or_above(std::size_t cell, double m) const
    {
        // Masses crowd near whole numbers, so a cell may hold many entries: a binary search
        // up to the start of the cell after next, then a scan where rounding put m beyond it.
        const std::size_t end = first[std::min(cell + 3, first.size() - 1)];
        std::size_t at = static_cast<std::size_t>(
            std::lower_bound(entries.begin() + first[cell], entries.begin() + static_cast<std::ptrdiff_t>(end), m,
                             [](const Entry& e, double x) { return e.mass < x; }) -
            entries.begin());
        while (at < entries.size() && entries[at].mass < m)
            ++at;
        return at;
    }
};

// A lookup of a large table misses the cache twice, on the index and then on the entries:
// the walk queues its lookups and asks the memory for the index when one is queued, for
// the entries HALF_QUEUE lookups later (once the index is in), and settles it QUEUE
// lookups later, in the order queued.
constexpr std::size_t QUEUE = 16;
constexpr std::size_t HALF_QUEUE = QUEUE / 2;

struct Lookup {
    const Table* table;
    double base;  // the outer levels' mass
    std::int64_t twice;
    std::size_t cell;
};

struct Walk {
    // in_table: the alphabet entries the table settles.
    Walk(const FormulaSearchRequest& r, FormulaSink& s, const std::vector<bool>& in_table)
        : request(r), sink(s), rules(r.rules, r.alphabet, in_table, false), table_rules(r.rules, r.alphabet, in_table, true)
    {
    }

    const FormulaSearchRequest& request;
    FormulaSink& sink;
    // The rules split by what they read: those of the table's entries alone are checked
    // once per entry as the table is built (a failing entry is marked), the others here.
    RuleChecker rules;
    RuleChecker table_rules;
    std::vector<Level> outer;
    std::vector<Level> inner;  // settled from the tables
    std::vector<double> rest_min;  // what the levels from d on (and the table) add at least
    std::vector<double> rest_max;
    // The most the levels from d on (and the table) add to 2 * RDB: a branch that cannot
    // reach 0 holds no composition the RDB test passes, so nothing in it is evaluated.
    std::vector<std::int64_t> rest_twice;
    bool tests_rdb = false;  // the RDB test needs 2 * RDB >= 0
    Table tables[2];  // by parity of the RDB part with the integer test; else only the first
    bool by_parity = false;
    std::vector<Packing> packing;  // per inner level
    std::vector<int> counts;
    double margin = 0.0;  // sums in another order differ by less than this
    FormulaSearchResult result;
    // The queued lookups, each with the counts of its outer composition.
    Lookup queue[QUEUE] = {};
    std::vector<int> queued_counts;  // alphabet size per place of the queue
    std::size_t head = 0;
    std::size_t pending = 0;

    double exact_mass(const int* c) const
    {
        double mass = 0.0;
        const Alphabet& a = request.alphabet;
        for (std::size_t i = 0; i < a.size(); ++i)
            mass += c[i] * a[i].element.mass;
        return mass;
    }

    // The window is decided on the exact sum only where the walk's own sum lies within the
    // margin of a bound.
    bool near_bound(double approximate) const
    {
        return approximate - request.lower <= margin || request.upper - approximate <= margin;
    }
    bool exact_in_window(const int* c) const
    {
        const double mass = exact_mass(c);
        return mass >= request.lower && mass <= request.upper;
    }

    // A composition in the window that passed the RDB test (and the table's rules, for one
    // from the table); the exact sum is what the sink gets.
    void accept(const int* c, std::int64_t twice)
    {
        const std::span<const int> all(c, request.alphabet.size());
        if (!rules.first_failed(all).empty())
            return;
        ++result.found;
        sink.candidate(request, Candidate{all, exact_mass(c), static_cast<float>(static_cast<double>(twice) * 0.5)});
    }

    // A composition of the walk alone, without a table.
    void evaluate(const int* c, double approximate, std::int64_t twice)
    {
        if (!rdb_passes(twice, request.rdb) || (near_bound(approximate) && !exact_in_window(c)))
            return;
        ++result.evaluated;
        if (table_rules.first_failed(std::span<const int>(c, request.alphabet.size())).empty())
            accept(c, twice);
    }

    void unpack(const Entry& e, int* c) const
    {
        for (const Packing& p : packing)
            c[p.entry] = static_cast<int>(p.lo + ((e.counts >> p.shift) & p.mask));
    }

    void settle(const Lookup& l, int* c)
    {
        const Table& t = *l.table;
        const double from = request.lower - l.base - margin;
        const double to = request.upper - l.base + margin;
        for (std::size_t at = t.first_at_or_above(l.cell, from); at < t.entries.size() && t.entries[at].mass <= to;
             ++at) {
            // Most entries a lookup finds fail the RDB test: they are dropped before their
            // counts are written.
            const Entry& e = t.entries[at];
            const std::int64_t all = l.twice + e.twice;
            if (!rdb_passes(all, request.rdb))
                continue;
            // An entry failing the table's rules is only counted: its counts are written
            // only where the exact sum must decide the window.
            const bool fails = (e.counts & FAILS_RULES) != 0;
            const bool near = near_bound(l.base + e.mass);
            if (near || !fails)
                unpack(e, c);
            if (near && !exact_in_window(c))
                continue;
            ++result.evaluated;
            if (!fails)
                accept(c, all);
        }
    }

    void settle_first()
    {
        const Lookup& l = queue[head];
        settle(l, &queued_counts[head * counts.size()]);
        head = (head + 1) % QUEUE;
        --pending;
    }

    void queue_lookup(double base, std::int64_t twice)
    {
        if (tests_rdb && twice + rest_twice.back() < 0)
            return;
        if (pending == QUEUE)
            settle_first();
        const std::size_t place = (head + pending) % QUEUE;
        const Table& t = tables[by_parity ? static_cast<std::size_t>(twice & 1) : 0];
        const std::size_t cell = t.start_cell(request.lower - base - margin);
        queue[place] = Lookup{&t, base, twice, cell};
        std::copy(counts.begin(), counts.end(), queued_counts.begin() + static_cast<std::ptrdiff_t>(place * counts.size()));
        __builtin_prefetch(&t.first[cell]);
        if (pending >= HALF_QUEUE) {
            const Lookup& earlier = queue[(place + QUEUE - HALF_QUEUE) % QUEUE];
            const std::uint32_t at = earlier.table->first[earlier.cell];
            if (at < earlier.table->entries.size())
                __builtin_prefetch(&earlier.table->entries[at]);
        }
        ++pending;
    }

    void settle_queued()
    {
        while (pending > 0)
            settle_first();
    }

    void walk(std::size_t d, double base, std::int64_t twice)
    {
        if (tests_rdb && twice + rest_twice[d] < 0)
            return;
        if (d == outer.size()) {
            if (inner.empty())
                evaluate(counts.data(), base, twice);
            else
                queue_lookup(base, twice);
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
            walk(d + 1, base + static_cast<double>(n) * l.mass, twice + n * l.step);
        }
        counts[l.entry] = static_cast<int>(l.lo);
    }
};

// The compositions of the table's levels in the order built: ascending counts, the first
// level most significant.
struct Part {
    TableVector<double> mass;
    TableVector<std::int32_t> twice;
    TableVector<std::uint32_t> code;  // the packed counts and FAILS_RULES
};

// Every composition of the levels from k on whose mass, added to `mass`, stays at or below
// `to`: a loop stops at the first count past it, so the build does not visit the product of
// the ranges. Masses are summed over the levels in their order.
struct Enumerate {
    const std::vector<Level>& levels;
    const std::vector<Packing>& packing;
    const RuleChecker& rules;  // of the levels' elements alone
    std::vector<int> whole;    // the counts by alphabet entry, 0 outside the levels
    double from;
    double to;
    bool by_parity;
    Part* parts;
    std::int64_t least_twice;  // entries below it cannot pass the RDB test whatever the walk adds
    double low;
    double high;
    std::int64_t most_twice = std::numeric_limits<std::int64_t>::min();

    void run(std::size_t k, double mass, std::int64_t twice, std::uint32_t code)
    {
        const Level& l = levels[k];
        const bool last = k + 1 == levels.size();
        const unsigned shift = packing[k].shift;
        for (long long n = l.lo; n <= l.hi; ++n) {
            const double m = mass + static_cast<double>(n) * l.mass;
            if (m > to)
                break;
            whole[l.entry] = static_cast<int>(n);
            const std::uint32_t c = code | static_cast<std::uint32_t>(n - l.lo) << shift;
            if (!last) {
                run(k + 1, m, twice + n * l.step, c);
            } else if (m >= from && twice + n * l.step >= least_twice) {
                const std::int64_t all = twice + n * l.step;
                most_twice = std::max(most_twice, all);
                Part& p = parts[by_parity ? static_cast<std::size_t>(all & 1) : 0];
                p.mass.push_back(m);
                p.twice.push_back(static_cast<std::int32_t>(all));
                const bool fails = !rules.empty() && !rules.first_failed(whole).empty();
                p.code.push_back(c | (fails ? FAILS_RULES : 0));
                low = std::min(low, m);
                high = std::max(high, m);
            }
        }
    }
};

// Sorts one part of the table and indexes it.
void fill(Table& t, const Part& part)
{
    const TableVector<std::uint32_t> order = detail::mass_order(part.mass);
    const std::size_t size = order.size();
    t.entries.reserve(size);
    for (const std::uint32_t i : order)
        t.entries.push_back(Entry{part.mass[i], part.twice[i], part.code[i]});
    if (size == 0) {
        t.first.assign(1, 0);
        return;
    }
    t.low = t.entries.front().mass;
    const double span = t.entries.back().mass - t.low;
    const std::size_t cells = size;
    t.per_mass = span > 0.0 ? static_cast<double>(cells) / span : 0.0;
    t.first.assign(cells + 1, 0);
    std::size_t at = 0;
    for (std::size_t c = 0; c <= cells; ++c) {
        const double start = t.low + static_cast<double>(c) / t.per_mass;
        while (at < size && t.entries[at].mass < start)
            ++at;
        t.first[c] = static_cast<std::uint32_t>(at);
    }
}

// The bits a level's counts take in an entry's word.
unsigned packed_bits(const Level& l)
{
    return static_cast<unsigned>(std::bit_width(static_cast<std::uint64_t>(l.hi - l.lo)));
}

// Where the inner levels' counts sit in an entry's word (plan_split keeps them within it).
std::vector<Packing> pack(const std::vector<Level>& inner)
{
    std::vector<Packing> packing;
    unsigned shift = 0;
    for (const Level& l : inner) {
        const unsigned bits = packed_bits(l);
        packing.push_back(Packing{l.entry, l.lo, bits == 0 ? 0 : shift, (1u << bits) - 1});
        shift += bits;
    }
    return packing;
}

// Where the levels split into the walk (before) and the table (from there on). On a grid of
// masses it counts, for each split, the walk's steps (the compositions of the outer levels
// that can still reach the window with what the rest adds) and the table's entries (the
// inner compositions no heavier than the window), and takes the cheapest within
// TABLE_ENTRIES. Only the time depends on it, never a result.
struct SplitPlan {
    std::size_t split;
    double steps = 0.0;    // of the walk
    double entries = 0.0;  // of the table
};

SplitPlan plan_split(const std::vector<Level>& levels, double lower, double upper)
{
    const std::size_t n = levels.size();
    if (!(upper > 0.0))
        return SplitPlan{n};
    const double bin = upper / static_cast<double>(PLAN_BINS);
    const std::size_t top = PLAN_BINS + n;  // rounding adds at most half a bin per level
    std::vector<std::pair<std::size_t, double>> shift;
    auto grow = [&](const std::vector<double>& from, const Level& l) {
        std::vector<double> to;
        detail::add_level_to_grid(from, to, l.lo, l.hi, l.mass, bin, shift);
        return to;
    };
    // rest_min[d], rest_max[d]: what levels d.. add at least and at most.
    std::vector<double> rest_min(n + 1, 0.0), rest_max(n + 1, 0.0);
    for (std::size_t d = n; d > 0; --d) {
        rest_min[d - 1] = rest_min[d] + static_cast<double>(levels[d - 1].lo) * levels[d - 1].mass;
        rest_max[d - 1] = rest_max[d] + static_cast<double>(levels[d - 1].hi) * levels[d - 1].mass;
    }
    auto total = [&](const std::vector<double>& v, double from, double to) {
        double sum = 0.0;
        const double first = std::max(0.0, std::floor(from / bin) - static_cast<double>(n));
        const double last = std::min(static_cast<double>(top), std::ceil(to / bin) + static_cast<double>(n));
        for (double b = first; b <= last; ++b)
            sum += v[static_cast<std::size_t>(b)];
        return sum;
    };
    // steps[s]: the walk's steps with the table from level s on.
    std::vector<double> steps(n + 1, 0.0);
    std::vector<double> prefix(top + 1, 0.0);
    prefix[0] = 1.0;
    double walked = 0.0;
    for (std::size_t d = 0; d < n; ++d) {
        prefix = grow(prefix, levels[d]);
        // Reaching the window from here needs at most what levels d+1.. add; the table's
        // part counts among those.
        walked += total(prefix, lower - rest_max[d + 1], upper - rest_min[d + 1]);
        steps[d + 1] = walked;
    }
    std::vector<double> suffix(top + 1, 0.0);
    suffix[0] = 1.0;
    SplitPlan best{n, steps[n]};
    double best_cost = steps[n];
    double twice = 0.0;  // the most an entry's part of 2 * RDB can be, either sign
    unsigned bits = 0;   // of its packed counts
    for (std::size_t s = n; s > 0; --s) {
        const Level& l = levels[s - 1];
        suffix = grow(suffix, l);
        const double entries = total(suffix, 0.0, upper - rest_min[0] + rest_min[s - 1]);
        twice += std::fabs(static_cast<double>(l.step)) * static_cast<double>(std::max(std::llabs(l.lo), std::llabs(l.hi)));
        bits += packed_bits(l);
        // A larger table only costs more from here, nor does it fit an entry any better.
        if (entries > TABLE_ENTRIES || ENTRY_COST * entries >= best_cost ||
            twice > static_cast<double>(std::numeric_limits<std::int32_t>::max()) || bits > PACKED_BITS)
            break;
        const double cost = steps[s - 1] + ENTRY_COST * entries;
        if (cost < best_cost) {
            best_cost = cost;
            best = SplitPlan{s - 1, steps[s - 1], entries};
        }
    }
    return best;
}

// The elements by descending mass, each cut to the counts a composition in the window can
// have, so that the table's size and the walk's bounds see only reachable counts. False
// when some element's least count already overshoots the window.
bool reachable_levels(const FormulaSearchRequest& request, double margin, std::vector<Level>& levels)
{
    const Alphabet& a = request.alphabet;
    double least = 0.0;
    for (const AlphabetEntry& e : a)
        least += e.range.min * e.element.mass;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double m = a[i].element.mass;
        const double own = a[i].range.min * m;
        const double fit = std::floor((request.upper + margin - (least - own)) / m);
        long long hi = a[i].range.max;
        if (fit < static_cast<double>(hi))
            hi = static_cast<long long>(std::max(fit, -1.0));
        if (hi < a[i].range.min)
            return false;
        levels.push_back(Level{i, m, a[i].range.min, hi, std::int64_t{a[i].element.valence} - 2});
    }
    std::stable_sort(levels.begin(), levels.end(), [](const Level& x, const Level& y) { return x.mass > y.mass; });
    return true;
}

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
    FormulaSearchResult refused;
    refused.error = check_formula_request(request);
    if (refused.error != FormulaSearchError::none || request.lower > request.upper)
        return refused;
    const Alphabet& a = request.alphabet;
    const double margin = 1e-9 * (1.0 + std::fabs(request.upper));

    std::vector<Level> levels;
    if (!reachable_levels(request, margin, levels))
        return refused;

    const SplitPlan plan = plan_split(levels, request.lower - margin, request.upper + margin);
    const std::size_t split = plan.split;
    std::vector<bool> in_table(a.size(), false);
    for (std::size_t k = split; k < levels.size(); ++k)
        in_table[levels[k].entry] = true;
    Walk w(request, sink, in_table);
    w.margin = margin;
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
    // The most 2 * RDB the outer levels reach, from the 2 the walk starts with.
    auto most_of = [](const Level& l) { return std::max(l.lo * l.step, l.hi * l.step); };
    w.tests_rdb = request.rdb != RdbMode::any;
    std::int64_t outer_twice_max = 2;
    for (const Level& l : w.outer)
        outer_twice_max += most_of(l);
    double table_min = 0.0, table_max = 0.0;
    std::int64_t table_twice = 0;
    if (!w.inner.empty()) {
        const double keep_from = request.lower - outer_max - w.margin;
        const double keep_to = request.upper - outer_min + w.margin;
        w.by_parity = request.rdb == RdbMode::integer;
        w.packing = pack(w.inner);
        // Room for the plan's estimate in each part: pages never written are never
        // cleared by the system, and the parts do not grow by copies.
        Part parts[2];
        for (Part& p : parts) {
            const std::size_t room = static_cast<std::size_t>(plan.entries);
            p.mass.reserve(room);
            p.twice.reserve(room);
            p.code.reserve(room);
        }
        const std::int64_t least_twice =
            w.tests_rdb ? -outer_twice_max : std::numeric_limits<std::int64_t>::min();
        Enumerate e{w.inner, w.packing, w.table_rules, std::vector<int>(a.size()), keep_from, keep_to, w.by_parity,
                    parts, least_twice, keep_to, keep_from};
        e.run(0, 0.0, 0, 0);
        table_min = e.low;
        table_max = e.high;
        table_twice = e.most_twice;
        if (parts[0].mass.empty() && parts[1].mass.empty())
            return w.result;
        w.queued_counts.resize(QUEUE * a.size());
        // Each part is let go once sorted into its table: a large table is hundreds of MB.
        for (std::size_t k = 0; k < 2; ++k) {
            fill(w.tables[k], parts[k]);
            parts[k] = Part{};
        }
    }
    w.rest_min.assign(w.outer.size() + 1, table_min);
    w.rest_max.assign(w.outer.size() + 1, table_max);
    for (std::size_t d = w.outer.size(); d > 0; --d) {
        w.rest_min[d - 1] = w.rest_min[d] + static_cast<double>(w.outer[d - 1].lo) * w.outer[d - 1].mass;
        w.rest_max[d - 1] = w.rest_max[d] + static_cast<double>(w.outer[d - 1].hi) * w.outer[d - 1].mass;
    }
    w.rest_twice.assign(w.outer.size() + 1, table_twice);
    for (std::size_t d = w.outer.size(); d > 0; --d)
        w.rest_twice[d - 1] = w.rest_twice[d] + most_of(w.outer[d - 1]);
    w.walk(0, 0.0, 2);
    w.settle_queued();
    return w.result;
}

namespace {

// What a step of the walk costs, and what a candidate in the window costs besides (its RDB,
// the rules and the sink), in nanoseconds on one core: the estimate came within 12 % of
// the user time of CHNOSP at 3000, 4000 and 5000 u (0.65, 2.3 and 5.9 s).
constexpr double STEP_NS = 25.0;
constexpr double CANDIDATE_NS = 20.0;
// Fewer compositions than this in all are not planned again for the estimate.
constexpr double SMALL_SEARCH = 16777216.0;

}  // namespace

SearchEstimate estimate_formula_search(const FormulaSearchRequest& request)
{
    SearchEstimate e;
    std::vector<Level> levels;
    const double margin = 1e-9 * (1.0 + std::fabs(request.upper));
    if (check_formula_request(request) != FormulaSearchError::none || request.lower > request.upper ||
        !reachable_levels(request, margin, levels))
        return e;
    std::vector<detail::GridLevel> grid;
    for (const AlphabetEntry& a : request.alphabet)
        grid.push_back(detail::GridLevel{element_text(a.element), a.element.mass, a.range.min, a.range.max});
    for (const Level& l : levels)
        grid[l.entry].hi = l.hi;
    detail::name_drivers(grid, e);
    e.candidates = detail::compositions_in_window(grid, request.lower, request.upper);
    const double bound = detail::composition_bound(grid);
    if (bound < SMALL_SEARCH) {
        // Each composition a step at most: under a second, and the plan is not worth
        // weighing twice (find_formulas weighs it).
        e.steps = bound;
        e.seconds = (bound * STEP_NS + e.candidates * CANDIDATE_NS) * 1e-9;
        return e;
    }
    const double width = static_cast<double>(request.alphabet.size());
    const SplitPlan plan = plan_split(levels, request.lower - margin, request.upper + margin);
    e.steps = plan.steps + ENTRY_COST * plan.entries;
    e.seconds = (e.steps * STEP_NS + e.candidates * CANDIDATE_NS) * 1e-9;
    // The table's entries (mass, RDB part, counts, cell index) twice over while one part is
    // sorted into its table.
    e.bytes = 2.0 * plan.entries * (sizeof(double) + sizeof(std::int64_t) + width * sizeof(int) + sizeof(std::uint32_t));
    return e;
}

}  // namespace masstools
