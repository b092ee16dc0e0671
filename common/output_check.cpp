#include "output_check.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// errno tells EPIPE only when the last write attempt was the failing one; a pipe or socket
// without a reader also shows as an error condition when polled.
bool reader_gone(std::FILE* out, int error)
{
    if (error == EPIPE)
        return true;
    const int fd = fileno(out);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
        return false;
    pollfd p{fd, POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
}

// The reason of the first failed flush: once a write has failed, the stream may hold
// nothing more to flush, and errno would no longer say why.
std::FILE* failed_stream = nullptr;
int first_error = 0;

}  // namespace

bool output_failed(std::FILE* out)
{
    errno = 0;
    const bool failed = std::fflush(out) != 0 || std::ferror(out) != 0;
    if (failed && failed_stream != out) {
        failed_stream = out;
        first_error = errno;
    }
    return failed;
}

int finish_output(int status, std::FILE* out, std::FILE* err)
{
    const bool failed = output_failed(out);
    const int error = first_error;
    failed_stream = nullptr;  // the next run may get a new stream at the same address
    first_error = 0;
    if (!failed)
        return status;
    if (reader_gone(out, error))
        return 1;
    if (error != 0)
        std::fprintf(err, "Error: Cannot write standard output: %s.\n", std::strerror(error));
    else
        std::fputs("Error: Cannot write standard output.\n", err);
    return 1;
}
