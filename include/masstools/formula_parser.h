// Chemical formulas such as C6H12O6 as an ordered list of terms, with labelled atoms:
// [13C], [15N] or any [<mass><symbol>] of a natural isotope of a built-in element, and the
// dotted form emfind prints, C7.H8.N4.O2. or 13C2.H6. (a full stop after a term, and a label
// without brackets at the start or after a full stop).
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

// What D names when no extra element has that symbol: nothing, as at isotope's prompt,
// where users define D themselves; or deuterium, [2H], as in the data formats.
enum class BareD { unknown, deuterium };

// Reads text up to its end (carriage returns and line feeds anywhere are skipped). Text
// without labels and full stops reads as it always has.
ParseResult parse_formula(std::string_view text, const ElementTable& table, BareD bare_d = BareD::unknown);

// Removes every blank (only ' ', not tabs) from text in place; returns its new length.
std::size_t remove_spaces(char* text);

}  // namespace masstools
