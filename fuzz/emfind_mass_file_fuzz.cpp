// A mass file of arbitrary bytes, read by emfind with small ranges so that every search is tiny.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "emfind_driver.h"
#include "fuzz_support.h"

namespace {

// One in-memory file for the whole process, rewritten for every input; the driver opens it
// by path like any mass file.
int mass_file()
{
    static const int fd = memfd_create("masses", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = mass_file();
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    std::string path = "/proc/self/fd/" + std::to_string(fd);

    char program[] = "emfind";
    char c[] = "-C0-3", h[] = "-H0-6", n[] = "-N0-2", o[] = "-O0-2";
    char* argv[] = {program, c, h, n, o, path.data(), nullptr};
    std::string none;
    std::FILE* in = open_input(nullptr, 0, none);
    const int status =
        emfind::emfind_main(6, argv, in, discard_stream(), discard_stream(), emfind::Program::emfind);
    std::fclose(in);
    if (status != 0)
        std::abort();
    return 0;
}
