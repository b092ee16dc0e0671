// The cost of each report format: the same searches printed to /dev/null as the text report,
// TSV and JSON Lines, and the JSON escaping of a label by the JSON library alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "report/report.h"
#include "data_text.h"
#include "masstools/composition_search.h"
#include "reference_search.h"

namespace {

using masstools::cli::Format;

std::FILE* null_output()
{
    static std::FILE* out = std::fopen("/dev/null", "w");
    return out;
}

// One search per iteration, printed in the format: at 180.0634 with the default ranges (2
// candidates, the search dominates) and at 300 u with wide ranges (thousands of candidates,
// the printing does).
void report(benchmark::State& state, Format format, double mass, const char* ranges)
{
    masstools::SearchRequest request;
    if (!set_ranges_from_text(ranges, request)) {
        state.SkipWithError("malformed ranges");
        return;
    }
    request.measured = mass;
    const std::unique_ptr<emfind::Report> sink = emfind::make_report(format, {}, null_output());
    sink->set_label("sample \"42\"");
    std::uint64_t found = 0;
    for (auto _ : state)
        found = masstools::find_compositions(request, *sink).summary.found;
    state.counters["found"] = static_cast<double>(found);
}

constexpr const char* DEFAULT = "C:0-41";
constexpr const char* WIDE = "C:0-60 H:0-120 N:0-10 O:0-15 S:0-3 P:0-3 F:0-3 L:0-2 1:0-1 D:0-1 M:0-1";

void label_escape(benchmark::State& state)
{
    const std::string label = "sample \"42\" caf\xc3\xa9";
    std::string line;
    for (auto _ : state) {
        line.clear();
        masstools::cli::append_json_string(line, label);
        benchmark::DoNotOptimize(line.data());
    }
}

}  // namespace

BENCHMARK_CAPTURE(report, text_default, Format::text, 180.0634, DEFAULT)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(report, tsv_default, Format::tsv, 180.0634, DEFAULT)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(report, json_default, Format::json, 180.0634, DEFAULT)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(report, csv_default, Format::csv, 180.0634, DEFAULT)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(report, text_wide, Format::text, 300.0, WIDE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(report, tsv_wide, Format::tsv, 300.0, WIDE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(report, json_wide, Format::json, 300.0, WIDE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(report, csv_wide, Format::csv, 300.0, WIDE)->Unit(benchmark::kMillisecond);
BENCHMARK(label_escape);

BENCHMARK_MAIN();
