// What the fuzz targets share: the fuzzer's bytes as an input stream, a sink for output,
// and a bounded peak allocator for the isotope targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A read stream over a copy of data, NUL bytes included. Close it with std::fclose; the
// copy lives in buffer, which must outlive the stream.
std::FILE* open_input(const std::uint8_t* data, std::size_t size, std::string& buffer);

// A write stream that throws everything away, opened once per process.
std::FILE* discard_stream();

// Makes allocate_peaks fail, as if memory had run out, once a single array would exceed
// max_slots peaks or all arrays of this run together total_slots: extra elements with many
// isotopes far apart make wide patterns, and the fuzzer must spend its time elsewhere.
void limit_peak_allocations(std::size_t max_slots, std::size_t total_slots);
