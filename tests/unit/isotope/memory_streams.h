// FILE streams over memory, so the modules can be fed and read back inside a test.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class MemoryInput {
public:
    explicit MemoryInput(std::string text) : text_(std::move(text))
    {
        // fmemopen refuses an empty buffer on some C libraries.
        file = text_.empty() ? std::tmpfile() : fmemopen(text_.data(), text_.size(), "r");
    }
    ~MemoryInput() { std::fclose(file); }
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    std::FILE* file;

private:
    std::string text_;
};

class MemoryOutput {
public:
    MemoryOutput() : file(open_memstream(&data_, &size_)) {}
    ~MemoryOutput()
    {
        std::fclose(file);
        std::free(data_);
    }
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;

    std::string text()
    {
        std::fflush(file);
        return std::string(data_, size_);
    }

    std::FILE* file;

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};
