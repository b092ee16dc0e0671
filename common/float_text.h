// Floating-point text as std::to_chars writes it, the same characters in every build: where
// the standard library has no floating-point std::to_chars (the WebAssembly build's libc++),
// fmt finds the shortest digits and they are laid out as std::to_chars lays them out, so that
// a page shows the programs' digits.
#pragma once

namespace masstools::cli {

// The shortest text that reads back as value: fixed or scientific, whichever is shorter,
// fixed on a tie ("180.0634", "1e-07", "-0"), an integer with all its exact digits. Returns
// the end of what was written; text must have room for 32 characters.
char* shortest_chars(char* text, char* end, double value);
char* shortest_chars(char* text, char* end, float value);

// printf's "%.<precision>f" digits of value.
char* fixed_chars(char* text, char* end, double value, int precision);

namespace detail {

// The same through fmt, kept callable everywhere so that the native tests hold it to
// std::to_chars (natively std::to_chars is faster: about 1.4 times for the shortest digits).
char* fmt_shortest_chars(char* text, char* end, double value);
char* fmt_shortest_chars(char* text, char* end, float value);
char* fmt_fixed_chars(char* text, char* end, double value, int precision);

}  // namespace detail

}  // namespace masstools::cli
