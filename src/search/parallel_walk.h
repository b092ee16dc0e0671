// The walk shared among threads. Internal to the library.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "search/search_state.h"

namespace masstools::detail {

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
        candidates.push_back(Buffered{composition_of(c.counts), c.mass, c.rdb});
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
    // Starts the threads; started() says whether they all did.
    ParallelWalk(const Search& prototype, int threads);
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;
    ~ParallelWalk();

    // False when a thread could not be started: the walk is then stopped, and run must
    // not be called.
    bool started() const { return started_; }

    // Replays the tasks into the prototype's counters and sink, as one walk would.
    void run(Search& s);

    // Whether the task levels hold enough choices to share among the threads.
    static bool worthwhile(const SearchRequest& request, int threads);

private:
    ElementRange range(int level) const { return prototype_.request->ranges[row_index(SEARCH_NESTING[level])]; }
    TaskResult compute(std::uint64_t index) const;
    void work();
    TaskResult take(std::uint64_t index);
    void replay(Search& s, int level, std::uint64_t prefix);
    void stop();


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
    bool started_ = true;
    std::vector<std::thread> workers_;
};

}  // namespace masstools::detail
