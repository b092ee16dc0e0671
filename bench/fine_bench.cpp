// Fine structure and centroided patterns at a resolving power, timed on a molecule near
// 500 u and on two proteins. Where IsoSpec is installed, the same centroids are computed
// from its sticks (threshold generator, then the same merging) in the same run, so the
// ratio comes from one machine and one moment.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "masstools/formula_parser.h"
#include "masstools/resolution.h"

#ifdef MASSTOOLS_BENCH_ISOSPEC
#include "isoSpec++.h"
#endif

namespace {

using namespace masstools;

// A default-constructed table, built on first use and then shared by parsing and by every
// benchmark.
const ElementTable& builtin_table()
{
    static const ElementTable table;
    return table;
}

// Aborts on any parse error: the cases are fixed strings, so a failure means the parser or the
// table has changed. The formula is moved out of the result.
Formula parsed(const char* text)
{
    ParseResult r = parse_formula(text, builtin_table());
    if (r.error != ParseError::none)
        std::abort();
    return std::move(r.formula);
}

// One benchmark argument. state.range(0) indexes CASES.
struct Case {
    const char* formula;
    ResolutionModel model;
    // The relative threshold passed to IsoSpec's generator; it is looser for the largest protein.
    double isospec_threshold;  // relative: what it takes for IsoSpec's sticks to give the centroids
};

// DenseRange(0, 2) covers exactly these three entries, so adding a case means widening every range
// below. The first case uses an Orbitrap resolving power of 60000 at 200; the proteins use 100000.
const Case CASES[] = {
    {"C30H46O6", resolving_power(60000, 200, Analyser::orbitrap), 1e-8},
    {"C254H377N65O75S6", resolving_power(100000), 1e-8},
    {"C2540H3770N650O750S60", resolving_power(100000), 1e-5},
};

void BM_Centroids(benchmark::State& state)
{
    const Case& c = CASES[state.range(0)];
    const Formula formula = parsed(c.formula);
    std::size_t centroids = 0, sticks = 0;
    double coverage = 0.0;
    for (auto _ : state) {
        // The whole pattern is computed inside the loop. Any error aborts the run, so a timing
        // never comes from a failed computation.
        const CentroidPattern pattern = centroid_pattern(formula, builtin_table(), c.model);
        if (pattern.error != FineError::none)
            std::abort();
        centroids = pattern.centroids.size();
        sticks = pattern.sticks.size();
        coverage = pattern.coverage;
        benchmark::DoNotOptimize(pattern.centroids.data());
    }
    state.SetLabel(c.formula);
    state.counters["centroids"] = static_cast<double>(centroids);
    state.counters["bins"] = static_cast<double>(sticks);
    // The share of probability that the pattern's coverage leaves out.
    state.counters["missing"] = 1.0 - coverage;
}
BENCHMARK(BM_Centroids)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_FineSticks(benchmark::State& state)
{
    const Case& c = CASES[state.range(0)];
    const Formula formula = parsed(c.formula);
    std::size_t sticks = 0;
    for (auto _ : state) {
        const FineStructure fine = fine_structure(formula, builtin_table());
        if (fine.error != FineError::none)
            std::abort();
        sticks = fine.sticks.size();
        benchmark::DoNotOptimize(fine.sticks.data());
    }
    state.SetLabel(c.formula);
    state.counters["sticks"] = static_cast<double>(sticks);
}
BENCHMARK(BM_FineSticks)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

#ifdef MASSTOOLS_BENCH_ISOSPEC
void BM_IsoSpecCentroids(benchmark::State& state)
{
    const Case& c = CASES[state.range(0)];
    std::size_t centroids = 0, sticks = 0;
    double coverage = 0.0;
    for (auto _ : state) {
        // The generator is rebuilt on each iteration, so its setup is timed along with the walk.
        IsoSpec::IsoThresholdGenerator generator(IsoSpec::Iso(c.formula), c.isospec_threshold, false);
        std::vector<MzStick> mz;
        // Reset on each iteration, so the counter reports one pattern's summed probability and not
        // a running total.
        coverage = 0.0;
        while (generator.advanceToNextConfiguration()) {
            mz.push_back(MzStick{stick_mz(generator.mass(), 1), generator.prob()});
            coverage += generator.prob();
        }
        // The same merging that centroid_pattern applies, so the two centroid counts can be
        // compared directly.
        const std::vector<Centroid> result = centroid_sticks(mz, c.model);
        centroids = result.size();
        sticks = mz.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.SetLabel(c.formula);
    state.counters["centroids"] = static_cast<double>(centroids);
    state.counters["sticks"] = static_cast<double>(sticks);
    state.counters["missing"] = 1.0 - coverage;
}
BENCHMARK(BM_IsoSpecCentroids)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
