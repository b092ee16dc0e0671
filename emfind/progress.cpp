#include "progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "number_text.h"

namespace emfind {

namespace {

// Below this estimate the search ends before a line would help.
constexpr double SHOWN_FROM_SECONDS = 2.0;
constexpr auto UPDATE_EVERY = std::chrono::milliseconds(500);

// Writes the line snprintf made (n characters of a buffer of size, beginning with \r) over
// the last one, whose width is kept in width.
void show(const Io& io, const char* line, int n, std::size_t size, std::size_t& width)
{
    if (n <= 0)
        return;
    const std::size_t shown = std::min(static_cast<std::size_t>(n), size - 1) - 1;
    std::fputs(line, io.err);
    // A shorter line than the last leaves no characters of it behind.
    if (shown < width)
        std::fputs(std::string(width - shown, ' ').c_str(), io.err);
    width = std::max(shown, width);
    std::fflush(io.err);
}

}  // namespace

ProgressLine::ProgressLine(const Io& io, double measured, const masstools::SearchEstimate& estimate) : io_(io)
{
    if (estimate.seconds < SHOWN_FROM_SECONDS || isatty(fileno(io.err)) == 0)
        return;
    try {
        thread_ = std::thread([this, measured, seconds = estimate.seconds] { run(measured, seconds); });
    } catch (const std::system_error&) {
        // No thread, no line: the search runs all the same.
    }
}

ProgressLine::~ProgressLine()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (width_ > 0)
        std::fprintf(io_.err, "\r%s\r", std::string(width_, ' ').c_str());
}

void ProgressLine::run(double measured, double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string mass = masstools::cli::shortest_text(measured);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, UPDATE_EVERY, [this] { return done_; })) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The estimate may be short of the truth: the line stays below 100 % until the end.
        const int percent = static_cast<int>(std::min(99.0, 100.0 * elapsed / seconds));
        char line[160];
        const int n = std::snprintf(line, sizeof line, "\r%s: m/z %s: %d %% of the estimated %.0f s (%.0f s)",
                                    io_.program, mass.c_str(), percent, seconds, elapsed);
        show(io_, line, n, sizeof line, width_);
    }
}

CountLine::CountLine(const Io& io)
    : io_(io), terminal_(isatty(fileno(io.err)) != 0), start_(std::chrono::steady_clock::now()), shown_(start_)
{
}

void CountLine::update(std::size_t answered)
{
    if (!terminal_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::duration<double>(SHOWN_FROM_SECONDS) || now - shown_ < UPDATE_EVERY)
        return;
    shown_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    char line[120];
    const int n = std::snprintf(line, sizeof line, "\r%s: %zu spectra answered (%.0f s)", io_.program, answered, elapsed);
    show(io_, line, n, sizeof line, width_);
}

void CountLine::clear()
{
    if (width_ > 0)
        std::fprintf(io_.err, "\r%s\r", std::string(width_, ' ').c_str());
    width_ = 0;
}

}  // namespace emfind
