#include "spectra_run.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <streambuf>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "progress.h"
#include "report/spectra.h"
#include "spectrum_options.h"

namespace emfind {

namespace {

// Standard input as a stream, read in blocks as the reader asks, never whole.
class FileBuffer final : public std::streambuf {
public:
    explicit FileBuffer(std::FILE* file) : file_(file) {}

private:
    int_type underflow() override
    {
        const std::size_t n = std::fread(block_, 1, sizeof block_, file_);
        // Thrown, the stream takes it as a failed read (its bad bit), which the reader reports
        // rather than taking the input as ended.
        if (n == 0 && std::ferror(file_))
            throw std::ios_base::failure("standard input cannot be read");
        if (n == 0)
            return traits_type::eof();
        setg(block_, block_, block_ + n);
        return traits_type::to_int_type(block_[0]);
    }
    std::FILE* file_;
    char block_[1 << 16];
};

// "<program>: <file> line <n>, entry <k>: <why>; entry skipped." with what is known of where.
std::string problem_text(const Io& io, std::string_view source, std::size_t line, std::size_t entry,
                         std::string_view why)
{
    std::string text = io.program;
    text += ": ";
    text += source;
    if (line > 0)
        text += " line " + std::to_string(line);
    if (entry > 0)
        text += ", entry " + std::to_string(entry);
    text += ": ";
    text += why;
    text += entry > 0 ? "; entry skipped.\n" : ".\n";
    return text;
}

// A spectrum to answer, or a problem of the reading, and what it prints.
struct Item {
    std::size_t number = 0;  // in reading order over all files; 0 for a problem
    std::optional<masstools::Spectrum> spectrum;
    std::string out;
    std::string err;
};

// Ranks the item's spectrum into its output, or names why it cannot be.
void answer(const Io& io, const Settings& settings, Item& item)
{
    if (!item.spectrum)
        return;
    const masstools::Spectrum& s = *item.spectrum;
    // MS1 scans carry no precursor to rank: not a fault of the file.
    if (s.ms_level == 1)
        return;
    if (const std::string why = masstools::cli::unreadable_ion(s, settings.rank); !why.empty()) {
        item.err = problem_text(io, s.source, s.line, s.index, why);
        return;
    }
    const masstools::SpectrumRanking ranking = masstools::rank_spectrum(s, settings.rank);
    if (ranking.error != masstools::RankError::none) {
        item.err = problem_text(io, s.source, s.line, s.index, ranking.message);
        return;
    }
    append_spectrum(item.out, settings.format, item.number, s, ranking, settings.rank.annotate);
}

// Answers items on one thread or several, and prints them in the order they came in.
class Answers {
public:
    Answers(const Io& io, const Settings& settings) : io_(io), settings_(settings), progress_(io) {}
    ~Answers() { stop(); }

    // False when a thread could not be started; the run then prints nothing.
    bool start(std::size_t threads, std::error_code& error)
    {
        if (threads <= 1)
            return true;
        capacity_ = 4 * threads;
        try {
            for (std::size_t i = 0; i < threads; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error& e) {
            error = e.code();
            stop();
            return false;
        }
        return true;
    }

    void add(Item item)
    {
        if (workers_.empty()) {
            answer_unless_failed(item);
            print(item);
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            print_ready(lock);
            if (added_ - printed_ < capacity_)
                break;
            done_wake_.wait(lock);
        }
        queue_.emplace_back(added_++, std::move(item));
        work_wake_.notify_one();
    }

    // Prints what is still being answered; true when nothing was skipped.
    bool finish()
    {
        if (!workers_.empty()) {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                print_ready(lock);
                if (printed_ == added_)
                    break;
                done_wake_.wait(lock);
            }
        }
        stop();
        progress_.clear();
        return !skipped_;
    }

private:
    void answer_unless_failed(Item& item)
    {
        // Nobody reads the rest once the output failed.
        if (!output_failed_)
            answer(io_, settings_, item);
    }

