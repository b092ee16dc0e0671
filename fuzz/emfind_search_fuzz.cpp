// The composition search against the literal walk of the tests, on ranges, tolerance,
// charge and masses chosen by the fuzzer: same report, same count, to the last byte.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comp_elements.h"
#include "composition_search.h"
#include "reference_search.h"

namespace {

// Walks the bytes; zeros once they run out.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t take(int count)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 8;
            if (size > 0) {
                value |= *data++;
                --size;
            }
        }
        return value;
    }
};

std::string report(unsigned long long (*search)(double, std::FILE*), double measured, unsigned long long& found)
{
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    found = search(measured, out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    // The elapsed seconds are the only figure allowed to differ.
    const std::string lead = "found in ";
    for (std::size_t pos = result.find(lead); pos != std::string::npos; pos = result.find(lead, pos + 1))
        result.replace(pos + lead.size(), 6, "     0");
    return result;
}

// The literal walk takes every combination: keep it to about 100,000.
constexpr double MAX_COMBINATIONS = 1e5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in{data, size};
    reset_search_settings();
    double combinations = 1;
    for (auto& row : comp_elements) {
        const int min = static_cast<int>(in.take(1) % 40);
        const int width = static_cast<int>(in.take(1) % 80);
        const double room = MAX_COMBINATIONS / combinations;
        const int max = min + static_cast<int>(std::fmin(width, room - 1));
        set_range(row, min, max);
        combinations *= max - min + 1;
    }
    const std::uint64_t mode = in.take(1);
    settings.charge = mode % 3 == 0 ? 0.0 : mode % 3 == 1 ? 1.0 : -1.0;
    settings.tolerance = static_cast<double>(in.take(2)) / 1000.0;  // 0 to 65.5 mmu

    // A mass made of a composition inside the ranges sits where exactness matters most;
    // the fuzzer's offset moves it onto and across the window's edges.
    double measured = 0.0;
    for (const auto& row : comp_elements)
        measured += static_cast<double>(row.min + static_cast<int>(in.take(1)) % (row.max - row.min + 1)) * row.mass;
    measured -= settings.charge * ELECTRON_MASS;
    std::int64_t offset_bits = static_cast<std::int64_t>(in.take(8));
    double offset = 0.0;
    std::memcpy(&offset, &offset_bits, sizeof offset);
    if (std::isfinite(offset) && std::fabs(offset) < 1.0)
        measured += offset;
    else if (mode & 8)
        measured += (mode & 16 ? 1 : -1) * settings.tolerance * 0.001;

    unsigned long long fast_found = 0, reference_found = 0;
    const std::string fast = report(find_compositions, measured, fast_found);
    const std::string reference = report(find_compositions_reference, measured, reference_found);
    if (fast != reference || fast_found != reference_found)
        std::abort();
    return 0;
}
