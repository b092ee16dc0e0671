// Elements and their natural isotopes: the 94 built-in ones and those defined during a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Isotope {
    std::int32_t mass;  // nominal mass, u
    float abundance;    // fraction of 1, used as stored (not normalised)
};

// Isotopes are in ascending mass order: the first is the lightest, the last the heaviest.
struct Element {
    const char* symbol;
    std::int32_t isotope_count;
    const Isotope* isotopes;
};

// 0 names no element, 1..94 a built-in element (1 is H), 100 + i the i-th extra element.
using ElementRef = std::int32_t;
inline constexpr ElementRef NO_ELEMENT = 0;
inline constexpr ElementRef EXTRA_REF_BASE = 100;
inline constexpr int BUILTIN_ELEMENT_COUNT = 94;

extern Element builtin_elements[BUILTIN_ELEMENT_COUNT];
extern const Isotope builtin_isotopes[];
extern const std::size_t BUILTIN_ISOTOPE_COUNT;

// An element defined during the run. Its isotopes are isotope_count consecutive entries of
// extra_isotopes from first_entry on; the pool may move as it grows, so the position is kept
// rather than a pointer.
struct ExtraElement {
    char symbol[3];
    std::size_t first_entry;
    std::int32_t isotope_count;
};

// Only accepted definitions are in extra_elements; its size is the extra-element count.
extern std::vector<ExtraElement> extra_elements;
// Shared pool; entries are never given back, not even those of an abandoned list.
extern std::vector<Isotope> extra_isotopes;

// Links every built-in element to its isotopes. Call before anything reads the tables.
void init_isotope_table();

// Forgets every extra element, for a program run again inside one process.
void reset_extra_elements();

// The element with exactly this symbol (case-sensitive), built-in ones first; NO_ELEMENT if none.
ElementRef find_element(const char* symbol);

// The element that a non-zero ref names. The isotope pointer of an extra element stays valid
// until the next isotope is added to the pool.
Element element_by_ref(ElementRef ref);

Isotope first_isotope(ElementRef ref);
Isotope last_isotope(ElementRef ref);
