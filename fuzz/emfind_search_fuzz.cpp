// The composition search against the literal walk of the tests, on ranges, tolerance,
// charge and masses chosen by the fuzzer: same candidates to the last bit, in the same
// order, and the same counts.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/composition_search.h"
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

// Everything a search hands its sink, in order and as bits: a mass that differs past the
// printed digits is still a fault.
class Recorder final : public masstools::SearchSink {
public:
    void begin(const masstools::SearchRequest&) override
    {
        ++calls;
        seen.push_back(BEGIN_MARK);
    }
    void candidate(const masstools::SearchRequest&, const masstools::Candidate& c) override
    {
        for (int count : c.counts)
            seen.push_back(static_cast<std::uint64_t>(static_cast<std::uint32_t>(count)));
        seen.push_back(std::bit_cast<std::uint64_t>(c.mass));
        seen.push_back(std::bit_cast<std::uint32_t>(c.rdb));
    }
    void end(const masstools::SearchRequest&, const masstools::SearchSummary& summary) override
    {
        ++calls;
        seen.push_back(summary.found);
        seen.push_back(summary.evaluated);
    }

    static constexpr std::uint64_t BEGIN_MARK = ~std::uint64_t{0};
    int calls = 0;
    std::vector<std::uint64_t> seen;
};

// The literal walk takes every combination: keep it to about 100,000.
constexpr double MAX_COMBINATIONS = 1e5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in{data, size};
    masstools::SearchRequest request;
    double combinations = 1;
    for (auto& range : request.ranges) {
        const int min = static_cast<int>(in.take(1) % 40);
        const int width = static_cast<int>(in.take(1) % 80);
        const double room = MAX_COMBINATIONS / combinations;
        const int max = min + static_cast<int>(std::fmin(width, room - 1));
        range = {min, max};
        combinations *= max - min + 1;
    }
    const std::uint64_t mode = in.take(1);
    request.charge = mode % 3 == 0 ? 0.0 : mode % 3 == 1 ? 1.0 : -1.0;
    request.tolerance_mmu = static_cast<double>(in.take(2)) / 1000.0;  // 0 to 65.5 mmu

    // A mass made of a composition inside the ranges sits where exactness matters most;
    // the fuzzer's offset moves it onto and across the window's edges.
    double measured = 0.0;
    for (std::size_t i = 0; i < request.ranges.size(); ++i) {
        const masstools::ElementRange& range = request.ranges[i];
        measured += static_cast<double>(range.min + static_cast<int>(in.take(1)) % (range.max - range.min + 1)) *
                    masstools::COMP_ELEMENTS[i].mass;
    }
    measured -= request.charge * masstools::ELECTRON_MASS;
    std::int64_t offset_bits = static_cast<std::int64_t>(in.take(8));
    double offset = 0.0;
    std::memcpy(&offset, &offset_bits, sizeof offset);
    if (std::isfinite(offset) && std::fabs(offset) < 1.0)
        measured += offset;
    else if (mode & 8)
        measured += (mode & 16 ? 1 : -1) * request.tolerance_mmu * 0.001;
    request.measured = measured;

    // The table, folded or not, and the threads take over from the walk only in large
    // searches; here the fuzzer asks for them on small ones.
    masstools::SearchOptions options;
    options.table = mode & 32 ? masstools::BlockTable::always : masstools::BlockTable::automatic;
    options.threads = mode & 64 ? 2 : 1;
    options.force = true;  // the walk against the reference, however large the fuzzer makes it
    Recorder fast, reference;
    const masstools::SearchResult fast_result = masstools::find_compositions(request, fast, options);
    const masstools::SearchResult reference_result = find_compositions_reference(request, reference);
    if (fast_result.error != masstools::SearchError::none || reference_result.error != masstools::SearchError::none ||
        fast.calls != 2 || reference.calls != 2 || fast.seen != reference.seen ||
        fast_result.summary.found != reference_result.summary.found ||
        fast_result.summary.evaluated != reference_result.summary.evaluated)
        std::abort();
    return 0;
}
