// Composition searches timed with the library's search and with the literal walk of the
// tests, so that each speed-up is a ratio taken from one run. Both print the classic report
// to /dev/null.
#include <memory>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "emfind_driver.h"
#include "masstools/composition_search.h"
#include "reference_search.h"
#include "report/report.h"

namespace {

// Opened once, on the first call, and shared by every benchmark in the file. The reports still do
// all their formatting and writing, but nothing reaches the terminal.
std::FILE* null_output()
{
    static std::FILE* out = std::fopen("/dev/null", "w");
    return out;
}

// Every row open.
constexpr const char* WIDE = "C:0-100 H:0-200 N:0-20 O:0-30 S:0-5 P:0-5 F:0-10 L:0-5 B:0-5 I:0-5 A:0-5 1:0-2 D:0-2 M:0-2";
// The same rows with shorter ranges, for the literal walk where the wide one takes hours.
constexpr const char* NARROWER_600 = "C:0-100 H:0-200 N:0-20 O:0-30 S:0-2 P:0-2 F:0-2 L:0-2 B:0-2 I:0-1 A:0-1 1:0-1 D:0-1 M:0-1";
// The 900 u case narrows N and O further and keeps every minor row at 0-1, so the literal walk can
// still finish.
constexpr const char* NARROWER_900 = "C:0-100 H:0-200 N:0-10 O:0-15 S:0-1 P:0-1 F:0-1 L:0-1 B:0-1 I:0-1 A:0-1 1:0-1 D:0-1 M:0-1";

// Parses the ranges into a fresh request. If the text is rejected, the benchmark is marked skipped
// and returns before the timed loop. Only the search call is timed: the request and the report are
// built once, outside the loop.
void search(benchmark::State& state, bool reference, double mass, double tolerance, const char* ranges)
{
    masstools::SearchRequest request;
    if (!set_ranges_from_text(ranges, request)) {
        state.SkipWithError("malformed ranges");
        return;
    }
    request.measured = mass;
    request.tolerance_mmu = tolerance;
    // The report uses default options ({}) and writes to /dev/null, so its printing cost is part
    // of each timed search.
    const std::unique_ptr<emfind::Report> report = emfind::make_text_report({}, null_output());
    std::uint64_t found = 0;
    // The flag picks the search on every iteration. The fast and literal variants therefore differ
    // only in the function called.
    for (auto _ : state)
        found = (reference ? find_compositions_reference(request, *report) : masstools::find_compositions(request, *report))
                    .summary.found;
    // The count from the last iteration is shown for both variants, so a fast and a literal run of
    // the same case should show the same found value.
    state.counters["found"] = static_cast<double>(found);
}

// A named wrapper, so that BENCHMARK_CAPTURE reports the case as fast/<name>.
void fast(benchmark::State& state, double mass, double tolerance, const char* ranges)
{
    search(state, false, mass, tolerance, ranges);
}

// Same as fast, with the literal walk.
void literal(benchmark::State& state, double mass, double tolerance, const char* ranges)
{
    search(state, true, mass, tolerance, ranges);
}

// A screen of 1,000 masses between 50 and 500 with the default ranges, as a mass file.
std::vector<double> screened_masses()
{
    // The fixed seed of 1000 gives each run, and both mass-file benchmarks, the same 1,000 masses,
    // uniform over [50, 500).
    std::mt19937_64 rng(1000);
    std::uniform_real_distribution<double> mass(50.0, 500.0);
    std::vector<double> masses(1000);
    for (double& m : masses)
        m = mass(rng);
    return masses;
}

// The mass file is written once, before timing. Each line is a label and a mass to four decimals,
// such as "m1 123.4567". Each iteration then runs the whole program on that file.
void mass_file_fast(benchmark::State& state)
{
    std::string path = "/tmp/emfind_bench_masses.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");
    int n = 0;
    for (double m : screened_masses())
        std::fprintf(file, "m%d %.4f\n", ++n, m);
    std::fclose(file);
    std::FILE* in = std::fopen("/dev/null", "r");
    char program[] = "emfind";
    // argv holds the program name and the file path, with the null terminator that main's argv
    // conventionally has; argc is 2.
    char* argv[] = {program, path.data(), nullptr};
    for (auto _ : state)
        emfind::emfind_main(2, argv, in, null_output(), null_output(), emfind::Program::emfind);
    std::fclose(in);
    std::remove(path.c_str());
}

// Sends the same masses through the reference walk directly. Only measured changes between
// searches; the rest of the request keeps its default values.
void mass_file_literal(benchmark::State& state)
{
    const std::vector<double> masses = screened_masses();
    masstools::SearchRequest request;
    const std::unique_ptr<emfind::Report> report = emfind::make_text_report({}, null_output());
    for (auto _ : state)
        for (double m : masses) {
            request.measured = m;
            find_compositions_reference(request, *report);
        }
}

}  // namespace

// An empty ranges text is passed through set_ranges_from_text for these small cases. The search
// sets the benchmark's own iteration count.
BENCHMARK_CAPTURE(fast, glucose_180_0634, 180.0634, 5.0, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(literal, glucose_180_0634, 180.0634, 5.0, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, fragment_97_0528, 97.0528, 5.0, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(literal, fragment_97_0528, 97.0528, 5.0, "")->Unit(benchmark::kMicrosecond);

BENCHMARK(mass_file_fast)->Unit(benchmark::kMillisecond);
// The literal walk runs the 1,000 searches once, since repeating them would take too long.
BENCHMARK(mass_file_literal)->Unit(benchmark::kMillisecond)->Iterations(1);

// The wide rows at 300 u, each searched at 5 and at 1 mmu, to show how the window width affects
// each search.
BENCHMARK_CAPTURE(fast, wide_300_5mmu, 300.0, 5.0, WIDE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, wide_300_5mmu, 300.0, 5.0, WIDE)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(fast, wide_300_1mmu, 300.0, 1.0, WIDE)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, wide_300_1mmu, 300.0, 1.0, WIDE)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_CAPTURE(fast, narrower_600_5mmu, 600.0, 5.0, NARROWER_600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, narrower_600_5mmu, 600.0, 5.0, NARROWER_600)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(fast, narrower_600_1mmu, 600.0, 1.0, NARROWER_600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, narrower_600_1mmu, 600.0, 1.0, NARROWER_600)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(fast, narrower_900_5mmu, 900.0, 5.0, NARROWER_900)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, narrower_900_5mmu, 900.0, 5.0, NARROWER_900)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(fast, narrower_900_1mmu, 900.0, 1.0, NARROWER_900)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, narrower_900_1mmu, 900.0, 1.0, NARROWER_900)->Unit(benchmark::kMillisecond)->Iterations(1);

// The full wide searches at 600 and 900 u: the fast search alone (the walk would take days).
BENCHMARK_CAPTURE(fast, wide_600_5mmu, 600.0, 5.0, WIDE)->Unit(benchmark::kSecond)->Iterations(1);
// These runs are reported in seconds and run once.
BENCHMARK_CAPTURE(fast, wide_600_1mmu, 600.0, 1.0, WIDE)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(fast, wide_900_5mmu, 900.0, 5.0, WIDE)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(fast, wide_900_1mmu, 900.0, 1.0, WIDE)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
