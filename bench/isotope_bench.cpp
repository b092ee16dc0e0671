// Isotope patterns timed with the library's computation and with the literal one of the
// tests, so that each speed-up is a ratio taken from one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "masstools/formula_parser.h"
#include "masstools/pattern.h"
#include "reference_pattern.h"

namespace {

using namespace masstools;

const ElementTable& builtin_table()
{
    static const ElementTable table;
    return table;
}

Formula parsed(const char* text)
{
    ParseResult r = parse_formula(text, builtin_table());
    if (r.error != ParseError::none)
        std::abort();
    return std::move(r.formula);
}

// Atoms, and peaks folded summed over the atoms: the work that every exact computation must
// do, since each live peak takes part in the fold of the next atom.
void count_work(const Formula& f, std::int64_t& atoms, std::int64_t& peak_steps)
{
    atoms = peak_steps = 0;
    PatternResult p;
    p.pattern.peaks.push_back(Peak{0, 1.0f});
    for (const FormulaTerm& term : f.terms)
        for (std::int32_t atom = 0; atom < term.count; ++atom) {
            ++atoms;
            peak_steps += static_cast<std::int64_t>(p.pattern.peaks.size());
            p = add_element(p.pattern, term.element, builtin_table());
            if (p.error != PatternError::none)
                std::abort();
        }
}

void run(benchmark::State& state, bool reference, const char* text)
{
    const Formula f = parsed(text);
    std::int64_t atoms = 0, peak_steps = 0;
    count_work(f, atoms, peak_steps);
    std::size_t peaks = 0;
    for (auto _ : state) {
        const PatternResult r =
            reference ? compute_pattern_reference(f, builtin_table()) : compute_pattern(f, builtin_table());
        if (r.error != PatternError::none)
            std::abort();
        peaks = r.pattern.peaks.size();
        benchmark::DoNotOptimize(r.pattern.peaks.data());
    }
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["peaks"] = static_cast<double>(peaks);
    state.counters["peak_steps"] = static_cast<double>(peak_steps);
    const auto per = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    state.counters["per_atom"] = benchmark::Counter(static_cast<double>(atoms), per);
    state.counters["per_peak_step"] = benchmark::Counter(static_cast<double>(peak_steps), per);
}

void fast(benchmark::State& state, const char* text)
{
    run(state, false, text);
}

void literal(benchmark::State& state, const char* text)
{
    run(state, true, text);
}

constexpr const char* BENZENE = "C6H6";
constexpr const char* INSULIN_SIZED = "C254H377N65O75S6";
constexpr const char* PROTEIN_2200 = "C2200H3500N600O700S20";
constexpr const char* PROTEIN_10000 = "C10000H15000N3000O3000S100";
// A quarter of the largest one, for the literal computation, which takes minutes on it.
constexpr const char* PROTEIN_10000_QUARTER = "C2500H3750N750O750S25";

}  // namespace

BENCHMARK_CAPTURE(fast, C6H6, BENZENE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(literal, C6H6, BENZENE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(fast, C254H377N65O75S6, INSULIN_SIZED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, C254H377N65O75S6, INSULIN_SIZED)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fast, C2200H3500N600O700S20, PROTEIN_2200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, C2200H3500N600O700S20, PROTEIN_2200)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(fast, C2500H3750N750O750S25, PROTEIN_10000_QUARTER)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(literal, C2500H3750N750O750S25, PROTEIN_10000_QUARTER)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The full largest one: the program's computation alone.
BENCHMARK_CAPTURE(fast, C10000H15000N3000O3000S100, PROTEIN_10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
