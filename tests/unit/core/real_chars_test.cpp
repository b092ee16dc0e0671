// The reading of real numbers every build uses (the WebAssembly build has no floating-point
// std::from_chars) must stop where std::from_chars stops and give the same value and error.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <random>
#include <string>

#include "masstools/real_chars.h"

namespace {

void expect_same(const std::string& text)
{
    double want = -1.0;
    double got = -1.0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto expected = std::from_chars(first, last, want, std::chars_format::general);
    const auto actual = masstools::detail::real_from_chars(first, last, got);
    EXPECT_EQ(actual.ec, expected.ec) << text;
    EXPECT_EQ(actual.ptr - first, expected.ptr - first) << text;
    if (expected.ec == std::errc()) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << text;
    }
}

TEST(RealChars, StopsWhereFromCharsStops)
{
    const char* cases[] = {
        "17.4", "0", "-0", "1.9x", "+5", " 5", "5 ", ".5", "5.", ".", "-", "", "e5", "1e", "1e+", "1e-2",
        "1E5", "1e5x", "0x1p3", "inf", "-INF", "infinity", "infinit", "nan", "NaN(abc)", "nan(", "nan(a b)",
        "1e400", "-1e400", "1e-400", "4.9e-324", "2.2250738585072014e-308", "123456789012345678901234567890",
        "0.000000000000000000000000000001", "00012", "1..2", "1e5.5", "60000", "M+1",
    };
    for (const char* text : cases)
        expect_same(text);
}

TEST(RealChars, ReadsBackEveryPrintedDouble)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < 20'000; ++i) {
        const double value = std::bit_cast<double>(random());
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", value);
        expect_same(text);
        std::snprintf(text, sizeof text, "%.6f", value);
        expect_same(text);
    }
}

}  // namespace
