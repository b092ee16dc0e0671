// Chemical formulas without brackets, such as C6H12O6, as an ordered list of terms.
#pragma once

#include <cstdint>
#include <cstdio>

#include "element_tables.h"

struct FormulaTerm {
    ElementRef element;  // never NO_ELEMENT in a stored term
    std::int32_t count;  // atoms; 0 is allowed
};

inline constexpr int MAX_FORMULA_TERMS = 49;
inline constexpr int FORMULA_SLOTS = 50;

// Terms in the order written; an element written twice gives two terms.
struct Formula {
    std::int32_t term_count;
    FormulaTerm terms[FORMULA_SLOTS];
};

// The formula of the run, cleared by the driver before each parse.
extern Formula formula;

enum ParseResult {
    PARSE_BAD,       // "Bad formula" printed; terms before the fault stay in the formula
    PARSE_OK,
    PARSE_TOO_LONG,  // "Formula too long" printed; the run must end with status 1
};

// Appends the terms of text to f (without clearing it first). Besides the grammar, a count
// beyond 32 bits and a formula whose heaviest possible mass leaves the 32-bit range are bad.
ParseResult parse_formula(const char* text, Formula& f, std::FILE* out);

// Stores a term. False, after printing "Formula too long", when it is the 50th term.
bool append_term(Formula& f, ElementRef element, std::int32_t count, std::FILE* out);

// Removes every blank (only ' ', not tabs) from text in place.
void remove_spaces(char* text);
