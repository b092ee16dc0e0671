/*
 * Turns the fuzzer's bytes into a readable stream or an argument vector, and gives the targets one
 * shared stream that discards output.
 */
#include "fuzz_support.h"

std::FILE* open_input(const std::uint8_t* data, std::size_t size, std::string& buffer)
{
    // fmemopen refuses an empty buffer.
    if (size == 0)
        return std::fopen("/dev/null", "r");
    buffer.assign(reinterpret_cast<const char*>(data), size);
    return fmemopen(buffer.data(), buffer.size(), "r");
}

std::FILE* discard_stream()
{
    static std::FILE* const sink = std::fopen("/dev/null", "w");
    return sink;
}

std::vector<std::string> split_arguments(const std::uint8_t* data, std::size_t size)
{
    // The program name starts out empty and each NUL opens the next argument, so "a\0b" gives
    // {"a", "b"}; once a NUL opens the 64th argument, the remaining bytes are dropped.
    std::vector<std::string> args{""};
    for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    return args;
}
