// masstools._core: the library's composition search and isotope patterns for Python. The
// package's __init__.py checks and shapes the arguments; this file only calls the library and
// turns its refusals into the programs' messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "masstools/formula_text.h"
#include "masstools/ion_search.h"
#include "masstools/ion_types.h"
#include "masstools/masstools.h"

namespace py = pybind11;

namespace {

using masstools::COMP_ELEMENT_COUNT;
using masstools::COMP_ELEMENTS;

struct Row {
    masstools::Composition counts;
    double mass;
    float rdb;
};

// Keeps plain values only, so that the search runs without the interpreter lock.
class CollectingSink final : public masstools::SearchSink {
public:
    void candidate(const masstools::SearchRequest&, const masstools::Candidate& c) override
    {
        rows.push_back(Row{c.counts, c.mass, c.rdb});
    }
    std::vector<Row> rows;
};

const char* search_error_text(masstools::SearchError error)
{
    switch (error) {
    case masstools::SearchError::range_out_of_bounds:
        return "atom counts must lie between 0 and 2147483646";
    case masstools::SearchError::reversed_range:
        return "a range's lower bound lies above its upper bound";
    case masstools::SearchError::not_finite:
        return "mass, tolerance or charge is not a finite number";
    case masstools::SearchError::threads_unavailable:
        return "no thread could be started for the search";
    case masstools::SearchError::none:
        break;
    }
    return "refused search";
}

// (rows, found, evaluated); a row is (counts, mass, rdb, formula) with one count per table
// row and the formula in Hill order, as emfind's data formats write it.
py::tuple search(double measured, double tolerance_mmu, double charge,
                 const std::vector<std::pair<int, int>>& ranges)
{
    if (ranges.size() != static_cast<std::size_t>(COMP_ELEMENT_COUNT))
        throw py::value_error("one range per element row is needed");
    masstools::SearchRequest request;
    request.measured = measured;
    request.tolerance_mmu = tolerance_mmu;
    request.charge = charge;
    for (std::size_t i = 0; i < ranges.size(); ++i)
        request.ranges[i] = masstools::ElementRange{ranges[i].first, ranges[i].second};

    CollectingSink sink;
    masstools::SearchResult result;
    {
        py::gil_scoped_release unlocked;
        result = masstools::find_compositions(request, sink);
    }
    if (result.error != masstools::SearchError::none)
        throw py::value_error(search_error_text(result.error));

    py::list rows;
    for (const Row& row : sink.rows) {
        py::tuple counts(COMP_ELEMENT_COUNT);
        for (std::size_t i = 0; i < row.counts.size(); ++i)
            counts[i] = row.counts[i];
        rows.append(py::make_tuple(std::move(counts), row.mass, static_cast<double>(row.rdb),
                                   masstools::hill_formula(row.counts)));
    }
    return py::make_tuple(std::move(rows), result.summary.found, result.summary.evaluated);
}

// Ion searches, as emfind --ion (or --ppm alone) runs them: per ion type, the neutral
// molecule M whose ion m/z lies in the window. (rows, found, evaluated); a row is (counts,
// m/z, rdb, formula of M, ion name, neutral mass, deviation mmu, deviation ppm).
py::tuple ion_search(double measured_mz, double tolerance, bool ppm, int charge,
                     const std::vector<std::pair<int, int>>& ranges, const std::string& ions)
{
    if (ranges.size() != static_cast<std::size_t>(COMP_ELEMENT_COUNT))
        throw py::value_error("one range per element row is needed");
    masstools::SearchRequest base;
    for (std::size_t i = 0; i < ranges.size(); ++i)
        base.ranges[i] = masstools::ElementRange{ranges[i].first, ranges[i].second};

    std::vector<masstools::IonType> types;
    if (ions.empty()) {
        types.push_back(masstools::molecule_ion(charge));
    } else {
        const masstools::IonListResult parsed = masstools::parse_ion_list(ions);
        if (parsed.error.error != masstools::IonError::none)
            throw py::value_error("ion: '" + ions + "' is not an ion type (" +
                                  std::string(masstools::ion_error_text(parsed.error.error)) + " at " +
                                  std::to_string(parsed.error.position + 1) + ")");
        types = parsed.ions;
    }
    const masstools::Tolerance window{tolerance, ppm ? masstools::ToleranceUnit::ppm : masstools::ToleranceUnit::mmu};
    masstools::IonMatchCollector collector;
    std::uint64_t found = 0, evaluated = 0;
    for (const masstools::IonType& type : types) {
        const masstools::IonSearchPlan plan = masstools::plan_ion_search(base, type, measured_mz, window);
        if (plan.error != masstools::WindowError::none)
            throw py::value_error(plan.error == masstools::WindowError::negative_ppm ? "ppm: below 0"
                                                                                    : "mass or tolerance is not a finite number");
        masstools::IonSearchResult result;
        {
            py::gil_scoped_release unlocked;
            result = masstools::find_ion_compositions(plan.search, collector);
        }
        if (result.error != masstools::SearchError::none)
            throw py::value_error(search_error_text(result.error));
        found += result.summary.found;
        evaluated += result.summary.evaluated;
    }
    py::list rows;
    for (const masstools::IonMatch& match : collector.matches) {
        py::tuple counts(COMP_ELEMENT_COUNT);
        for (std::size_t i = 0; i < match.counts.size(); ++i)
            counts[i] = match.counts[i];
        rows.append(py::make_tuple(std::move(counts), match.mz, static_cast<double>(match.rdb),
                                   masstools::hill_formula(match.counts), match.ion->name, match.neutral_mass,
                                   match.error_mmu, match.error_ppm));
    }
    return py::make_tuple(std::move(rows), found, evaluated);
}

// [(nominal mass, shown value)], where the shown value is what isotope prints: percent of
// the strongest peak, or with fractional the share of the sum, rounded to single precision
// as the program rounds it.
py::list pattern(const std::string& text, bool fractional)
{
    // A NUL would end the formula early, as it ends a C string.
    if (text.find('\0') != std::string::npos)
        throw py::value_error("Bad formula");
    std::string formula = text;
    formula.resize(masstools::remove_spaces(formula.data()));
    const masstools::ElementTable table;
    masstools::ParseResult parsed;
    masstools::PatternResult computed;
    {
        py::gil_scoped_release unlocked;
        parsed = masstools::parse_formula(formula, table);
        if (parsed.error == masstools::ParseError::none)
            computed = masstools::compute_pattern(parsed.formula, table);
    }
    if (parsed.error == masstools::ParseError::too_long)
        throw py::value_error("Formula too long");
    if (parsed.error != masstools::ParseError::none)
        throw py::value_error("Bad formula");
    if (computed.error != masstools::PatternError::none)
        throw std::bad_alloc();  // MemoryError

    double sum = 0.0;
    for (const masstools::Peak& peak : computed.pattern.peaks)
        sum += peak.intensity;
    py::list peaks;
    for (const masstools::Peak& peak : computed.pattern.peaks) {
        const float shown = static_cast<float>(fractional ? peak.intensity / sum : peak.intensity * 100.0);
        peaks.append(py::make_tuple(peak.mass, static_cast<double>(shown)));
    }
    return peaks;
}

}  // namespace

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The masstools library; use the functions of the masstools package.";
    py::list elements;
    for (const auto& row : COMP_ELEMENTS)
        elements.append(py::make_tuple(std::string(row.symbol), row.mass, row.default_min, row.default_max));
    m.attr("ELEMENTS") = py::tuple(elements);
    m.attr("MAX_ATOM_COUNT") = masstools::MAX_ATOM_COUNT;
    m.attr("ELECTRON_MASS") = masstools::ELECTRON_MASS;
    m.attr("VERSION") = std::string(masstools::VERSION);
    m.def("search", &search, py::arg("measured"), py::arg("tolerance_mmu"), py::arg("charge"), py::arg("ranges"));
    m.def("ion_search", &ion_search, py::arg("measured_mz"), py::arg("tolerance"), py::arg("ppm"), py::arg("charge"),
          py::arg("ranges"), py::arg("ions"));
    m.def("pattern", &pattern, py::arg("formula"), py::arg("fractional"));
}
