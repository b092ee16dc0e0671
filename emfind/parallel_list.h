// A mass list searched on several threads, printed in the order of the list as one thread
// would print it.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "mass_input.h"
#include "settings.h"

namespace emfind {

// The main thread reads and prints; each worker searches a batch of lines into a buffer
// of its own. The search keeps all its state in the call, so the workers share the
// settings only for reading.
class ParallelSearch {
public:
    // Starts the workers. When one cannot be started, those that were are stopped again and
    // started() is false: the caller says so before printing anything.
    // list names the mass list in messages.
    ParallelSearch(const Io& io, const Settings& settings, std::string list, long threads);
    ~ParallelSearch();

    ParallelSearch(const ParallelSearch&) = delete;
    ParallelSearch& operator=(const ParallelSearch&) = delete;

    bool started() const { return !start_error_; }
    // Why a thread could not be started.
    std::error_code start_error() const { return start_error_; }

    // Queues one search. False once the output failed: nothing more is printed then.
    bool add(MassLine line);
    // Prints every search still in flight. False when the output failed.
    bool finish();

    // Lines whose mass the library refused to search, of those printed so far.
    long refused() const { return refused_; }

private:
    struct FreeBuffer {
        void operator()(char* buffer) const { std::free(buffer); }
    };

    struct Batch {
        std::vector<MassLine> lines;
        std::unique_ptr<char, FreeBuffer> output;  // the reports, as the memory stream left them
        std::size_t output_size = 0;
        bool done = false;
        bool failed = false;  // no memory for the output
        std::string messages;  // of the refused lines, for standard error
        long refused = 0;
    };

    bool submit();
    bool print_first();
    void work();
    void search(Batch& batch) const;
    void stop();

    const Io& io_;
    const Settings& settings_;
    const std::string list_;
    const std::size_t limit_;
    long refused_ = 0;
    std::error_code start_error_;
    std::unique_ptr<Batch> filling_;
    std::deque<std::unique_ptr<Batch>> window_;  // in the order of the list; main thread only
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable batch_done_;
    std::deque<Batch*> queue_;  // waiting for a worker
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace emfind
