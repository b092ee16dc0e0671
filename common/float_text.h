// Floating-point text as std::to_chars writes it, the same characters in every build (the
// WebAssembly build's standard library has no floating-point std::to_chars), so that a page
// shows the programs' digits. fmt finds the shortest digits; the layout is std::to_chars's.
#pragma once

namespace masstools::cli {

// The shortest text that reads back as value: fixed or scientific, whichever is shorter,
// fixed on a tie ("180.0634", "1e-07", "-0"), an integer with all its exact digits. Returns
// the end of what was written; text must have room for 32 characters.
char* shortest_chars(char* text, char* end, double value);
char* shortest_chars(char* text, char* end, float value);

// printf's "%.<precision>f" digits of value.
char* fixed_chars(char* text, char* end, double value, int precision);

}  // namespace masstools::cli
