// Chemical formulas without brackets, such as C6H12O6, as an ordered list of terms.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "masstools/element_tables.h"

namespace masstools {

struct FormulaTerm {
    ElementRef element;  // never NO_ELEMENT in a stored term
    std::int32_t count;  // atoms; 0 is allowed
};

inline constexpr int MAX_FORMULA_TERMS = 49;

// Terms in the order written; an element written twice gives two terms.
struct Formula {
    std::vector<FormulaTerm> terms;
};

enum class ParseError {
    none,
    bad_formula,  // the grammar is broken, a symbol is unknown, a count or the heaviest
                  // possible mass leaves the 32-bit range
    too_long,     // a 50th term
};

struct ParseResult {
    ParseError error = ParseError::none;
    Formula formula;  // on an error, the terms stored before the fault
};

// Reads text up to its end (carriage returns and line feeds anywhere are skipped).
ParseResult parse_formula(std::string_view text, const ElementTable& table);

// Removes every blank (only ' ', not tabs) from text in place; returns its new length.
std::size_t remove_spaces(char* text);

}  // namespace masstools
