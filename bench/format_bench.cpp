// The cost of each report format: the same searches printed to /dev/null as the text report,
// TSV and JSON Lines, the JSON escaping of a label by the JSON library alone, and one number's
// text by std::to_chars and by fmt (what the WebAssembly build writes with).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "report/report.h"
#include "data_text.h"
#include "float_text.h"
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

namespace {

// Masses as the reports print them, each written in turn.
void number_text(benchmark::State& state, char* (*write)(char*, char*, double))
{
    std::mt19937_64 random(1);
    std::vector<double> masses(4096);
    for (double& mass : masses)
        mass = std::ldexp(static_cast<double>(random() >> 11), -53) * 600.0;
    char text[48];
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(write(text, text + sizeof text, masses[i++ % masses.size()]));
}

char* shortest_by_to_chars(char* text, char* end, double value)
{
    return masstools::cli::shortest_chars(text, end, value);
}
char* shortest_by_fmt(char* text, char* end, double value)
{
    return masstools::cli::detail::fmt_shortest_chars(text, end, value);
}
char* fixed_by_to_chars(char* text, char* end, double value)
{
    return masstools::cli::fixed_chars(text, end, value, 4);
}
char* fixed_by_fmt(char* text, char* end, double value)
{
    return masstools::cli::detail::fmt_fixed_chars(text, end, value, 4);
}

}  // namespace

BENCHMARK_CAPTURE(number_text, shortest_to_chars, shortest_by_to_chars);
BENCHMARK_CAPTURE(number_text, shortest_fmt, shortest_by_fmt);
BENCHMARK_CAPTURE(number_text, fixed4_to_chars, fixed_by_to_chars);
BENCHMARK_CAPTURE(number_text, fixed4_fmt, fixed_by_fmt);

BENCHMARK_MAIN();
