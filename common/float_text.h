// Floating-point text as std::to_chars writes it, for standard libraries that lack the
// floating-point overloads (libc++ before 17, which the WebAssembly build uses): the same
// characters everywhere, so a page shows the programs' digits.
#pragma once

namespace masstools::cli {

// The shortest text that reads back as value: fixed or scientific, whichever is shorter,
// fixed on a tie ("180.0634", "1e-07", "-0"). Returns the end of what was written; text
// must have room for 32 characters.
char* shortest_chars(char* text, char* end, double value);
char* shortest_chars(char* text, char* end, float value);

// printf's "%.<precision>f" digits of value.
char* fixed_chars(char* text, char* end, double value, int precision);

namespace detail {

// The same through printf and strtod, kept callable everywhere so that the native tests
// compare it with std::to_chars.
char* fallback_shortest_chars(char* text, char* end, double value);
char* fallback_shortest_chars(char* text, char* end, float value);
char* fallback_fixed_chars(char* text, char* end, double value, int precision);

}  // namespace detail

}  // namespace masstools::cli
