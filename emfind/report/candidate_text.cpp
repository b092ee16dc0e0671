#include "candidate_text.h"

#include <charconv>

#include "float_text.h"

namespace emfind {

namespace {

// The digits printf's "%.<precision>f" gives: std::to_chars rounds the exact binary value
// the same way.
char* fixed(char* at, char* end, double value, int precision)
{
    return masstools::cli::fixed_chars(at, end, value, precision);
}

}  // namespace

void append_candidate_line(std::string& out, std::span<const int> counts, float rdb, double mass,
                           double deviation_mmu)
{
    // Room for 14 rows of symbol, count and dot, and three numbers of any size.
    char line[1400];
    char* const end = line + sizeof line;
    char* at = line;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] <= 0)
            continue;
        const std::string_view symbol = masstools::COMP_ELEMENTS[i].symbol;
        at = std::copy(symbol.begin(), symbol.end(), at);
        at = std::to_chars(at, end, counts[i]).ptr;
        *at++ = '.';
    }
    *at++ = '\t';
    *at++ = '\t';
    at = fixed(at, end, static_cast<double>(rdb), 1);
    *at++ = '\t';
    at = fixed(at, end, mass, 4);
    *at++ = '\t';
    // "%+" puts a plus sign before anything without a minus sign, NaN and zero included.
    char* const sign = at;
    at = fixed(at + 1, end, deviation_mmu, 1);
    if (sign[1] == '-') {
        std::copy(sign + 1, at, sign);
        --at;
    } else {
        *sign = '+';
    }
    constexpr std::string_view tail = " mmu \n";
    at = std::copy(tail.begin(), tail.end(), at);
    out.append(line, at);
}

void append_fixed(std::string& out, double value, int precision, bool sign)
{
    // Room for the integer digits of the largest double and the precisions used here.
    char text[400];
    char* const digits = text + 1;
    char* const at = fixed(digits, text + sizeof text, value, precision);
    // "%+" puts a plus sign before anything without a minus sign, NaN and zero included.
    if (sign && *digits != '-') {
        text[0] = '+';
        out.append(text, at);
    } else {
        out.append(digits, at);
    }
}

}  // namespace emfind
