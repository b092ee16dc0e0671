/*
 * Grants memory while a budget of Peak-sized slots lasts, refusing any request too large or beyond
 * the budget.
 */
#include <cstdlib>

#include "fuzz_support.h"

void* PeakBudget::allocate(std::size_t bytes)
{
    const std::size_t slots = bytes / sizeof(masstools::Peak);
    if (slots > max_slots_ || slots > slots_left_)
        return nullptr;
    slots_left_ -= slots;
    return std::malloc(bytes);
}
