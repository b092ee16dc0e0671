/*
 * A getopt-style scanner for single letters whose cursor lives in globals. Only one scan can run
 * at a time, and reset_option_scanner must be called before a program scans again.
 */
#include "option_scanner.h"

#include <cerrno>
#include <cstring>

int opt_index = 1;
const char* opt_next = nullptr;
const char* opt_arg = nullptr;

void reset_option_scanner()
{
    opt_index = 1;
    opt_next = nullptr;
    opt_arg = nullptr;
}

static int option_error(std::FILE* err)
{
    opt_arg = nullptr;
    errno = EINVAL;
    std::fprintf(err, "Command line option: %s\n", std::strerror(errno));
    return OPTION_ERROR;
}

static int end_of_options()
{
    opt_next = nullptr;
    opt_arg = nullptr;
    return -1;
}

int get_option(int argc, char* const argv[], const char* spec, std::FILE* err)
{
    if (opt_index >= argc)
        return end_of_options();

    if (opt_next == nullptr) {
        const char* a = argv[opt_index];
        if (a == nullptr || a[0] != '-')
            return end_of_options();
        // Any argument starting with two dashes, not only a lone "--", ends the options and is
        // consumed.
        if (a[1] == '-') {
            ++opt_index;
            return end_of_options();
        }
        opt_next = a + 1;
    }

    const char c = *opt_next++;
    if (c == '\0') {  // a lone "-"
        ++opt_index;
        return end_of_options();
    }

    // ':' marks argument-taking letters in spec, so it is never accepted as a letter itself.
    const char* found = c == ':' ? nullptr : std::strchr(spec, c);
    if (found == nullptr)
        return option_error(err);

    if (found[1] != ':') {
        if (*opt_next == '\0') {
            ++opt_index;
            opt_next = nullptr;
        }
        opt_arg = nullptr;
        return c;
    }

    // An argument-taking letter ends its cluster: "-t10" takes "10", and "-t 10" takes the next
    // argument.
    ++opt_index;
    if (*opt_next != '\0') {
        opt_arg = opt_next;
    } else if (opt_index < argc) {
        opt_arg = argv[opt_index++];
    } else {
        return option_error(err);
    }
    opt_next = nullptr;
    return c;
}
