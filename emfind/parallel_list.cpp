/*
 * Searches the lines of a mass list on worker threads while the main thread reads lines and prints
 * in list order. add fills batches, and submit queues each one for the workers and keeps its
 * ownership in window_. A worker searches a batch into a memory stream and marks it done.
 * print_first waits on the oldest batch only, so a later batch that finishes first still waits its
 * turn. finish must follow the last add.
 */
#include "parallel_list.h"

#include <cstdio>
#include <cstdlib>

#include "messages.h"
#include "output_check.h"
#include "search_modes.h"

namespace emfind {

namespace {

// A worker takes this many lines of a mass list at a time, and each thread has at most
// BATCHES_PER_THREAD batches in flight: memory follows the threads, not the list.
constexpr std::size_t BATCH_LINES = 16;
constexpr std::size_t BATCHES_PER_THREAD = 3;

}  // namespace

ParallelSearch::ParallelSearch(const Io& io, const Settings& settings, std::string list, long threads)
    : io_(io), settings_(settings), list_(std::move(list)), limit_(static_cast<std::size_t>(threads) * BATCHES_PER_THREAD)
{
    try {
        workers_.reserve(static_cast<std::size_t>(threads));
        for (long t = 0; t < threads; ++t)
            workers_.emplace_back([this] { work(); });
    } catch (const std::system_error& e) {
        // Joinable threads must not be destroyed: the started ones are stopped first.
        start_error_ = e.code();
        // workers_ holds only the threads that started, so stop joins exactly those.
        stop();
    }
}

ParallelSearch::~ParallelSearch()
{
    stop();
}

void ParallelSearch::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        // Batches still queued are never searched once stopping.
        queue_.clear();
    }
    work_ready_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable())
            worker.join();
}

bool ParallelSearch::add(MassLine line)
{
    if (!filling_)
        filling_ = std::make_unique<Batch>();
    filling_->lines.push_back(std::move(line));
    // submit runs only once the batch holds BATCH_LINES lines.
    return filling_->lines.size() < BATCH_LINES || submit();
}

bool ParallelSearch::finish()
{
    if (filling_ && !submit())
        return false;
    while (!window_.empty())
        if (!print_first())
            return false;
    return true;
}

bool ParallelSearch::submit()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(filling_.get());
        // queue_ holds a plain pointer; window_ keeps the batch alive until print_first takes it
        // after it is done.
        window_.push_back(std::move(filling_));
    }
    work_ready_.notify_one();
    while (window_.size() > limit_)
        if (!print_first())
            return false;
    return true;
}

// Waits for the oldest batch and prints it.
bool ParallelSearch::print_first()
{
    std::unique_ptr<Batch> batch;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Waiting on the front batch alone keeps the output in list order.
        batch_done_.wait(lock, [this] { return window_.front()->done; });
        batch = std::move(window_.front());
        window_.pop_front();
    }
    if (batch->failed) {
        std::fprintf(io_.err, "%s: out of memory.\n", io_.program);
        return false;
    }
    std::fputs(batch->messages.c_str(), io_.err);
    refused_ += batch->refused;
    std::fwrite(batch->output.get(), 1, batch->output_size, io_.out);
    return !io_.check->failed();
}

void ParallelSearch::work()
{
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // A worker returns only on stop with an empty queue; stop clears the queue, so every
            // worker ends.
            work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            batch = queue_.front();
            queue_.pop_front();
        }
        search(*batch);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // done is set under the mutex so print_first's wait predicate sees it.
            batch->done = true;
        }
        batch_done_.notify_one();
    }
}

void ParallelSearch::search(Batch& batch) const
{
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream writes into a growing buffer that is valid only after fclose and is freed
    // with free by FreeBuffer.
    std::FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr) {
        batch.failed = true;
        return;
    }
    // Each batch gets a searcher of its own, so no search state crosses threads.
    const std::unique_ptr<MassSearch> searcher = make_mass_search(settings_, out, 1);
    for (MassLine& line : batch.lines) {
        searcher->set_label(std::move(line.label));
        if (const std::string_view why = searcher->search(line.mass); !why.empty()) {
            batch.messages += refused_line(io_, list_, line.number, why);
            ++batch.refused;
        }
    }
    // A failed close is reported as out of memory by print_first.
    batch.failed = std::fclose(out) != 0;
    batch.output.reset(buffer);
    batch.output_size = size;
    // The lines are released once searched; only the output is kept for printing.
    batch.lines = {};
}

}  // namespace emfind