    void print(const Item& item)
    {
        if (!item.err.empty()) {
            progress_.clear();
            std::fflush(io_.out);
            std::fputs(item.err.c_str(), io_.err);
            skipped_ = true;
        }
        if (!item.out.empty() && !output_failed_) {
            std::fwrite(item.out.data(), 1, item.out.size(), io_.out);
            // Only the printing thread asks, as asking flushes the output.
            output_failed_ = io_.check->failed();
        }
        if (item.spectrum)
            progress_.update(++answered_);
    }

    // Prints the items answered in order so far; only the reading thread prints.
    void print_ready(std::unique_lock<std::mutex>& lock)
    {
        for (auto next = done_.find(printed_); next != done_.end(); next = done_.find(printed_)) {
            Item item = std::move(next->second);
            done_.erase(next);
            lock.unlock();
            print(item);
            lock.lock();
            ++printed_;
        }
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            auto [order, item] = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            answer_unless_failed(item);
            lock.lock();
            done_.emplace(order, std::move(item));
            done_wake_.notify_one();
        }
    }

    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_wake_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
        workers_.clear();
    }

    const Io& io_;
    const Settings& settings_;
    CountLine progress_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_wake_;
    std::condition_variable done_wake_;
    std::deque<std::pair<std::size_t, Item>> queue_;
    std::map<std::size_t, Item> done_;
    std::size_t capacity_ = 0;  // items in flight at most
    std::size_t added_ = 0;
    std::size_t printed_ = 0;
    std::size_t answered_ = 0;
    bool stopping_ = false;
    bool skipped_ = false;
    std::atomic<bool> output_failed_{false};
};

// Numbers the entries in reading order and hands the spectra, and the problems between them,
// on. A skipped entry takes its number too, so that a spectrum's number is its entry's place
// (in one file, the entry number its messages give), whatever else the file holds: parts of a
// run cut apart (on a cluster) are numbered by counting entries, faults unknown.
class Numbering final : public masstools::SpectrumSink {
public:
    Numbering(const Io& io, Answers& answers) : io_(io), answers_(answers) {}
    void spectrum(const masstools::Spectrum& s) override
    {
        Item item;
        item.number = ++number_;
        item.spectrum = s;
        answers_.add(std::move(item));
    }
    void problem(const masstools::SpectrumProblem& p) override
    {
        if (p.spectrum > 0)
            ++number_;
        Item item;
        item.err = problem_text(io_, p.source, p.line, p.spectrum, p.message);
        answers_.add(std::move(item));
    }

private:
    const Io& io_;
    Answers& answers_;
    std::size_t number_ = 0;
};

}  // namespace

int run_spectra(const Io& io, const Settings& settings)
{
#if defined(__GLIBC__)
    // Each spectrum's search builds tables of several MB and frees them. Left to itself glibc
    // raises its mapping threshold after the first such free, serves later tables from the
    // heap and keeps what fragments there, so a long run grew by the spectrum; a fixed
    // threshold maps every table on its own and returns it whole.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    Answers answers(io, settings);
    std::error_code error;
    if (!answers.start(static_cast<std::size_t>(settings.jobs), error)) {
        std::fprintf(io.err, "%s: cannot start %ld threads: %s.\n", io.program, settings.jobs, error.message().c_str());
        return 1;
    }
    const std::string header = spectra_header(settings.format, settings.rank.annotate);
    std::fputs(header.c_str(), io.out);
    Numbering numbering(io, answers);
    for (const std::string& path : settings.spectra) {
        if (path == "-") {
            FileBuffer buffer(io.in);
            std::istream in(&buffer);
            masstools::read_spectra(in, "standard input", numbering, settings.spectra_format);
        } else {
            const std::filesystem::path one[] = {path};
            masstools::read_spectrum_files(one, numbering, settings.spectra_format);
        }
    }
    return answers.finish() ? 0 : 1;
}

}  // namespace emfind
