#include "masstools/composition_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "search/block_table.h"
#include "masstools/formula_rules.h"

// The walk visits the count combinations of every loop but the innermost one exactly as a
// plain nested walk would. The innermost H loop, which evaluates one mass per H count until
// the mass leaves the window, is solved instead: the mass grows with H, so the count at
// which the loop leaves the window, and the counts inside it, follow from a division. Each
// solved boundary is confirmed with the exact mass sum wherever the estimate is too close
// to call, so every comparison, count and printed digit agrees with the plain walk. Large
// searches settle the N loop and the loops inside it from a table instead (block_table.h),
// under the same rule: a table value too close to a bound sends that loop back here.

namespace masstools {

namespace {

constexpr int C_LEVEL = COMP_ELEMENT_COUNT - 3;  // C, then D, then H innermost
constexpr int BLOCK_LEVEL = C_LEVEL - 1;         // 13C: the block the table settles
static_assert(SEARCH_NESTING[BLOCK_LEVEL] == CompRow::C13 && SEARCH_WATCHED[BLOCK_LEVEL] < 0);
constexpr int N_LEVEL = BLOCK_LEVEL - 1;  // N: the loop the table settles with N folded in
static_assert(SEARCH_NESTING[N_LEVEL] == CompRow::N && SEARCH_WATCHED[N_LEVEL] == static_cast<int>(CompRow::C));
static_assert(SEARCH_NESTING[C_LEVEL] == CompRow::C && SEARCH_NESTING[C_LEVEL + 1] == CompRow::D &&
              SEARCH_NESTING[C_LEVEL + 2] == CompRow::H &&
              SEARCH_WATCHED[C_LEVEL] == static_cast<int>(CompRow::H));

constexpr std::size_t C = row_index(CompRow::C);
constexpr std::size_t C13 = row_index(CompRow::C13);
constexpr std::size_t D = row_index(CompRow::D);
constexpr std::size_t H = row_index(CompRow::H);
constexpr std::size_t N = row_index(CompRow::N);

// Relative distance beyond which the estimate and the exact row-order sum cannot disagree
// on a comparison; both lie within a few units in the last place of the true mass.
constexpr double ESTIMATE_MARGIN = 1e-12;

// The mass window and how far an estimate may stray, copied where a hot loop needs them
// in registers.
struct Window {
    double lower;
    double upper;
    // No estimate of a mass this search evaluates can be this far from the exact sum.
    double margin;
};

// The rules of the rows outside the table, for the counts they have now: the least C
// count an inner composition needs, and the largest N count the element count rules
// allow. Kept per search, as the rows that decide them change seldom between lookups.
struct OuterRules {
    int key[4] = {-1, -1, -1, -1};  // N (when not folded), O, P, S
    int least_c = 0;
    long long n_limit = 0;
};

// Everything one search changes: the composition being tried, where each loop started,
// and the counters.
struct Search : Window {
    const SearchRequest* request;
    SearchSink* sink;
    bool deliver = true;  // whether the sink wants the candidates, or only their number
    double charge;
    Composition counts{};
    Composition start_marks{};
    // True when the last H loop ended at its first count with a mass not below lower: only
    // then can an outer loop's early exit fire, as its watched loop was left at its start.
    bool left_first_at_or_above_lower = false;
    std::uint64_t found = 0;
    std::uint64_t evaluated = 0;
    const detail::InnerBlock* block = nullptr;
    int table_level = -1;  // the loop the table settles: N's, or 13C's
    OuterRules rules;
    const struct LeastCarbon* least_c = nullptr;
    // The block's rules decided on integers (exact while every RDB sum fits a float's
    // integers); otherwise formula_rdb decides each candidate.
    bool integer_rdb = false;
    std::uint64_t exact_blocks = 0;
    std::vector<std::uint32_t> accepted;  // walk indexes of one block, reused

