// What the fuzz targets share: the check that fails a run, the fuzzer's bytes as an input
// stream, a sink for output, and a bounded peak allocator for the isotope targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "masstools/pattern.h"

// Ends the run as a finding unless ok.
inline void require(bool ok)
{
    if (!ok)
        std::abort();
}

// The fuzzer's bytes as program arguments, separated by NUL bytes; the first is the
// program name. At most 64.
std::vector<std::string> split_arguments(const std::uint8_t* data, std::size_t size);

// A read stream over a copy of data, NUL bytes included. Close it with std::fclose; the
// copy lives in buffer, which must outlive the stream.
std::FILE* open_input(const std::uint8_t* data, std::size_t size, std::string& buffer);

// A write stream that throws everything away, opened once per process.
std::FILE* discard_stream();

// Fails, as if memory had run out, once a single array would exceed max_slots peaks or all
// arrays handed out so far together total_slots (released ones still count): extra elements
// with many isotopes far apart make wide patterns, and the fuzzer must spend its time
// elsewhere. One per fuzz input.
class PeakBudget : public masstools::PeakAllocator {
public:
    PeakBudget(std::size_t max_slots, std::size_t total_slots) : max_slots_(max_slots), slots_left_(total_slots) {}
    void* allocate(std::size_t bytes) override;

private:
    std::size_t max_slots_;
    std::size_t slots_left_;
};
