// The second rung of search speed, each case timed before and after in the same run:
// "before" is the walk without the block table, on one thread, with printf's candidate
// lines; "after" is the search as the programs run it.
#include <memory>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "masstools/composition_search.h"
#include "reference_search.h"
#include "report/report.h"

namespace {

std::FILE* null_output()
{
    static std::FILE* out = std::fopen("/dev/null", "w");
    return out;
}

constexpr const char* WIDE = "C:0-100 H:0-200 N:0-20 O:0-30 S:0-5 P:0-5 F:0-10 L:0-5 B:0-5 I:0-5 A:0-5 1:0-2 D:0-2 M:0-2";
constexpr const char* WIDE_WITHOUT_LABELS = "C:0-100 H:0-200 N:0-20 O:0-30 S:0-5 P:0-5 F:0-10 L:0-5 B:0-5 I:0-5 A:0-5";

// The candidate lines as printf wrote them before.
class PrintfLines final : public masstools::SearchSink {
public:
    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& c) override
    {
        for (std::size_t i = 0; i < masstools::COMP_ELEMENTS.size(); ++i)
            if (c.counts[i] > 0)
                std::fprintf(null_output(), "%.*s%d.", static_cast<int>(masstools::COMP_ELEMENTS[i].symbol.size()),
                             masstools::COMP_ELEMENTS[i].symbol.data(), c.counts[i]);
        std::fprintf(null_output(), "\t\t%.1f\t%.4f\t%+.1f mmu \n", static_cast<double>(c.rdb), c.mass,
                     (request.measured - c.mass) * 1000);
    }
};

enum class Sink { count, printf_lines, report_lines };

void search(benchmark::State& state, const char* ranges, double mass, bool table, int threads, Sink kind)
{
    masstools::SearchRequest request;
    if (!set_ranges_from_text(ranges, request)) {
        state.SkipWithError("malformed ranges");
        return;
    }
    request.measured = mass;
    masstools::SearchOptions options;
    options.table = table ? masstools::BlockTable::automatic : masstools::BlockTable::never;
    options.threads = threads;
    options.force = true;  // the rungs are sized on purpose
    masstools::CountingSink count;
    PrintfLines printf_lines;
    const std::unique_ptr<emfind::Report> report = emfind::make_text_report({}, null_output());
    masstools::SearchSink& sink = kind == Sink::count ? static_cast<masstools::SearchSink&>(count)
                                  : kind == Sink::printf_lines ? static_cast<masstools::SearchSink&>(printf_lines)
                                                               : *report;
    std::uint64_t found = 0, evaluated = 0;
    for (auto _ : state) {
        const masstools::SearchSummary s = masstools::find_compositions(request, sink, options).summary;
        found = s.found;
        evaluated = s.evaluated;
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["evaluated"] = static_cast<double>(evaluated);
}

}  // namespace

// 14 rows at 600 u: counts only.
BENCHMARK_CAPTURE(search, wide600_before, WIDE, 600.0, false, 1, Sink::count)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(search, wide600_after, WIDE, 600.0, true, 1, Sink::count)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(search, wide600_after_2_threads, WIDE, 600.0, true, 2, Sink::count)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// The same ranges without 13C, D and 15N.
BENCHMARK_CAPTURE(search, nolabels600_before, WIDE_WITHOUT_LABELS, 600.0, false, 1, Sink::count)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(search, nolabels600_after, WIDE_WITHOUT_LABELS, 600.0, true, 1, Sink::count)
    ->Unit(benchmark::kMillisecond)->Iterations(3);
// 14 rows at 900 u.
BENCHMARK_CAPTURE(search, wide900_before, WIDE, 900.0, false, 1, Sink::count)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(search, wide900_after, WIDE, 900.0, true, 1, Sink::count)->Unit(benchmark::kMillisecond)->Iterations(1);
// Listing the 2.43 M candidates of the 600 u search.
BENCHMARK_CAPTURE(search, wide600_lines_printf, WIDE, 600.0, true, 1, Sink::printf_lines)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(search, wide600_lines_report, WIDE, 600.0, true, 1, Sink::report_lines)
    ->Unit(benchmark::kMillisecond)->Iterations(1);
// A small search: the table must not be built, nor cost anything.
BENCHMARK_CAPTURE(search, glucose_before, "", 180.0634, false, 1, Sink::report_lines)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(search, glucose_after, "", 180.0634, true, 1, Sink::report_lines)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