    double mass() const { return formula_mass(counts, charge); }
    const ElementRange& range(std::size_t row) const { return request->ranges[row]; }
};

// The rules after the mass window. Hands the composition to the sink when accepted.
bool accept(Search& s, double mass)
{
    if (!plausible(s.counts))
        return false;
    const float rdb = formula_rdb(s.counts);
    if (!acceptable_rdb(rdb))
        return false;
    if (s.deliver)
        s.sink->candidate(*s.request, Candidate{s.counts, mass, rdb});
    return true;
}

// What one H loop leaves behind: the count it stopped at (its max + 1 when it ran to its end).
struct HydrogenLoop {
    long long lo;
    long long hi;
    double mass;
    double per_mass;  // 1 / mass: a product is cheaper than a quotient, and only estimates
};

// Sign of mass(h) - bound, where base is the mass of all other rows (charge included) and
// mass(h) is what formula_mass returns with h hydrogens.
int compare_mass(Search& s, double base, long long h, double bound)
{
    const double term = static_cast<double>(h) * COMP_ELEMENTS[H].mass;
    const double estimate = base + term;
    const double margin = ESTIMATE_MARGIN * (std::fabs(base) + std::fabs(term) + std::fabs(bound) + 1.0);
    if (estimate - bound > margin)
        return 1;
    if (bound - estimate > margin)
        return -1;
    s.counts[H] = static_cast<int>(h);
    const double exact = s.mass();
    return (exact > bound) - (exact < bound);
}

// The first h in [lo, hi + 1] whose mass exceeds bound (strict) or reaches it; hi + 1 when
// none in [lo, hi] does.
long long first_count_past(Search& s, double base, long long lo, long long hi, double bound, bool strict)
{
    auto past = [&](long long h) {
        const int sign = compare_mass(s, base, h, bound);
        return strict ? sign > 0 : sign >= 0;
    };
    const double t = (bound - base) / COMP_ELEMENTS[H].mass;
    long long guess;
    if (!(t >= static_cast<double>(lo)))
        guess = lo;
    else if (!(t < static_cast<double>(hi)))
        guess = hi + 1;
    else
        guess = static_cast<long long>(t) + 1;
    while (guess > lo && past(guess - 1))
        --guess;
    while (guess <= hi && !past(guess))
        ++guess;
    return guess;
}

// Most H loops have no count inside the window and no boundary close to a count; these the
// estimate settles alone, returning the count the loop stops at. -1: the exact path decides.
inline long long settle_by_estimate(const Window& s, const HydrogenLoop& h, double base)
{
    const double t = (s.upper - base) * h.per_mass;
    if (!(t >= static_cast<double>(h.lo))) {
        // Above the window at once; as upper >= lower, not below lower either.
        if (base + static_cast<double>(h.lo) * h.mass - s.upper <= s.margin || s.lower > s.upper)
            return -1;
        return h.lo;
    }
    const long long k = t < static_cast<double>(h.hi) ? static_cast<long long>(t) : h.hi;
    // k is the last count not above the window; below the window too, so are all before it.
    const double below = base + static_cast<double>(k) * h.mass;
    if (s.upper - below <= s.margin || s.lower - below <= s.margin)
        return -1;
    if (k < h.hi && below + h.mass - s.upper <= s.margin)
        return -1;
    return k + 1;
}

// The H loop decided with exact mass sums at its boundaries; accepts its candidates.
long long search_hydrogen_exactly(Search& s, const HydrogenLoop& h, double base)
{
    // The plain loop evaluates lo .. exit, where exit is the first count above the window.
    const long long exit = first_count_past(s, base, h.lo, h.hi, s.upper, true);
    for (long long n = first_count_past(s, base, h.lo, exit - 1, s.lower, false); n < exit; ++n) {
        s.counts[H] = static_cast<int>(n);
        if (accept(s, s.mass()))
            ++s.found;
    }
    return exit;
}

// Whether the H loop that stopped at exit was left at its first count with a mass not below
// lower: the condition under which the outer loops' early exits may fire. The counts of
// the other rows are those of that loop.
bool left_first_at_or_above_lower(Search& s, const HydrogenLoop& h, long long exit)
{
    if (exit != h.lo)
        return false;
    if (s.lower <= s.upper)
        return true;  // above upper, so not below lower
    s.counts[H] = static_cast<int>(h.lo);
    return s.mass() >= s.lower;
}

// The three innermost loops, where nearly all the time goes, written out.
void search_carbon(Search& s, double base)
{
    const ElementRange carbon = s.range(C), deuterium = s.range(D), hydrogen = s.range(H);
    const HydrogenLoop h{hydrogen.min, hydrogen.max, COMP_ELEMENTS[H].mass, 1.0 / COMP_ELEMENTS[H].mass};
    const double carbon_mass = COMP_ELEMENTS[C].mass, deuterium_mass = COMP_ELEMENTS[D].mass;
    const int d_min = deuterium.min, d_max = deuterium.max;
    const Window window = s;
    std::uint64_t evaluated = 0;
    long long exit = h.lo;
    bool left_first = false;
    s.start_marks[H] = hydrogen.min - 1;
    s.start_marks[C] = carbon.min - 1;
    int& c = s.counts[C];
    for (c = carbon.min; c <= carbon.max; ++c) {
        const double with_carbon = base + c * carbon_mass;
        s.start_marks[D] = d_min - 1;
        for (int d = d_min; d <= d_max; ++d) {
            const double with_deuterium = with_carbon + d * deuterium_mass;
            exit = settle_by_estimate(window, h, with_deuterium);
            if (exit < 0) {
                s.counts[D] = d;
                exit = search_hydrogen_exactly(s, h, with_deuterium);
            }
            evaluated += static_cast<std::uint64_t>((exit <= h.hi ? exit : h.hi) - h.lo + 1);
        }
        s.counts[D] = d_max;
        left_first = left_first_at_or_above_lower(s, h, exit);
        s.counts[D] = d_max + 1;
        if (left_first)
            break;
    }
    s.counts[H] = static_cast<int>(exit);
    s.left_first_at_or_above_lower = left_first;
    s.evaluated += evaluated;
}

// The smallest C count in [c0, c0 + nc] for which the ratio rule of one outer element
// (N, O, P or S) passes with `count` atoms of it, as plausible() decides it; c0 + nc when
// none does. The ratio rules only ease as C grows.
int least_carbon_for(CompRow row, int count, int c0, int nc)
{
    int lo = c0, hi = c0 + nc;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        Composition counts{};
        counts[C] = mid;
        counts[row_index(row)] = count;
        if (plausible(counts))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Per outer element, its least C count for each count in its range.
struct LeastCarbon {
    static constexpr CompRow ROWS[4] = {CompRow::N, CompRow::O, CompRow::P, CompRow::S};
    std::vector<int> least[4];
    int first[4] = {};

    // False when a range is too long to tabulate.
    bool build(const SearchRequest& request, int c0, int nc)
    {
        for (int r = 0; r < 4; ++r) {
            const ElementRange range = request.ranges[row_index(ROWS[r])];
            if (range.max - range.min >= 65536)
                return false;
            first[r] = range.min;
            for (int n = range.min; n <= range.max; ++n)
                least[r].push_back(least_carbon_for(ROWS[r], n, c0, nc));
        }
        return true;
    }
};

// The element count rules, on whole counts: a float holds every count it compares, and
// its bounds are small whole numbers, so the comparisons agree with plausible().
bool count_rules_ok(int n, int o, int p, int s)
{
    return !(n > 10 && o > 20 && p > 4 && s > 1) && !(n > 3 && o > 3 && p > 3 && n > 11 && o > 22 && p > 6) &&
           !(o > 14 && p > 3 && s > 3) && !(p > 3 && s > 3 && n > 4) &&
           !(n > 6 && o > 6 && s > 6 && n > 19 && o > 14 && s > 8);
}

void update_outer_rules(const Search& s, const detail::InnerBlock& b, OuterRules& rules)
{
    const Composition& counts = s.counts;
    const int n = b.folds_n ? -1 : counts[row_index(CompRow::N)], o = counts[row_index(CompRow::O)],
              p = counts[row_index(CompRow::P)], sulphur = counts[row_index(CompRow::S)];
    if (rules.key[0] == n && rules.key[1] == o && rules.key[2] == p && rules.key[3] == sulphur)
        return;
    rules.key[0] = n;
    rules.key[1] = o;
    rules.key[2] = p;
    rules.key[3] = sulphur;
    int least = b.c0;
    for (int r = b.folds_n ? 1 : 0; r < 4; ++r) {
        const int count = counts[row_index(LeastCarbon::ROWS[r])];
        const int c = s.least_c != nullptr ? s.least_c->least[r][static_cast<std::size_t>(count - s.least_c->first[r])]
                                           : least_carbon_for(LeastCarbon::ROWS[r], count, b.c0, b.nc);
        least = std::max(least, c);
    }
    rules.least_c = least;
    if (!b.folds_n) {
        // One N count: the count rules pass or fail the whole block.
        if (!count_rules_ok(n, o, p, sulphur))
            rules.least_c = b.c0 + b.nc;
        rules.n_limit = n;
        return;
    }
    // More N only makes a count rule fire: the allowed N counts are those up to a limit.
    long long lo = b.n0 - 1, hi = static_cast<long long>(b.n0) + b.nn - 1;
    while (lo < hi) {
        const long long mid = lo + (hi - lo + 1) / 2;
        if (count_rules_ok(static_cast<int>(mid), o, p, sulphur))
            lo = mid;
        else
            hi = mid - 1;
    }
    rules.n_limit = lo;
}

// Whether the nearest table values on either side of x lie so close to it that the
// table's sum and the exact row-order sum could fall on different sides.
bool too_close(const detail::SortedIndex::Place& place, double x, double margin)
{
    return x - place.below <= margin || place.above - x <= margin;
}

// How many of the ascending values, about `step` apart, lie at or below x; -1 when one
// lies too close to call. The spacing only guesses the place; the values decide it.
long long count_at_or_below(const std::vector<double>& values, double x, double margin, double step)
{
    const long long n = static_cast<long long>(values.size());
    if (n == 0)
        return 0;
    const double guess = (x - values[0]) / step + 1.0;
    long long k = guess >= 0.0 ? (guess < static_cast<double>(n) ? static_cast<long long>(guess) : n) : 0;
    while (k > 0 && values[static_cast<std::size_t>(k - 1)] > x)
        --k;
    while (k < n && values[static_cast<std::size_t>(k)] <= x)
        ++k;
    if ((k > 0 && x - values[static_cast<std::size_t>(k - 1)] <= margin) ||
        (k < n && values[static_cast<std::size_t>(k)] - x <= margin))
        return -1;
    return k;
}

// The loops the table holds, settled from it: what they evaluate, their candidates in
// walk order, and the state they leave for the outer loops' early exits. False when a
// mass lies too close to a bound to be decided from the table; nothing is changed then.
bool search_block_from_table(Search& s, double base)
{
    const detail::InnerBlock& b = *s.block;
    const double room = s.upper - base;
    const double floor = s.lower - base;

    const detail::SortedIndex::Place evaluated = b.evaluated_index.find(room, false);
    if (too_close(evaluated, room, s.margin))
        return false;
    // With N folded: the N counts the loop runs through without ending.
    long long passed = 0;
    if (b.folds_n && (passed = count_at_or_below(b.breaks, room, s.margin, COMP_ELEMENTS[N].mass)) < 0)
        return false;
    const bool ended_early = b.folds_n && passed < b.nn;
    long long stops = 0;  // C counts the last 13C count's C loop runs past, in the last block
    if (!ended_early && (stops = count_at_or_below(b.last_stops, room, s.margin, COMP_ELEMENTS[C].mass)) < 0)
        return false;

    int part = 0;
    int outer_rdb = 0;
    if (s.integer_rdb) {
        for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
            outer_rdb += s.counts[i] * b.outer_rdb_factor[i];
        // 2 * RDB = 2 + outer_rdb + the entry's share: whole only with shares of its parity.
        part = outer_rdb & 1;
    }
    const detail::TableVector<double>& masses = b.entry_mass[part];
    const detail::SortedIndex::Place first = b.entry_index[part].find(floor, true);
    if (too_close(first, floor, s.margin))
        return false;
    // The inner compositions inside the window follow the first one not below it.
    std::size_t end = first.position;
    while (end < masses.size() && masses[end] <= room)
        ++end;
    if ((end > first.position && room - masses[end - 1] <= s.margin) ||
        (end < masses.size() && masses[end] - room <= s.margin))
        return false;

    const std::uint64_t blocks = b.folds_n ? static_cast<std::uint64_t>(ended_early ? passed + 1 : b.nn) : 1;
    s.evaluated += b.always * blocks + evaluated.position;
    if (first.position < end) {
        update_outer_rules(s, b, s.rules);
        const detail::TableVector<detail::InnerBlock::Entry>& entries = b.entries[part];
        s.accepted.clear();
        for (std::size_t i = first.position; i < end; ++i) {
            const detail::InnerBlock::Entry& e = entries[i];
            if (!(e.open_from <= room) || e.c < s.rules.least_c || e.n > s.rules.n_limit)
                continue;
            if (s.integer_rdb && 2 + outer_rdb + e.rdb < 0)
                continue;
            s.accepted.push_back(e.walk);
        }
        if (!s.deliver && s.integer_rdb) {
            s.found += s.accepted.size();  // every one of them passes: nothing more to work out
            s.accepted.clear();
        }
        std::sort(s.accepted.begin(), s.accepted.end());
        for (const std::uint32_t walk : s.accepted) {
            b.counts_of(walk, s.counts);
            const double mass = s.mass();
            const float rdb = formula_rdb(s.counts);
            if (!s.integer_rdb && !acceptable_rdb(rdb))
                continue;
            if (s.deliver)
                s.sink->candidate(*s.request, Candidate{s.counts, mass, rdb});
            ++s.found;
        }
    }

    // What the loops leave: the N loop ends where its block's C loop of the last 13C
    // count stopped at its first count, or runs to its end; that C loop stopped where its
    // first choice passed the window, or ran to its end.
    if (b.folds_n) {
        s.start_marks[N] = b.n0 - 1;
        s.counts[N] = b.n0 + static_cast<int>(passed);
    }
    s.start_marks[C13] = b.k0 - 1;
    s.start_marks[C] = b.c0 - 1;
    s.start_marks[D] = b.d0 - 1;
    s.start_marks[H] = b.h0 - 1;
    s.counts[C13] = b.k0 + b.nk;
    s.counts[C] = b.c0 + static_cast<int>(stops);
    s.counts[D] = b.d0 + b.nd;
    s.left_first_at_or_above_lower = stops < static_cast<long long>(b.nc);
    return true;
}

void search(Search& s, int level, double base)
{
    if (level == s.table_level) {
        if (search_block_from_table(s, base))
            return;
        ++s.exact_blocks;
    }
    if (level == C_LEVEL) {
        search_carbon(s, base);
        return;
    }
    const std::size_t x = row_index(SEARCH_NESTING[level]);
    const double x_mass = COMP_ELEMENTS[x].mass;
    const ElementRange range = s.range(x);
    const int watched = SEARCH_WATCHED[level];
    if (level == s.table_level - 1) {
        // The blocks of this loop read the table at places far apart: asking for all of
        // them first lets the memory fetch them side by side.
        for (long long n = range.min; n <= range.max && n < range.min + 64LL; ++n) {
            const double inner_base = base + static_cast<int>(n) * x_mass;
            s.block->evaluated_index.prefetch(s.upper - inner_base);
            for (const detail::SortedIndex& part : s.block->entry_index)
                part.prefetch(s.lower - inner_base);
        }
    }
    s.start_marks[x] = range.min - 1;
    for (s.counts[x] = range.min; s.counts[x] <= range.max; ++s.counts[x]) {
        search(s, level + 1, base + s.counts[x] * x_mass);
        if (watched >= 0 && s.counts[static_cast<std::size_t>(watched)] == s.start_marks[static_cast<std::size_t>(watched)] + 1 &&
            s.left_first_at_or_above_lower)
            break;
    }
}


// The outer loops (Br, Cl, S, P) split the walk into independent tasks, one per choice of
// their counts: each task walks the rows inside them with a search state of its own. The
// tasks' results are then replayed in walk order, with the outer loops' early exits taken
// exactly where one walk would take them; the tasks past such an exit are dropped.
constexpr int TASK_LEVELS = 4;

struct Buffered {
    Composition counts;
    double mass;
    float rdb;
};

// Keeps a task's candidates for the replay.
class BufferSink final : public SearchSink {
public:
    void candidate(const SearchRequest&, const Candidate& c) override
    {
        candidates.push_back(Buffered{c.counts, c.mass, c.rdb});
    }
    std::vector<Buffered> candidates;
};

struct TaskResult {
    std::vector<Buffered> candidates;
    std::uint64_t found = 0;
    std::uint64_t evaluated = 0;
    std::uint64_t exact_blocks = 0;
    int watched_count = 0;  // the count the first task level leaves on the element watched above it
    bool left_first = false;
    bool done = false;
};

class ParallelWalk {
public:
    ParallelWalk(const Search& prototype, int threads) : prototype_(prototype)
    {
        task_count_ = 1;
        for (int level = 0; level < TASK_LEVELS; ++level) {
            const ElementRange r = range(level);
            sizes_[level] = static_cast<std::uint64_t>(r.max - r.min) + 1;
            task_count_ *= sizes_[level];
        }
        lookahead_ = static_cast<std::uint64_t>(threads) * 4;
        for (int t = 0; t < threads; ++t)
            workers_.emplace_back([this] { work(); });
    }
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;
    ~ParallelWalk()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_workers_.notify_all();
        for (std::thread& t : workers_)
            t.join();
    }

    // Replays the tasks into the prototype's counters and sink, as one walk would.
    void run(Search& s)
    {
        replay(s, 0, 0);
    }

    // Whether the task levels hold enough choices to share among the threads.
    static bool worthwhile(const SearchRequest& request, int threads)
    {
        double tasks = 1.0;
        for (int level = 0; level < TASK_LEVELS; ++level) {
            const ElementRange r = request.ranges[row_index(SEARCH_NESTING[level])];
            tasks *= r.max - r.min + 1.0;
        }
        return threads > 1 && tasks >= 2.0 * threads && tasks <= 1e9;
    }

private:
    ElementRange range(int level) const { return prototype_.request->ranges[row_index(SEARCH_NESTING[level])]; }

    // The walk of task `index`: the outer counts it stands for, then everything inside.
    TaskResult compute(std::uint64_t index) const
    {
        Search t = prototype_;
        BufferSink buffer;
        t.sink = &buffer;
        t.found = t.evaluated = t.exact_blocks = 0;
        std::uint64_t rest = index;
        int counts[TASK_LEVELS];
        for (int level = TASK_LEVELS - 1; level >= 0; --level) {
            counts[level] = range(level).min + static_cast<int>(rest % sizes_[level]);
            rest /= sizes_[level];
        }
        // The base is summed level by level, as the recursion sums it.
        double base = -t.request->charge * ELECTRON_MASS;
        for (int level = 0; level < TASK_LEVELS; ++level) {
            const std::size_t x = row_index(SEARCH_NESTING[level]);
            t.counts[x] = counts[level];
            t.start_marks[x] = range(level).min - 1;
            base = base + t.counts[x] * COMP_ELEMENTS[x].mass;
        }
        search(t, TASK_LEVELS, base);
        TaskResult r;
        r.candidates = std::move(buffer.candidates);
        r.found = t.found;
        r.evaluated = t.evaluated;
        r.exact_blocks = t.exact_blocks;
        r.watched_count = t.counts[static_cast<std::size_t>(SEARCH_WATCHED[TASK_LEVELS - 1])];
        r.left_first = t.left_first_at_or_above_lower;
        r.done = true;
        return r;
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_workers_.wait(lock, [this] {
                return stopping_ || (next_task_ < task_count_ && next_task_ < needed_ + lookahead_);
            });
            if (stopping_)
                return;
            const std::uint64_t index = next_task_++;
            lock.unlock();
            TaskResult r = compute(index);
            lock.lock();
            if (index >= needed_)
                results_[index] = std::move(r);
            result_ready_.notify_all();
        }
    }

