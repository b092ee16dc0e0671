/*
 * Holds the global element table and search settings, restores both to their built-in state, and
 * offers the small edits that option handling makes to them. comp_elements stays zeroed until
 * reset_search_settings copies builtin_comp_elements into it. That copy must therefore come before
 * any lookup or range edit.
 */
#include "comp_elements.h"

#include <utility>

// Rows follow CompRow order, and only C, H, N and O have a non-zero default maximum.
static constexpr CompElement builtin_comp_elements[COMP_ELEMENT_COUNT] = {
    {"C", 12.0, 2, 'C', 0, 41, 0, 0},
    {"13C", 13.0033548378, 2, '1', 0, 0, 0, 0},
    {"H", 1.0078250321, -1, 'H', 0, 72, 0, 0},
    {"D", 2.014101778, -1, 'D', 0, 0, 0, 0},
    {"N", 14.0030740052, 1, 'N', 0, 34, 0, 0},
    {"15N", 15.0001088984, 1, 'M', 0, 0, 0, 0},
    {"O", 15.9949146221, 0, 'O', 0, 30, 0, 0},
    {"F", 18.9984032, -1, 'F', 0, 0, 0, 0},
    {"Na", 22.98976967, -1, 'A', 0, 0, 0, 0},
    {"Si", 27.9769265327, 2, 'I', 0, 0, 0, 0},
    {"P", 30.97376151, 3, 'P', 0, 0, 0, 0},
    {"S", 31.97207069, 4, 'S', 0, 0, 0, 0},
    {"Cl", 34.96885271, -1, 'L', 0, 0, 0, 0},
    {"Br", 78.9183376, -1, 'B', 0, 0, 0, 0},
};

CompElement comp_elements[COMP_ELEMENT_COUNT];
SearchSettings settings;

void reset_search_settings()
{
    for (int i = 0; i < COMP_ELEMENT_COUNT; ++i)
        comp_elements[i] = builtin_comp_elements[i];
    settings.tolerance = 5.0;
    settings.charge = 0.0;
    settings.comment[0] = '\0';
    settings.mass_given = false;
    settings.element_count = COMP_ELEMENT_COUNT;
}

CompElement* find_comp_element(int key)
{
    // Scans the rows in order and returns the first whose key matches.
    for (auto& row : comp_elements)
        if (row.key == key)
            return &row;
    return nullptr;
}

void set_range(CompElement& row, int min, int max)
{
    // Reversed bounds are swapped, so 5 and 2 store the range 2 to 5.
    if (min > max)
        std::swap(min, max);
    row.min = min;
    row.max = max;
}

void set_comment(const char* text)
{
    std::size_t n = 0;
    // Copying stops at the terminator or after COMMENT_SIZE - 1 characters, so a 200-character
    // text keeps 179 and the terminator always fits.
    for (; n + 1 < COMMENT_SIZE && text[n] != '\0'; ++n)
        settings.comment[n] = text[n];
    settings.comment[n] = '\0';
}
