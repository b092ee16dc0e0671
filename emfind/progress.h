// The progress line of a forced search: while a search runs that was estimated to take a
// while, a line on standard error (a terminal) says how far it is by the estimate,
// updated in place and cleared when the search ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "masstools/search_estimate.h"
#include "settings.h"

namespace emfind {

class ProgressLine {
public:
    // Shows nothing unless err is a terminal and the estimate is long enough to wait for.
    ProgressLine(const Io& io, double measured, const masstools::SearchEstimate& estimate);
    ~ProgressLine();  // clears the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

private:
    void run(double measured, double seconds);

    const Io& io_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::size_t width_ = 0;  // of the last line written
    std::thread thread_;
};

// The progress line of a spectra run: how many spectra are answered, on a terminal's
// standard error once the run has taken a while. Updated by the thread that prints.
class CountLine {
public:
    explicit CountLine(const Io& io);
    ~CountLine() { clear(); }
    CountLine(const CountLine&) = delete;
    CountLine& operator=(const CountLine&) = delete;
    void update(std::size_t answered);
    // Before a message on standard error.
    void clear();

private:
    const Io& io_;
    bool terminal_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point shown_;
    std::size_t width_ = 0;
};

}  // namespace emfind