    // Waits for task `index`, which the replay needs next; tasks before it are dropped.
    TaskResult take(std::uint64_t index)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        needed_ = index;
        results_.erase(results_.begin(), results_.lower_bound(index));
        if (next_task_ < index)
            next_task_ = index;  // the tasks skipped by an early exit are never started
        wake_workers_.notify_all();
        result_ready_.wait(lock, [&] {
            auto it = results_.find(index);
            return it != results_.end() && it->second.done;
        });
        TaskResult r = std::move(results_[index]);
        results_.erase(index);
        needed_ = index + 1;
        wake_workers_.notify_all();
        return r;
    }

    void replay(Search& s, int level, std::uint64_t prefix)
    {
        if (level == TASK_LEVELS) {
            TaskResult r = take(prefix);
            for (const Buffered& c : r.candidates)
                s.sink->candidate(*s.request, Candidate{c.counts, c.mass, c.rdb});
            s.found += r.found;
            s.evaluated += r.evaluated;
            s.exact_blocks += r.exact_blocks;
            const std::size_t watched = static_cast<std::size_t>(SEARCH_WATCHED[TASK_LEVELS - 1]);
            s.counts[watched] = r.watched_count;
            s.start_marks[watched] = s.request->ranges[watched].min - 1;
            s.left_first_at_or_above_lower = r.left_first;
            return;
        }
        const std::size_t x = row_index(SEARCH_NESTING[level]);
        const ElementRange r = range(level);
        const int watched = SEARCH_WATCHED[level];
        s.start_marks[x] = r.min - 1;
        for (s.counts[x] = r.min; s.counts[x] <= r.max; ++s.counts[x]) {
            replay(s, level + 1, prefix * sizes_[level] + static_cast<std::uint64_t>(s.counts[x] - r.min));
            if (watched >= 0 &&
                s.counts[static_cast<std::size_t>(watched)] == s.start_marks[static_cast<std::size_t>(watched)] + 1 &&
                s.left_first_at_or_above_lower)
                break;
        }
    }

