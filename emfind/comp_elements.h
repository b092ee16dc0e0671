// The finder's element table (elements and isotope labels with their ranges) and the
// search settings that the options fill in.
#pragma once

#include <cstddef>

struct CompElement {
    const char* symbol;  // printed in headers and formulas
    double mass;         // exact monoisotopic mass, u
    float rdb_factor;    // valence - 2: one atom's share of 2*RDB
    int key;             // option letter that sets the range
    int min;
    int max;
    int count;       // loop counter of the search
    int start_mark;  // min - 1, set each time the element's loop is entered
};

// Row positions; the row order fixes the header, the formula text and the search nesting.
enum CompRow { ROW_C, ROW_13C, ROW_H, ROW_D, ROW_N, ROW_15N, ROW_O, ROW_F, ROW_NA, ROW_SI, ROW_P, ROW_S, ROW_CL, ROW_BR };

inline constexpr int COMP_ELEMENT_COUNT = 14;
inline constexpr double ELECTRON_MASS = 0.000549;  // u
inline constexpr std::size_t COMMENT_SIZE = 180;   // a comment keeps at most 179 characters
// Highest range bound: one more must still fit the loop counter.
inline constexpr int MAX_ATOM_COUNT = 2147483646;

struct SearchSettings {
    double tolerance;  // mmu
    double charge;     // 0.0 neutral, +1.0 positive ion, -1.0 negative ion
    char comment[COMMENT_SIZE];
    bool mass_given;
    int element_count;
};

extern CompElement comp_elements[COMP_ELEMENT_COUNT];
extern SearchSettings settings;

// Restores the built-in ranges and the default settings.
void reset_search_settings();

// The row whose option letter is key, or null.
CompElement* find_comp_element(int key);

// Stores the range, lower bound first.
void set_range(CompElement& row, int min, int max);

// Keeps the first COMMENT_SIZE - 1 characters of text.
void set_comment(const char* text);
