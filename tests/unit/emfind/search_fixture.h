// Shared helpers for the finder tests: set counts, run a search into a string.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "comp_elements.h"

// Sets the listed counts and zeroes the others.
inline void set_counts(std::initializer_list<std::pair<CompRow, int>> counts)
{
    for (auto& row : comp_elements)
        row.count = 0;
    for (auto [row, count] : counts)
        comp_elements[row].count = count;
}

// Runs fn(FILE*) and returns what it wrote.
template <typename Fn>
std::string capture(Fn fn)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    fn(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}
