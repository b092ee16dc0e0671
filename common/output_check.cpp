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

}  // namespace

bool OutputCheck::failed()
{
    errno = 0;
    const bool failed = std::fflush(out_) != 0 || std::ferror(out_) != 0;
    if (failed && !failed_) {
        failed_ = true;
        first_error_ = errno;
    }
    return failed;
}

int OutputCheck::finish(int status, std::FILE* err)
{
    if (!failed())
        return status;
    if (reader_gone(out_, first_error_))
        return 1;
    if (first_error_ != 0)
        std::fprintf(err, "Error: Cannot write standard output: %s.\n", std::strerror(first_error_));
    else
        std::fputs("Error: Cannot write standard output.\n", err);
    return 1;
}
