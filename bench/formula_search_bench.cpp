// The formula search over any alphabet: CHNOPS, + F Cl Br I, + Si Na K Fe Se B at 300, 600
// and 900 u with the mass band's ranges, 5 ppm, golden rules; and the finder's 14 rows with
// the classic rules beside find_compositions for the same ranges and window.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "masstools/composition_search.h"
#include "masstools/formula_search.h"

namespace {

// The window is ±5 ppm of the mass. At 300 u, half = 300 × 5e-6 = 0.0015, which gives [299.9985,
// 300.0015]. The element list is resolved against the upper bound, and the golden rules filter the
// results.
masstools::FormulaSearchRequest any_element_request(const char* elements, double mass)
{
    masstools::FormulaSearchRequest r;
    const double half = mass * 5e-6;
    r.lower = mass - half;
    r.upper = mass + half;
    // resolve_element_list receives the upper end of the window as its second argument.
    r.alphabet = masstools::resolve_element_list(masstools::parse_element_list(elements).elements, r.upper);
    r.rules = masstools::RuleSet::golden;
    return r;
}

// The request and the counting sink are set up once. Only find_formulas is timed, and the counters
// show the last iteration's found and evaluated totals.
void golden(benchmark::State& state, const char* elements, double mass)
{
    const masstools::FormulaSearchRequest r = any_element_request(elements, mass);
    masstools::CountingFormulaSink sink;
    masstools::FormulaSearchResult result;
    for (auto _ : state)
        result = masstools::find_formulas(r, sink);
    state.counters["found"] = static_cast<double>(result.found);
    state.counters["evaluated"] = static_cast<double>(result.evaluated);
}

constexpr const char* CHNOPS = "C H N O P S";
constexpr const char* TEN = "C H N O P S F Cl Br I";
constexpr const char* SIXTEEN = "C H N O P S F Cl Br I Si Na K Fe Se B";

// The finder's rows as (atomic number, mass number), in row order.
constexpr int ROWS[masstools::COMP_ELEMENT_COUNT][2] = {
    {6, 0}, {6, 13}, {1, 0}, {1, 2}, {7, 0}, {7, 15}, {8, 0}, {9, 0}, {11, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {35, 0}};

constexpr const char* WIDE = "C0-100 H0-200 N0-20 O0-30 S0-5 P0-5 F0-10 Cl0-5 Br0-5 Si0-5 Na0-5 [13C]0-2 D0-2 [15N]0-2";
constexpr const char* WIDE_WITHOUT_LABELS = "C0-100 H0-200 N0-20 O0-30 S0-5 P0-5 F0-10 Cl0-5 Br0-5 Si0-5 Na0-5";
constexpr const char* DEFAULTS = "C0-41 H0-72 N0-34 O0-30";

// Starts from value-initialised ranges. Each parsed spec fills the row whose atomic and mass
// numbers match, where a mass number of 0 marks the plain element: a spec with atomic number 6 and
// mass number 13 fills row 1. Specs that match no row are ignored, and rows that are not named
// keep their initial range.
masstools::ElementRanges classic_ranges(const char* text)
{
    masstools::ElementRanges ranges{};
    for (const masstools::ElementSpec& e : masstools::parse_element_list(text).elements)
        for (std::size_t i = 0; i < masstools::COMP_ELEMENT_COUNT; ++i)
            if (ROWS[i][0] == e.element.atomic_number && ROWS[i][1] == e.element.mass_number)
                ranges[i] = *e.range;
    return ranges;
}

// The 14 rows in row order, classic rules, integer RDB: what find_compositions searches.
void classic_any(benchmark::State& state, const char* text, double mass)
{
    // Both classic benchmarks take their ranges from the same text, so find_formulas and
    // find_compositions search identical rows.
    const masstools::ElementRanges ranges = classic_ranges(text);
    masstools::FormulaSearchRequest r;
    // The alphabet is built in the finder's row order, one entry per row, including rows whose
    // range was never named.
    for (std::size_t i = 0; i < masstools::COMP_ELEMENT_COUNT; ++i)
        r.alphabet.push_back(
            masstools::AlphabetEntry{*masstools::make_formula_element(ROWS[i][0], ROWS[i][1]), ranges[i]});
    // The window is ±5 mmu, so 600 u gives [599.995, 600.005]. This matches classic_walk's
    // tolerance_mmu of 5.
    r.lower = mass - 5.0 * 0.001;
    r.upper = mass + 5.0 * 0.001;
    r.rules = masstools::RuleSet::classic;
    masstools::CountingFormulaSink sink;
    masstools::FormulaSearchResult result;
    for (auto _ : state)
        result = masstools::find_formulas(r, sink);
    state.counters["found"] = static_cast<double>(result.found);
    state.counters["evaluated"] = static_cast<double>(result.evaluated);
}

// The finder's own search over the same ranges, mass and window, so found and evaluated can be
// compared with classic_any.
void classic_walk(benchmark::State& state, const char* text, double mass)
{
    masstools::SearchRequest request;
    request.ranges = classic_ranges(text);
    request.measured = mass;
    request.tolerance_mmu = 5.0;
    masstools::CountingSink sink;
    masstools::SearchSummary s;
    for (auto _ : state)
        s = masstools::find_compositions(request, sink).summary;
    state.counters["found"] = static_cast<double>(s.found);
    state.counters["evaluated"] = static_cast<double>(s.evaluated);
}

}  // namespace

BENCHMARK_CAPTURE(golden, chnops_300, CHNOPS, 300.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(golden, chnops_600, CHNOPS, 600.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(golden, chnops_900, CHNOPS, 900.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(golden, ten_300, TEN, 300.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(golden, ten_600, TEN, 600.0)->Unit(benchmark::kMillisecond);
// The largest searches run a set number of times, because each takes long.
BENCHMARK_CAPTURE(golden, ten_900, TEN, 900.0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(golden, sixteen_300, SIXTEEN, 300.0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(golden, sixteen_600, SIXTEEN, 600.0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(golden, sixteen_900, SIXTEEN, 900.0)->Unit(benchmark::kMillisecond)->Iterations(1);

// Three iterations for each side of the wide comparison, so every pair is timed the same way.
BENCHMARK_CAPTURE(classic_any, wide600, WIDE, 600.0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(classic_walk, wide600, WIDE, 600.0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(classic_any, nolabels600, WIDE_WITHOUT_LABELS, 600.0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(classic_walk, nolabels600, WIDE_WITHOUT_LABELS, 600.0)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(classic_any, defaults600, DEFAULTS, 600.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(classic_walk, defaults600, DEFAULTS, 600.0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
