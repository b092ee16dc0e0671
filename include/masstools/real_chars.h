// std::from_chars for a double, the same reading in every build (the WebAssembly build's
// standard library has no floating-point std::from_chars).
#pragma once

#include <charconv>

namespace masstools::detail {

// What std::from_chars reads in the general format: an optional '-' (no '+', no blanks, no
// hex), digits with an optional point and exponent, or inf, infinity, nan, nan(chars); a
// value out of a double's range is result_out_of_range and leaves value as it was.
std::from_chars_result real_from_chars(const char* first, const char* last, double& value);

}  // namespace masstools::detail