    const Search prototype_;  // a copy: the replay changes the original meanwhile
    std::uint64_t sizes_[TASK_LEVELS] = {};
    std::uint64_t task_count_ = 0;
    std::uint64_t lookahead_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_workers_;
    std::condition_variable result_ready_;
    std::uint64_t next_task_ = 0;
    std::uint64_t needed_ = 0;
    std::map<std::uint64_t, TaskResult> results_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

SearchError check_request(const SearchRequest& request)
{
    if (!std::isfinite(request.measured) || !std::isfinite(request.tolerance_mmu) || !std::isfinite(request.charge))
        return SearchError::not_finite;
    for (const ElementRange& r : request.ranges) {
        if (r.min < 0 || r.max < 0 || r.min > MAX_ATOM_COUNT || r.max > MAX_ATOM_COUNT)
            return SearchError::range_out_of_bounds;
        if (r.min > r.max)
            return SearchError::reversed_range;
    }
    return SearchError::none;
}

namespace {

// Every 2 * RDB sum of the search is a whole number a float holds exactly, so parity and
// sign decide the RDB rule as formula_rdb would.
bool rdb_fits_float(const SearchRequest& request)
{
    double largest = 2.0;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        largest += request.ranges[i].max * std::fabs(static_cast<double>(COMP_ELEMENTS[i].rdb_factor));
    return largest < 16777216.0;
}

// The table of a search and what building it needs; it outlives every walk that reads it.
struct TableSlot {
    detail::InnerBlock block{};
    LeastCarbon least_c;
};

// Builds a table and lets the walk read it. The walk goes on without one when it cannot
// be built.
void install_table(const SearchRequest& request, double reach, bool fold_n, int threads, Search& s,
                   TableSlot& slot)
{
    try {
        if (!detail::build_inner_block(request.ranges, reach, s.integer_rdb, fold_n, threads, slot.block))
            return;
        if (slot.least_c.build(request, slot.block.c0, slot.block.nc))
            s.least_c = &slot.least_c;
    } catch (const std::bad_alloc&) {
        return;  // the walk needs no memory
    }
    s.block = &slot.block;
    s.table_level = slot.block.folds_n ? N_LEVEL : BLOCK_LEVEL;
}

// About how often the walk runs its N loops, its blocks (13C loops) and its H loops: the
// compositions of the rows outside each whose mass still leaves room for the lightest
// choice of the rows inside it, counted on a grid of masses. The early exits make the
// walk visit about these; an estimate only, to weigh the tables' costs.
struct WalkSize {
    double n_loops = 0.0;
    double blocks = 0.0;
    double h_loops = 0.0;
};

WalkSize estimate_walk(const SearchRequest& request, double upper)
{
    double lightest_inside[COMP_ELEMENT_COUNT + 1] = {};
    for (int level = COMP_ELEMENT_COUNT - 1; level >= 0; --level) {
        const std::size_t x = row_index(SEARCH_NESTING[level]);
        lightest_inside[level] = lightest_inside[level + 1] + request.ranges[x].min * COMP_ELEMENTS[x].mass;
    }
    WalkSize size;
    const double top = upper + request.charge * ELECTRON_MASS;  // the most the rows' masses may sum to
    if (!(top >= lightest_inside[0]))
        return size;
    // Bins of half a unit or more, and few enough that the count costs far less than the
    // searches it weighs.
    auto cost = [&](double w) {
        double steps = 0.0;
        for (int level = 0; level <= C_LEVEL + 1; ++level) {
            const std::size_t x = row_index(SEARCH_NESTING[level]);
            const ElementRange r = request.ranges[x];
            steps += (top / w + 1.0) * std::min(r.max - r.min + 1.0, top / (COMP_ELEMENTS[x].mass * w) + 1.0);
        }
        return steps;
    };
    double width = std::max(0.5, top / 8192.0);
    while (cost(width) > 524288.0)
        width *= 2.0;
    const std::size_t bins = static_cast<std::size_t>(top / width) + 1;
    std::vector<double> count(bins, 0.0), next(bins);
    count[0] = 1.0;
    for (int level = 0; level <= C_LEVEL + 1; ++level) {
        const std::size_t x = row_index(SEARCH_NESTING[level]);
        const ElementRange r = request.ranges[x];
        std::fill(next.begin(), next.end(), 0.0);
        for (std::size_t b = 0; b < bins; ++b) {
            if (count[b] == 0.0)
                continue;
            for (long long n = r.min; n <= r.max; ++n) {
                const double to =
                    static_cast<double>(b) + std::round(static_cast<double>(n) * COMP_ELEMENTS[x].mass / width);
                if (to >= static_cast<double>(bins))
                    break;
                next[static_cast<std::size_t>(to)] += count[b];
            }
        }
        count.swap(next);
        // The states of this depth that leave room for the rows inside.
        const double room = top - lightest_inside[level + 1];
        double states = 0.0;
        for (std::size_t b = 0; b < bins && static_cast<double>(b) * width <= room; ++b)
            states += count[b];
        if (level == N_LEVEL - 1)
            size.n_loops = states;
        else if (level == N_LEVEL)
            size.blocks = states;
        else if (level == C_LEVEL + 1)
            size.h_loops = states;
    }
    return size;
}

// What the parts cost, in nanoseconds on one core: an H loop of the walk, a lookup in the
// table of the block alone (less while that table fits the cache), one in the folded
// table (per N loop), and a table's point to build.
constexpr double H_LOOP_NS = 6.0;
constexpr double BLOCK_LOOKUP_NS = 70.0;
constexpr double CACHED_BLOCK_LOOKUP_NS = 40.0;
constexpr double CACHED_POINTS = 32768.0;
constexpr double N_LOOP_LOOKUP_NS = 60.0;
constexpr double BUILD_NS_PER_POINT = 200.0;

// Which table, if any, the search builds: the cheapest way through its estimated walk.
// The walk's H loops are bounded by the product of the ranges of the rows outside H; a
// search whose bound is small does without a table and without the estimate.
void plan_table(const SearchRequest& request, const SearchOptions& options, Search& s, TableSlot& table)
{
    // With a negative tolerance the early exits also depend on the lower bound, which the
    // table does not follow.
    if (options.table == BlockTable::never || !(s.lower <= s.upper))
        return;
    // No room a block sees exceeds the window's top less the least mass of the rows
    // outside the block.
    double least_outside = -request.charge * ELECTRON_MASS;
    double h_loop_bound = 1.0;
    for (int level = 0; level < C_LEVEL + 2; ++level) {
        const std::size_t x = row_index(SEARCH_NESTING[level]);
        if (level < BLOCK_LEVEL)
            least_outside += request.ranges[x].min * COMP_ELEMENTS[x].mass;
        h_loop_bound *= request.ranges[x].max - request.ranges[x].min + 1.0;
    }
    const double reach = s.upper - least_outside + 1.0;
    const int threads = std::max(1, options.threads);
    s.integer_rdb = rdb_fits_float(request);
    if (options.table == BlockTable::always) {
        install_table(request, reach, true, threads, s, table);
        return;
    }
    if (h_loop_bound < 1048576.0)
        return;
    const WalkSize walk = estimate_walk(request, s.upper);
    // The walk and the lookups share the threads; the build, two at most.
    const double share = 1.0 / threads, build_share = 1.0 / std::min(threads, 2);
    const double walk_ns = walk.h_loops * H_LOOP_NS * share;
    const double block_points = detail::estimate_table_points(request.ranges, reach, false);
    const double block_ns =
        BUILD_NS_PER_POINT * block_points * build_share +
        walk.blocks * (block_points < CACHED_POINTS ? CACHED_BLOCK_LOOKUP_NS : BLOCK_LOOKUP_NS) * share;
    const double folded_ns = BUILD_NS_PER_POINT * detail::estimate_table_points(request.ranges, reach, true) *
                                 build_share +
                             walk.n_loops * N_LOOP_LOOKUP_NS * share;
    if (walk_ns <= block_ns && walk_ns <= folded_ns)
        return;
    install_table(request, reach, folded_ns < block_ns, threads, s, table);
}

}  // namespace

SearchResult find_compositions(const SearchRequest& request, SearchSink& sink, const SearchOptions& options)
{
    SearchResult result;
    result.error = check_request(request);
    if (result.error != SearchError::none)
        return result;

    const std::time_t start = std::time(nullptr);
    const auto steady_start = std::chrono::steady_clock::now();
    Search s{};
    s.request = &request;
    s.sink = &sink;
    s.deliver = sink.wants_candidates();
    s.charge = request.charge;
    s.lower = request.measured - request.tolerance_mmu * 0.001;
    s.upper = request.measured + request.tolerance_mmu * 0.001;
    double heaviest = std::fabs(request.charge * ELECTRON_MASS) + std::fabs(s.lower) + std::fabs(s.upper) + 1.0;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        heaviest += (request.ranges[i].max + 1.0) * COMP_ELEMENTS[i].mass;
    s.margin = ESTIMATE_MARGIN * heaviest;

    TableSlot table;
    plan_table(request, options, s, table);

    sink.begin(request);
    if (ParallelWalk::worthwhile(request, options.threads)) {
        ParallelWalk walk(s, options.threads);
        walk.run(s);
    } else {
        search(s, 0, -request.charge * ELECTRON_MASS);
    }
    result.used_table = s.block != nullptr;
    result.table_folds_n = s.block != nullptr && s.block->folds_n;
    result.summary.found = s.found;
    result.summary.evaluated = s.evaluated;
    result.exact_blocks = s.exact_blocks;
    result.summary.seconds = std::difftime(std::time(nullptr), start);
    result.summary.elapsed_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - steady_start).count();
    sink.end(request, result.summary);
    return result;
}

SearchResult find_compositions(const SearchRequest& request, SearchSink& sink)
{
    return find_compositions(request, sink, SearchOptions{});
}

}  // namespace masstools
