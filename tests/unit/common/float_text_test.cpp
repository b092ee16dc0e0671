// The floating-point text written through fmt where std::to_chars has no floating-point
// overloads (the WebAssembly build) must be the characters std::to_chars writes natively, on
// any value: random bit patterns reach subnormals, huge and tiny values.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "float_text.h"

namespace {

using masstools::cli::detail::fmt_fixed_chars;
using masstools::cli::detail::fmt_shortest_chars;

// Writes the value in the standard library's own shortest form; the string runs from the buffer
// start to the end pointer to_chars returns, so it holds exactly the characters written. 64 bytes
// is well above the longest shortest-form double, such as -1.7976931348623157e+308.
template <typename T>
std::string native(T value)
{
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// The fmt path under test, given the same 64-byte room as native; fmt_shortest_chars returns the
// end pointer itself rather than a result struct.
template <typename T>
std::string fallback(T value)
{
    char text[64];
    return std::string(text, fmt_shortest_chars(text, text + sizeof text, value));
}

// 400 bytes because fixed notation writes every integer digit: a value near 1e300 alone needs
// about 300 characters before the point.
std::string native_fixed(double value, int precision)
{
    char text[400];
    return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision).ptr);
}

// The fmt fixed path, given the same bounds and precision as native_fixed so the two texts can be
// compared directly.
std::string fallback_fixed(double value, int precision)
{
    char text[400];
    return std::string(text, fmt_fixed_chars(text, text + sizeof text, value, precision));
}

// Each value is checked against pinned text as well as against the other path, so a change in the
// native library shows too. The shortest form takes whichever notation is shorter and keeps fixed
// on a tie: 0.0001 is "0.0001" (6 characters) against "1e-04" (5), so it goes scientific, while
// 0.001 ties at 5 and stays "0.001". The exponent always has at least two digits.
TEST(FloatText, ChosenValuesMatchToChars)
{
    struct Case {
        double value;
        const char* text;  // what std::to_chars writes, pinned
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {180.0634, "180.0634"},
        {5.0, "5"},
        {1e-7, "1e-07"},
        {0.0001, "1e-04"},
        {0.001, "0.001"},
        {0.00001, "1e-05"},
        {1e22, "1e+22"},
        {123456.0, "123456"},
        {1e300, "1e+300"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0498074000034876, "0.0498074000034876"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        // Streaming the pinned text names the failing case in the message.
        EXPECT_EQ(native(c.value), c.text) << c.text;
        EXPECT_EQ(fallback(c.value), c.text) << c.text;
    }
}

TEST(FloatText, PowersOfTwoAndTenMatchToChars)
{
    // Every power of two from the smallest subnormal, 2^-1074, to 2^1023, with both signs; each is
    // exact in binary, so any difference comes from formatting alone.
    for (int e = -1074; e <= 1023; ++e) {
        const double d = std::ldexp(1.0, e);
        ASSERT_EQ(fallback(d), native(d)) << "2^" << e;
        ASSERT_EQ(fallback(-d), native(-d)) << "-2^" << e;
    }
    // The float range, from the smallest subnormal 2^-149 to 2^127.
    for (int e = -149; e <= 127; ++e) {
        const float f = std::ldexp(1.0f, e);
        ASSERT_EQ(fallback(f), native(f)) << "2^" << e;
    }
    // pow gives only the nearest double to 10^e, but both paths receive the same bits. Cast to
    // float, most of these exponents underflow to zero or overflow to infinity, so zero and inf
    // are exercised as well.
    for (int e = -323; e <= 308; ++e) {
        const double d = std::pow(10.0, e);
        ASSERT_EQ(fallback(d), native(d)) << "1e" << e;
        ASSERT_EQ(fallback(static_cast<float>(d)), native(static_cast<float>(d))) << "1e" << e;
        // Integers near a power of ten, where the fixed and scientific forms trade places.
        for (const double n : {d * 1.5, d * 9.999, d * 12.0, d * 123.0})
            ASSERT_EQ(fallback(n), native(n)) << n;
    }
}

TEST(FloatText, RandomDoublesMatchToChars)
{
    // A fixed seed repeats the same patterns on every run, so a failure reproduces.
    std::mt19937_64 random(20050617);
    for (int i = 0; i < 150'000; ++i) {
        // Reinterpreting 64 random bits reaches NaNs, infinities, subnormals and both signs, not
        // only ordinary values.
        const double bits = std::bit_cast<double>(random());
        ASSERT_EQ(fallback(bits), native(bits)) << std::hexfloat << bits;
        // Masses and deviations as the programs print them: values of ordinary size.
        const double mass = std::ldexp(static_cast<double>(random() >> 11), -53) * 2000.0;
        // mass keeps the top 53 random bits and scales them by 2^-53, giving a uniform value in
        // [0, 1), then multiplies by 2000: for example 2^52 gives 0.5 and then 1000.
        ASSERT_EQ(fallback(mass), native(mass)) << std::hexfloat << mass;
    }
}

TEST(FloatText, RandomFloatsMatchToChars)
{
    std::mt19937 random(20050617);
    for (int i = 0; i < 300'000; ++i) {
        // mt19937's result type may be wider than 32 bits, and bit_cast needs equal sizes, so the
        // draw is narrowed to uint32_t first.
        const float bits = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        ASSERT_EQ(fallback(bits), native(bits)) << std::hexfloat << bits;
    }
}

TEST(FloatText, FixedPrecisionMatchesToChars)
{
    std::mt19937_64 random(1);
    for (int i = 0; i < 300'000; ++i) {
        const double bits = std::bit_cast<double>(random());
        // Subtracting 1000 shifts the range to [-1000, 1000), so negative values and small values
        // that round to zero are included.
        const double mass = std::ldexp(static_cast<double>(random() >> 11), -53) * 2000.0 - 1000.0;
        for (const int precision : {1, 4}) {
            ASSERT_EQ(fallback_fixed(mass, precision), native_fixed(mass, precision)) << std::hexfloat << mass;
            // Only finite random values below 1e300 in magnitude are compared in fixed form; NaN
            // and infinity never reach it.
            if (std::isfinite(bits) && std::abs(bits) < 1e300) {
                ASSERT_EQ(fallback_fixed(bits, precision), native_fixed(bits, precision)) << std::hexfloat << bits;
            }
        }
    }
    // Halfway cases: printf and to_chars both round the exact binary value, to even.
    for (const double v : {0.25, 0.35, 2.5, -0.05, 0.125, 1e-5, -1e-9})
        EXPECT_EQ(fallback_fixed(v, 1), native_fixed(v, 1)) << v;
}

}  // namespace
