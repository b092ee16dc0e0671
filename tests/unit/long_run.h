// Long runs fed by generated input: a writer thread streams the lines through a pipe, so a
// hundred thousand lines of any length cost the test no memory, and a stream that only
// counts lets the test watch the program's heap after every report.
#pragma once

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LONG_RUN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LONG_RUN_ASAN 1
#endif
#ifdef LONG_RUN_ASAN
#include <sanitizer/allocator_interface.h>
#endif

// Bytes of heap in use now. Under AddressSanitizer glibc's figures do not see its heap.
inline std::size_t heap_in_use()
{
#ifdef LONG_RUN_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;  // small chunks and mmapped large ones
#endif
}

// Highest heap use seen when the program flushed its output, which the programs do after
// every report.
inline std::size_t heap_peak = 0;
// Bytes the program wrote to it, to see that the run went through all of its input.
inline std::size_t bytes_written = 0;

inline std::FILE* open_heap_watcher()
{
    cookie_io_functions_t io{};
    io.write = [](void*, const char*, size_t size) -> ssize_t {
        heap_peak = std::max(heap_peak, heap_in_use());
        bytes_written += size;
        return static_cast<ssize_t>(size);
    };
    return fopencookie(nullptr, "w", io);
}

// Appends line i of a generated input to text.
using LineMaker = void (*)(long i, std::string& text);

// Writes the lines 0..count-1, then tail, into a pipe from another thread; fd() is the read
// end. The writer allocates nothing once started, so the heap figures are the program's.
// The program may stop reading early: the writer then stops too.
class LineFeeder {
public:
    LineFeeder(long count, LineMaker line, std::string tail = "") : tail_(std::move(tail))
    {
        signal(SIGPIPE, SIG_IGN);
        int fds[2];
        if (pipe(fds) != 0)
            std::abort();
        read_fd_ = fds[0];
        // The feeder owns the chunk and frees it after the join: freed by the ending thread
        // it would shrink the heap in the middle of the program's measured run.
        chunk_.reserve(1 << 20);  // lines are far shorter than the room left above a flush
        writer_ = std::thread([this, count, line, write_fd = fds[1]] {
            bool open = true;
            for (long i = 0; i < count && open; ++i) {
                line(i, chunk_);
                if (chunk_.size() >= 65536 || i + 1 == count) {
                    open = write_all(write_fd, chunk_);
                    chunk_.clear();
                }
            }
            if (open)
                write_all(write_fd, tail_);
            close(write_fd);
        });
    }
    ~LineFeeder()
    {
        close(read_fd_);  // a writer still blocked gets EPIPE
        writer_.join();
    }
    // The path a program can open, like a mass file.
    std::string path() const { return "/proc/self/fd/" + std::to_string(read_fd_); }
    int fd() const { return read_fd_; }

private:
    static bool write_all(int fd, const std::string& text)
    {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t w = write(fd, text.data() + done, text.size() - done);
            if (w <= 0)
                return false;
            done += static_cast<std::size_t>(w);
        }
        return true;
    }
    std::string chunk_;
    std::string tail_;
    int read_fd_ = -1;
    std::thread writer_;
};

// One generated input: a line maker, and what follows the last line.
struct Shape {
    const char* name;
    LineMaker line;
    const char* tail;
};

inline void PrintTo(const Shape& shape, std::ostream* os)
{
    *os << shape.name;
}

inline std::string case_name(const testing::TestParamInfo<Shape>& info)
{
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

struct Growth {
    std::size_t peak;  // highest heap use during the run, above the use before it
    std::size_t left;  // heap use after the run, above the use before it
    std::size_t written;
};

// Runs run_program(out) with out a heap watcher, and tells how the heap grew meanwhile.
template <typename Run>
Growth measure_growth(Run run_program)
{
    std::FILE* out = open_heap_watcher();
    heap_peak = 0;
    bytes_written = 0;
    const std::size_t before = heap_in_use();
    run_program(out);
    const std::size_t after = heap_in_use();
    const Growth g{heap_peak > before ? heap_peak - before : 0, after > before ? after - before : 0, bytes_written};
    std::fclose(out);
    return g;
}

// Stream buffers and what the allocator keeps at hand vary by a few KiB between runs; one
// byte kept per line would add 99 KiB between the two runs.
inline constexpr std::size_t SLACK = 65536;
