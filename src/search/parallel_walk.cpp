/*
 * Runs the four outermost search levels as independent tasks on worker threads and merges them
 * back in walk order. Each task number stands for one choice of those levels' counts, with the
 * last level varying fastest. Workers claim numbers in order under one mutex, compute each with a
 * copy of the prototype search, and park the results in a map. run replays the outer loops and
 * takes each task's result when it is reached, so an early exit skips the later tasks. The
 * destructor stops and joins the threads.
 */
#include "search/parallel_walk.h"

#include <new>
#include <system_error>

#include "search/walk.h"

namespace masstools::detail {

ParallelWalk::ParallelWalk(const Search& prototype, int threads) : prototype_(prototype)
{
    task_count_ = 1;
    for (int level = 0; level < TASK_LEVELS; ++level) {
        const ElementRange r = range(level);
        sizes_[level] = static_cast<std::uint64_t>(r.max - r.min) + 1;
        // Sizes multiply into the task count: ranges of 3, 2, 1 and 4 counts give 24 tasks.
        task_count_ *= sizes_[level];
    }
    // Workers run at most this many tasks past the one the replay needs, which bounds the results
    // held.
    lookahead_ = static_cast<std::uint64_t>(threads) * 4;
    // A thread the system refuses must not leave the others running unjoined, which would
    // end the process: they are stopped, and the search is refused instead.
    try {
        workers_.reserve(static_cast<std::size_t>(threads));
        for (int t = 0; t < threads; ++t)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
        started_ = false;
    } catch (const std::bad_alloc&) {
        started_ = false;
    }
    if (!started_)
        stop();
}

ParallelWalk::~ParallelWalk()
{
    stop();
}

void ParallelWalk::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // It is set under the lock so a worker between its predicate check and its wait cannot
        // miss it. A worker inside compute finishes its task before it sees the flag.
        stopping_ = true;
    }
    wake_workers_.notify_all();
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
}

void ParallelWalk::run(Search& s)
{
    replay(s, 0, 0);
}

bool ParallelWalk::worthwhile(const SearchRequest& request, int threads)
{
    double tasks = 1.0;
    for (int level = 0; level < TASK_LEVELS; ++level) {
        const ElementRange r = request.ranges[row_index(SEARCH_NESTING[level])];
        // The product is summed as a double so wide ranges cannot overflow. More than 1e9 tasks,
        // or fewer than two per thread, is not worth sharing.
        tasks *= r.max - r.min + 1.0;
    }
    return threads > 1 && tasks >= 2.0 * threads && tasks <= 1e9;
}

// The walk of task `index`: the outer counts it stands for, then everything inside.
TaskResult ParallelWalk::compute(std::uint64_t index) const
{
    Search t = prototype_;
    BufferSink buffer;
    t.sink = &buffer;
    t.found = t.evaluated = t.exact_blocks = 0;
    std::uint64_t rest = index;
    int counts[TASK_LEVELS];
    // Decodes the index last level first, as replay's prefix builds it: with sizes {3, 2}, index 5
    // gives level 1 offset 1 and level 0 offset 2.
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

void ParallelWalk::work()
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
        // A result the replay has already passed is dropped rather than kept.
        if (index >= needed_)
            results_[index] = std::move(r);
        result_ready_.notify_all();
    }
}

// Waits for task `index`, which the replay needs next; tasks before it are dropped.
TaskResult ParallelWalk::take(std::uint64_t index)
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
    // Moving needed_ past this task slides the lookahead window, so waiting workers are woken.
    needed_ = index + 1;
    wake_workers_.notify_all();
    return r;
}

void ParallelWalk::replay(Search& s, int level, std::uint64_t prefix)
{
    if (level == TASK_LEVELS) {
        TaskResult r = take(prefix);
        for (const Buffered& c : r.candidates)
            s.sink->candidate(*s.request, Candidate{c.counts, c.mass, c.rdb});
        s.found += r.found;
        s.evaluated += r.evaluated;
        s.exact_blocks += r.exact_blocks;
        const std::size_t watched = static_cast<std::size_t>(SEARCH_WATCHED[TASK_LEVELS - 1]);
        record_loop_left(s, watched, s.request->ranges[watched].min, r.watched_count);
        s.left_first_at_or_above_lower = r.left_first;
        return;
    }
    const std::size_t x = row_index(SEARCH_NESTING[level]);
    const ElementRange r = range(level);
    const int watched = SEARCH_WATCHED[level];
    s.start_marks[x] = r.min - 1;
    for (s.counts[x] = r.min; s.counts[x] <= r.max; ++s.counts[x]) {
        replay(s, level + 1, prefix * sizes_[level] + static_cast<std::uint64_t>(s.counts[x] - r.min));
        // A break here skips the later prefixes, and take then erases their tasks and never starts
        // them.
        if (exit_after_inner(s, watched))
            break;
    }
}

}  // namespace masstools::detail
