// emfind's option letter for each finder row (-C, -1, -H, ...): the library names a row by
// its symbol only; the letters are this program's.
#pragma once

#include <cstddef>

#include "masstools/comp_elements.h"

namespace emfind {

// In row order.
inline constexpr char RANGE_LETTERS[masstools::COMP_ELEMENT_COUNT] = {'C', '1', 'H', 'D', 'N', 'M', 'O',
                                                                      'F', 'A', 'I', 'P', 'S', 'L', 'B'};

// The row whose range option letter is letter, or -1.
constexpr int range_row(char letter)
{
    for (int i = 0; i < masstools::COMP_ELEMENT_COUNT; ++i)
        if (RANGE_LETTERS[static_cast<std::size_t>(i)] == letter)
            return i;
    return -1;
}

}  // namespace emfind
