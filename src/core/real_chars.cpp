#include "masstools/real_chars.h"

#include <algorithm>
#include <cmath>

#include <fast_float/fast_float.h>

namespace masstools::detail {

std::from_chars_result real_from_chars(const char* first, const char* last, double& value)
{
    double read = 0.0;
    const fast_float::from_chars_result result = fast_float::from_chars(first, last, read);
    if (result.ec != std::errc())
        return {result.ptr, result.ec};
    // fast_float rounds a number beyond the range to infinity or zero, where std::from_chars
    // says it is out of range.
    const char* const digits = first + (*first == '-' ? 1 : 0);
    const bool word = *digits == 'i' || *digits == 'I' || *digits == 'n' || *digits == 'N';
    if (!word) {
        const char* const mantissa_end = std::find_if(digits, result.ptr, [](char c) { return c == 'e' || c == 'E'; });
        const bool nonzero = std::any_of(digits, mantissa_end, [](char c) { return c >= '1' && c <= '9'; });
        if (std::isinf(read) || (read == 0.0 && nonzero))
            return {result.ptr, std::errc::result_out_of_range};
    }
    value = read;
    return {result.ptr, std::errc()};
}

}  // namespace masstools::detail
