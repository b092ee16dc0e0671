// The finder's element table: 14 elements and isotope labels with their exact masses,
// valences and default atom-count ranges, and the composition a search tries. The
// programs choose how a row is named on their command lines.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace masstools {

// Row positions; the row order fixes the header, the formula text and the search nesting.
enum class CompRow : int { C, C13, H, D, N, N15, O, F, Na, Si, P, S, Cl, Br };

inline constexpr int COMP_ELEMENT_COUNT = 14;
inline constexpr double ELECTRON_MASS = 0.000549;  // u
// Highest range bound: one more must still fit the loop counter.
inline constexpr int MAX_ATOM_COUNT = 2147483646;

constexpr std::size_t row_index(CompRow row)
{
    return static_cast<std::size_t>(row);
}

struct CompElement {
    std::string_view symbol;  // printed in headers and formulas
    double mass;              // exact monoisotopic mass, u
    int valence;
    int default_min;
    int default_max;
    // valence - 2: one atom's share of 2*RDB, in the single precision the RDB is summed in
    float rdb_factor = static_cast<float>(valence - 2);
};

inline constexpr std::array<CompElement, COMP_ELEMENT_COUNT> COMP_ELEMENTS = {{
    {"C", 12.0, 4, 0, 41},
    {"13C", 13.0033548378, 4, 0, 0},
    {"H", 1.0078250321, 1, 0, 72},
    {"D", 2.014101778, 1, 0, 0},
    {"N", 14.0030740052, 3, 0, 34},
    {"15N", 15.0001088984, 3, 0, 0},
    {"O", 15.9949146221, 2, 0, 30},
    {"F", 18.9984032, 1, 0, 0},
    {"Na", 22.98976967, 1, 0, 0},
    {"Si", 27.9769265327, 4, 0, 0},
    {"P", 30.97376151, 5, 0, 0},
    {"S", 31.97207069, 6, 0, 0},
    {"Cl", 34.96885271, 1, 0, 0},
    {"Br", 78.9183376, 1, 0, 0},
}};

// Atom counts, one per row in table order.
using Composition = std::array<int, COMP_ELEMENT_COUNT>;

// Counts over the rows (a candidate's, of at least COMP_ELEMENT_COUNT) as a Composition.
inline Composition composition_of(std::span<const int> counts)
{
    Composition c{};
    for (std::size_t i = 0; i < c.size() && i < counts.size(); ++i)
        c[i] = counts[i];
    return c;
}

struct ElementRange {
    int min;
    int max;
};

using ElementRanges = std::array<ElementRange, COMP_ELEMENT_COUNT>;

// The built-in ranges.
constexpr ElementRanges default_ranges()
{
    ElementRanges ranges{};
    for (std::size_t i = 0; i < ranges.size(); ++i)
        ranges[i] = ElementRange{COMP_ELEMENTS[i].default_min, COMP_ELEMENTS[i].default_max};
    return ranges;
}

}  // namespace masstools
