#include "fuzz_support.h"

#include <cstdlib>

#include "pattern.h"

namespace {

std::size_t slots_per_array = 0;
std::size_t slots_left = 0;

void* bounded_allocation(std::size_t bytes)
{
    const std::size_t slots = bytes / sizeof(Peak);
    if (slots > slots_per_array || slots > slots_left)
        return nullptr;
    slots_left -= slots;
    return std::malloc(bytes);
}

}  // namespace

void limit_peak_allocations(std::size_t max_slots, std::size_t total_slots)
{
    slots_per_array = max_slots;
    slots_left = total_slots;
    allocate_peaks = bounded_allocation;
}
