// masstools._core: the library's composition search and isotope patterns for Python. The
// package's __init__.py checks and shapes the arguments; this file only calls the library and
// turns its refusals into the programs' messages.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "exact_options.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_rule_sets.h"
#include "masstools/formula_text.h"
#include "masstools/ion_pattern.h"
#include "masstools/ion_run.h"
#include "masstools/ion_search.h"
#include "masstools/ion_types.h"
#include "masstools/masstools.h"
#include "masstools/messages.h"
#include "run_options.h"
#include "masstools/spectra.h"
#include "number_text.h"
#include "masstools/spectrum_rank.h"
#include "spectrum_options.h"
#include "spectrum_rows.h"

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
        rows.push_back(Row{masstools::composition_of(c.counts), c.mass, c.rdb});
    }
    std::vector<Row> rows;
};

// (rows, found, evaluated); a row is (counts, mass, rdb, formula) with one count per table
// row and the formula in Hill order, as emfind's data formats write it.
// A search refused as too large: the library's words and how to run it anyway.
py::value_error too_large(const masstools::SearchEstimate& estimate)
{
    return py::value_error(masstools::size_text(estimate) + ", or pass force=True");
}

py::tuple search(double measured, double tolerance_mmu, double charge,
                 const std::vector<std::pair<int, int>>& ranges, bool force)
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
    masstools::SearchOptions options;
    options.force = force;
    {
        py::gil_scoped_release unlocked;
        result = masstools::find_compositions(request, sink, options);
    }
    if (result.error == masstools::SearchError::too_large)
        throw too_large(result.estimate);
    if (result.error != masstools::SearchError::none)
        throw py::value_error(std::string(masstools::error_text(result.error)));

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

// Keeps the matches of an ion run as plain values, so that it runs without the interpreter lock.
class MatchList final : public masstools::IonRunSink {
public:
    void begin(double, const masstools::Alphabet& alphabet) override { searched = alphabet; }
    void candidate(const masstools::IonMatch& match) override { matches.push_back(match); }
    std::vector<masstools::IonMatch> matches;
    masstools::Alphabet searched;  // of the matches' counts
};

// "<name>: '<text>' is not <what> (<why> at character <position>)", the position counted
// from 1: the words of the programs' refusals.
py::value_error refused(const char* name, const std::string& text, const char* what, std::string_view why,
                        std::size_t position)
{
    return py::value_error(std::string(name) + ": '" + text + "' is not " + what + " (" + std::string(why) + " at character " +
                           std::to_string(position + 1) + ")");
}

masstools::CandidateOrder read_order(const std::string& name)
{
    masstools::CandidateOrder order = masstools::CandidateOrder::search;
    if (!masstools::parse_order(name, order))
        throw py::value_error("sort: '" + name + "' is not " + masstools::choice_list(masstools::ORDER_NAMES));
    return order;
}

// One of the run options (peaks, resolution, fwhm, analyzer), read and refused as the
// programs read and refuse it.
void read_run_option(const char* name, const std::string& text, masstools::cli::RunOptions& options)
{
    if (const std::string why = masstools::cli::read_run_option(name, text, options); !why.empty())
        throw py::value_error(std::string(name) + ": '" + text + "' " + why);
}

// A resolution as emfind --resolution with --analyzer, or --fwhm, reads it.
masstools::ResolutionModel read_resolution(const std::optional<std::string>& resolution,
                                           const std::optional<std::string>& analyzer,
                                           const std::optional<std::string>& fwhm)
{
    if (resolution.has_value() == fwhm.has_value())
        throw py::value_error("give resolution or fwhm");
    if (analyzer && fwhm)
        throw py::value_error("analyzer: a fixed peak width (fwhm) has no analyzer");
    masstools::cli::RunOptions given;
    if (resolution)
        read_run_option("resolution", *resolution, given);
    else
        read_run_option("fwhm", *fwhm, given);
    if (analyzer)
        read_run_option("analyzer", *analyzer, given);
    masstools::ResolutionModel model = resolution ? *given.resolution : *given.fwhm;
    if (given.analyser)
        model.analyser = *given.analyser;
    return model;
}

// The measured peaks and their resolution, as emfind --peaks reads them.
void read_peaks(masstools::IonRunSettings& settings, const std::string& peaks, const std::optional<std::string>& resolution,
                const std::optional<std::string>& analyzer, const std::optional<std::string>& fwhm)
{
    masstools::cli::RunOptions given;
    read_run_option("peaks", peaks, given);
    settings.resolution = read_resolution(resolution, analyzer, fwhm);
    settings.peaks = std::move(*given.peaks);
    settings.scored = true;
}

// [(m/z, percent of the strongest)]: the centroids of the ion of formula (finder symbols) at
// a resolution, as emfind --peaks computes them for each candidate.
py::list ion_centroids(const std::string& formula, const std::string& ion, const std::optional<std::string>& resolution,
                       const std::optional<std::string>& analyzer, const std::optional<std::string>& fwhm)
{
    const masstools::CompositionResult molecule = masstools::parse_composition(formula);
    if (molecule.error != masstools::CompositionError::none)
        throw refused("formula", formula, "a formula", masstools::error_text(molecule.error), molecule.position);
    const masstools::IonTypeResult type = masstools::parse_ion_type(ion);
    if (type.error.error != masstools::IonError::none)
        throw refused("ion", ion, "an ion type", masstools::error_text(type.error.error), type.error.position);
    const masstools::ResolutionModel model = read_resolution(resolution, analyzer, fwhm);
    const std::optional<masstools::AlphabetAtoms> atoms =
        masstools::ion_atoms(masstools::rows_alphabet(masstools::default_ranges()), molecule.counts, type.ion);
    if (!atoms)
        throw py::value_error("ion: " + ion + " cannot be formed from " + formula);
    masstools::CentroidOptions options;
    options.charge = type.ion.charge;
    masstools::CentroidPattern pattern;
    {
        py::gil_scoped_release unlocked;
        pattern = masstools::centroid_pattern(masstools::atoms_formula(*atoms), masstools::ElementTable{}, model, options);
    }
    if (pattern.error != masstools::FineError::none)
        throw py::value_error("formula: '" + formula + "': no centroids can be computed");
    py::list centroids;
    for (const masstools::Centroid& c : pattern.centroids)
        centroids.append(py::make_tuple(c.mz, c.percent));
    return centroids;
}

// elements=, rules=, rdb= and valence=, read as emfind reads --elements, --rules, --rdb and
// --valence.
void read_rule_settings(masstools::IonRunSettings& settings, const std::optional<std::string>& elements,
                        const std::optional<std::string>& rules, const std::optional<std::string>& rdb,
                        const std::optional<std::string>& valence)
{
    if (elements) {
        masstools::ElementListResult list = masstools::parse_element_list(*elements);
        if (list.error != masstools::ElementListError::none)
            throw refused("elements", *elements, "an element list", masstools::error_text(list.error),
                          list.position);
        settings.elements = std::move(list.elements);
    }
    if (valence) {
        masstools::ValenceListResult list = masstools::parse_valence_overrides(*valence);
        if (list.error != masstools::ValenceError::none)
            throw refused("valence", *valence, "a valence list", masstools::error_text(list.error),
                          list.position);
        settings.valences = std::move(list.overrides);
    }
    if (rules) {
        const std::optional<masstools::RuleSet> set = masstools::parse_rule_set(*rules);
        if (!set)
            throw py::value_error("rules: '" + *rules + "' is not " + masstools::choice_list(masstools::RULE_SET_NAMES));
        settings.rules = *set;
    }
    if (rdb) {
        const std::optional<masstools::RdbMode> mode = masstools::parse_rdb_mode(*rdb);
        if (!mode)
            throw py::value_error("rdb: '" + *rdb + "' is not " + masstools::choice_list(masstools::RDB_MODE_NAMES));
        settings.rdb = *mode;
    }
}

// Ion runs, as emfind --ion, --ppm, --pattern, --peaks, --sort, --elements and --rules run
// them: per ion type, the neutral molecule M whose ion m/z lies in the window, scored against
// the pattern or the measured peaks and ordered.
// (rows, found, evaluated, elements); a row is (counts, m/z, rdb, formula of M, ion name,
// neutral mass, deviation mmu, deviation ppm, score or None), with a count per element of
// elements, (symbol, min, max): the finder's rows or the alphabet searched.
py::tuple ion_search(double measured_mz, double tolerance, bool ppm, int charge,
                     const std::vector<std::pair<int, int>>& ranges, const std::string& ions,
                     const std::optional<std::string>& pattern, const std::optional<std::string>& sort,
                     const std::optional<std::string>& peaks, const std::optional<std::string>& resolution,
                     const std::optional<std::string>& analyzer, const std::optional<std::string>& fwhm,
                     const std::optional<std::string>& elements, const std::optional<std::string>& rules,
                     const std::optional<std::string>& rdb, const std::optional<std::string>& valence, bool force)
{
    if (ranges.size() != static_cast<std::size_t>(COMP_ELEMENT_COUNT))
        throw py::value_error("one range per element row is needed");
    masstools::IonRunSettings settings;
    settings.force = force;
    for (std::size_t i = 0; i < ranges.size(); ++i)
        settings.ranges[i] = masstools::ElementRange{ranges[i].first, ranges[i].second};
    if (ions.empty()) {
        settings.ions.push_back(masstools::molecule_ion(charge));
    } else {
        masstools::IonListResult parsed = masstools::parse_ion_list(ions);
        if (parsed.error.error != masstools::IonError::none)
            throw refused("ion", ions, "an ion type", masstools::error_text(parsed.error.error), parsed.error.position);
        settings.ions = std::move(parsed.ions);
    }
    if (pattern) {
        masstools::PatternListResult parsed = masstools::parse_pattern_list(*pattern);
        if (parsed.error != masstools::PatternListError::none)
            throw refused("pattern", *pattern, "a pattern", masstools::error_text(parsed.error), parsed.position);
        settings.scored = true;
        settings.pattern = std::move(parsed.peaks);
    }
    if (peaks) {
        if (pattern)
            throw py::value_error("peaks: give pattern or peaks, not both");
        read_peaks(settings, *peaks, resolution, analyzer, fwhm);
    } else if (resolution || analyzer || fwhm) {
        throw py::value_error(std::string(resolution ? "resolution" : analyzer ? "analyzer" : "fwhm") + ": needs peaks");
    }
    settings.order = sort ? read_order(*sort) : masstools::CandidateOrder::search;
    if (settings.order == masstools::CandidateOrder::score && !settings.scored)
        throw py::value_error("sort: 'score' needs a pattern");
    settings.tolerance = masstools::Tolerance{tolerance, ppm ? masstools::ToleranceUnit::ppm : masstools::ToleranceUnit::mmu};
    read_rule_settings(settings, elements, rules, rdb, valence);

    MatchList list;
    masstools::IonRunResult result;
    {
        py::gil_scoped_release unlocked;
        result = masstools::run_ion_search(settings, measured_mz, list);
    }
    if (result.error.search == masstools::SearchError::too_large)
        throw too_large(result.error.estimate);
    if (result.error.refused())
        throw py::value_error(std::string(masstools::error_text(result.error)));
    py::list rows;
    const masstools::HillWriter hill(list.searched);
    for (const masstools::IonMatch& match : list.matches) {
        py::tuple counts(match.counts.size());
        for (std::size_t i = 0; i < match.counts.size(); ++i)
            counts[i] = match.counts[i];
        py::object score = match.score >= 0.0 ? py::object(py::float_(match.score)) : py::object(py::none());
        rows.append(py::make_tuple(std::move(counts), match.mz, static_cast<double>(match.rdb),
                                   hill.text(match.counts), match.ion->name,
                                   match.neutral_mass, match.error_mmu, match.error_ppm, std::move(score)));
    }
    // The symbols of the counts, and the ranges searched.
    py::list symbols;
    const std::vector<std::string> names = masstools::entry_names(list.searched);
    for (std::size_t i = 0; i < names.size(); ++i)
        symbols.append(py::make_tuple(names[i], list.searched[i].range.min, list.searched[i].range.max));
    return py::make_tuple(std::move(rows), result.summary.found, result.summary.evaluated, std::move(symbols));
}

// The value a program prints for a single-precision number: its shortest decimal, read as a
// double, so that Python shows 7.125053 where the float widened would show 7.1250529289245605.
double printed_value(float value)
{
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    *written.ptr = '\0';
    return std::strtod(text, nullptr);
}

// The formula as isotope reads it: without blanks, refused as isotope refuses it when a NUL
// would end it early, as it ends a C string.
std::string formula_text(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        throw py::value_error("Bad formula");
    std::string formula = text;
    formula.resize(masstools::remove_spaces(formula.data()));
    return formula;
}

// [(nominal mass, shown value)], where the shown value is what isotope prints: percent of
// the strongest peak, or with fractional the share of the sum, rounded to single precision
// as the program rounds it, and given as the decimal it prints.
py::list pattern(const std::string& text, bool fractional)
{
    const std::string formula = formula_text(text);
    const masstools::ElementTable table;
    masstools::ParseResult parsed;
    masstools::PatternResult computed;
    {
        py::gil_scoped_release unlocked;
        parsed = masstools::parse_formula(formula, table);
        if (parsed.error == masstools::ParseError::none)
            computed = masstools::compute_pattern(parsed.formula, table);
    }
    if (parsed.error != masstools::ParseError::none)
        throw py::value_error(std::string(masstools::error_text(parsed.error)));
    if (computed.error != masstools::PatternError::none)
        throw std::bad_alloc();  // MemoryError

    double sum = 0.0;
    for (const masstools::Peak& peak : computed.pattern.peaks)
        sum += peak.intensity;
    py::list peaks;
    for (const masstools::Peak& peak : computed.pattern.peaks) {
        const float shown = static_cast<float>(fractional ? peak.intensity / sum : peak.intensity * 100.0);
        peaks.append(py::make_tuple(peak.mass, printed_value(shown)));
    }
    return peaks;
}

// isotope's exact runs: options is (name, value) pairs of its long options, values as text,
// read and checked by the code isotope reads them with (common/exact_options.h). Returns
// (records, rows, not_shown): records "fine" with rows (mz, percent, fraction, nominal,
// isotopes), "centroids" with rows (mz, percent, fraction), "profile" with rows (mz, percent).
py::tuple exact(const std::string& text, const std::vector<std::pair<std::string, std::string>>& options)
{
    masstools::cli::ExactOptions given;
    for (const auto& [name, value] : options) {
        if (!masstools::cli::is_exact_option(name) || value.find('\0') != std::string::npos)
            throw py::value_error("unknown option " + name);
        if (const std::string refused = masstools::cli::read_exact_option(name, value.c_str(), given); !refused.empty())
            throw py::value_error(refused);
    }
    masstools::ExactSettings settings;
    if (const std::string conflict = masstools::cli::settle_exact_options(given, settings); !conflict.empty())
        throw py::value_error(conflict);
    if (settings.records == masstools::ExactRecords::nominal)
        throw py::value_error("one of fine, resolution or fwhm is needed");
    const std::string formula = formula_text(text);
    const masstools::ElementTable table;
    masstools::ParseResult parsed;
    masstools::ExactResult result;
    {
        py::gil_scoped_release unlocked;
        parsed = masstools::parse_formula(formula, table, masstools::BareD::deuterium);
        if (parsed.error == masstools::ParseError::none)
            result = masstools::compute_exact(parsed.formula, table, settings);
    }
    if (parsed.error != masstools::ParseError::none)
        throw py::value_error(std::string(masstools::error_text(parsed.error)));
    if (!result.problem.empty())
        throw py::value_error("'" + formula + "' " + result.problem);

    const masstools::ExactPattern& found = result.pattern;
    py::list rows;
    double shown = 0.0;
    if (settings.records == masstools::ExactRecords::fine) {
        for (std::size_t i = 0; i < found.fine.sticks.size(); ++i) {
            const masstools::FineStick& s = found.fine.sticks[i];
            rows.append(py::make_tuple(masstools::stick_mz(s.mass, found.charge),
                                       s.probability / found.fine.highest * 100.0, s.probability, s.nominal,
                                       masstools::isotope_label(found.fine, i)));
        }
        shown = found.fine.coverage;
        return py::make_tuple("fine", std::move(rows), std::max(0.0, 1.0 - shown));
    }
    for (const masstools::Centroid& c : found.resolved.centroids)
        shown += c.fraction;
    if (settings.records == masstools::ExactRecords::profile) {
        for (const masstools::ProfilePoint& p : found.profile)
            rows.append(py::make_tuple(p.mz, p.percent));
        return py::make_tuple("profile", std::move(rows), std::max(0.0, 1.0 - shown));
    }
    for (const masstools::Centroid& c : found.resolved.centroids)
        rows.append(py::make_tuple(c.mz, c.percent, c.fraction));
    return py::make_tuple("centroids", std::move(rows), std::max(0.0, 1.0 - shown));
}

// Spectra as the readers give them: (spectra, problems). A spectrum is (index, source, line,
// title, feature_id, scans, precursor_mz, precursor_intensity, charge, ion_type, polarity,
// ms_level, retention_time or None, [(m/z, intensity)], [(m/z, intensity)] of the MS1 scan
// paired with it, number); a problem (source, line, entry, message).
class SpectrumCollector final : public masstools::SpectrumSink {
public:
    void spectrum(const masstools::Spectrum& s) override
    {
        spectra.push_back(s);
        numbers.push_back(++entries);
    }
    void problem(const masstools::SpectrumProblem& p) override
    {
        // A skipped entry takes its number too, as in emfind --spectra.
        if (p.spectrum > 0)
            ++entries;
        problems.push_back(p);
    }
    std::vector<masstools::Spectrum> spectra;
    std::vector<std::size_t> numbers;  // each spectrum's entry number over all files
    std::vector<masstools::SpectrumProblem> problems;
    std::size_t entries = 0;
};

// Text from a file (or a title, ion type or problem quoting one) as a Python str: a byte that
// is not UTF-8 becomes U+FFFD, as emfind's JSON writes it, so that one Latin-1 title does not
// lose the whole file to a UnicodeDecodeError.
py::str file_text(std::string_view text)
{
    PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (!decoded)
        throw py::error_already_set();
    return py::reinterpret_steal<py::str>(decoded);
}

const char* polarity_name(masstools::Polarity polarity)
{
    return polarity == masstools::Polarity::positive ? "positive"
           : polarity == masstools::Polarity::negative ? "negative"
                                                      : "";
}

std::optional<masstools::SpectrumFormat> read_spectrum_format(const std::optional<std::string>& name)
{
    if (!name)
        return std::nullopt;
    masstools::RankSettings unused;
    std::optional<masstools::SpectrumFormat> format;
    if (const std::string why = masstools::cli::read_spectrum_option("spectra-format", *name, unused, format); !why.empty())
        throw py::value_error("format: '" + *name + "' " + why);
    return format;
}

py::tuple read_spectra(const std::vector<std::string>& paths, const std::optional<std::string>& format_name)
{
    const std::optional<masstools::SpectrumFormat> format = read_spectrum_format(format_name);
    SpectrumCollector collected;
    {
        py::gil_scoped_release unlocked;
        const std::vector<std::filesystem::path> files(paths.begin(), paths.end());
        masstools::read_spectrum_files(files, collected, format);
    }
    py::list spectra, problems;
    for (std::size_t i = 0; i < collected.spectra.size(); ++i) {
        const masstools::Spectrum& s = collected.spectra[i];
        py::list peaks, ms1_peaks;
        for (const masstools::MeasuredPeak& p : s.peaks)
            peaks.append(py::make_tuple(p.mz, p.intensity));
        for (const masstools::MeasuredPeak& p : s.ms1_peaks)
            ms1_peaks.append(py::make_tuple(p.mz, p.intensity));
        py::object time = s.retention_time ? py::object(py::float_(*s.retention_time)) : py::object(py::none());
        spectra.append(py::make_tuple(s.index, file_text(s.source), s.line, file_text(s.title),
                                      file_text(s.feature_id), file_text(s.scans), s.precursor_mz,
                                      s.precursor_intensity, s.charge, file_text(s.ion_type), polarity_name(s.polarity),
                                      s.ms_level, time, peaks, ms1_peaks, collected.numbers[i]));
    }
    for (const masstools::SpectrumProblem& p : collected.problems)
        problems.append(py::make_tuple(file_text(p.source), p.line, p.spectrum, file_text(p.message)));
    return py::make_tuple(spectra, problems);
}

std::vector<std::string> spectrum_columns(bool annotate)
{
    const std::vector<std::string_view> columns = masstools::cli::spectrum_columns(annotate);
    return {columns.begin(), columns.end()};
}

// How rank() ranks: the options of emfind --spectra, read and refused as emfind reads them.
masstools::RankSettings rank_settings(const std::optional<std::string>& elements, const std::optional<std::string>& rules,
                                      const std::optional<std::string>& rdb, const std::optional<std::string>& valence,
                                      std::optional<double> ppm, std::optional<double> tolerance_mmu,
                                      const std::optional<std::string>& ions, const std::string& top_text,
                                      double fragment_ppm, double fragment_mmu, bool annotate, bool force)
{
    masstools::IonRunSettings run;
    run.rules = masstools::RuleSet::golden;
    run.rdb = masstools::RankSettings{}.rdb;
    read_rule_settings(run, elements, rules, rdb, valence);
    masstools::RankSettings settings;
    settings.elements = run.elements.empty() ? masstools::cli::spectrum_elements() : run.elements;
    settings.rules = run.rules;
    settings.rdb = run.rdb;
    settings.valences = run.valences;
    if (ppm)
        settings.precursor = masstools::Tolerance{*ppm, masstools::ToleranceUnit::ppm};
    else if (tolerance_mmu)
        settings.precursor = masstools::Tolerance{*tolerance_mmu, masstools::ToleranceUnit::mmu};
    if (ions) {
        masstools::IonListResult list = masstools::parse_ion_list(*ions);
        if (list.error.error != masstools::IonError::none)
            throw refused("ion", *ions, "an ion type", masstools::error_text(list.error.error), list.error.position);
        settings.ions = std::move(list.ions);
    }
    std::optional<masstools::SpectrumFormat> unused;
    if (const std::string why = masstools::cli::read_spectrum_option("top", top_text, settings, unused); !why.empty())
        throw py::value_error("top: '" + top_text + "' " + why);
    for (const auto& [name, value] : {std::pair{"fragment_ppm", fragment_ppm}, std::pair{"fragment_mmu", fragment_mmu}})
        if (const std::string why = masstools::cli::fragment_tolerance_refusal(value); !why.empty())
            throw py::value_error(std::string(name) + ": '" + masstools::cli::shortest_text(value) + "' " + why);
    settings.fragment_ppm = fragment_ppm;
    settings.fragment_floor_mmu = fragment_mmu;
    settings.annotate = annotate;
    settings.force = force;
    return settings;
}

// One spectrum ranked by the options of emfind --spectra, with the spectrum as ranked. An
// error raises ValueError with the ranking's message.
struct Ranked {
    masstools::RankSettings settings;
    masstools::Spectrum spectrum;
    masstools::SpectrumRanking ranking;
};

using PeakPairs = std::vector<std::pair<double, double>>;

// A polarity in the spellings the file readers take; "" is unknown, as in an entry without
// one. Anything else is refused: read as unknown it would rank as [M+H]+ without a word.
masstools::Polarity read_polarity(const std::string& text)
{
    const std::optional<masstools::Polarity> polarity = masstools::parse_polarity(text);
    if (!polarity)
        throw py::value_error("polarity: '" + text + "' is not positive (pos, p, +), negative (neg, n, -) or empty");
    return *polarity;
}

// The peaks as the file readers take them, refused in their words: a peak they would refuse
// changes the scores without a word.
void take_peaks(const char* name, const PeakPairs& given, std::vector<masstools::MeasuredPeak>& peaks)
{
    for (std::size_t i = 0; i < given.size(); ++i) {
        const auto [mz, intensity] = given[i];
        const char* why = !std::isfinite(mz) || !std::isfinite(intensity) ? "peak is not finite"
                          : !(mz > 0.0)                                   ? "peak m/z is not positive"
                          : intensity < 0.0                               ? "peak intensity is negative"
                                                                          : nullptr;
        if (why)
            throw py::value_error(std::string(name) + "[" + std::to_string(i) + "]: " + why);
        peaks.push_back(masstools::MeasuredPeak{mz, intensity});
    }
}

// The settings of the options tuple the package builds (_rank_options); ValueError for one
// emfind would refuse.
masstools::RankSettings settings_of(const py::tuple& options)
{
    return rank_settings(
        options[0].cast<std::optional<std::string>>(), options[1].cast<std::optional<std::string>>(),
        options[2].cast<std::optional<std::string>>(), options[3].cast<std::optional<std::string>>(),
        options[4].cast<std::optional<double>>(), options[5].cast<std::optional<double>>(),
        options[6].cast<std::optional<std::string>>(), options[7].cast<std::string>(), options[8].cast<double>(),
        options[9].cast<double>(), options[10].cast<bool>(), options[11].cast<bool>());
}

void check_rank_options(const py::tuple& options)
{
    settings_of(options);
}

Ranked ranked(const std::string& title, double precursor_mz, const PeakPairs& peaks, const std::string& ion_type,
              const std::string& polarity, int charge, const py::tuple& options, const PeakPairs& ms1_peaks)
{
    Ranked r;
    r.settings = settings_of(options);
    masstools::Spectrum& spectrum = r.spectrum;
    spectrum.title = title;
    spectrum.precursor_mz = precursor_mz;
    spectrum.ion_type = ion_type;
    spectrum.charge = charge;
    spectrum.ms_level = 2;
    spectrum.polarity = read_polarity(polarity);
    take_peaks("peaks", peaks, spectrum.peaks);
    take_peaks("ms1_peaks", ms1_peaks, spectrum.ms1_peaks);
    std::sort(spectrum.ms1_peaks.begin(), spectrum.ms1_peaks.end(),
              [](const masstools::MeasuredPeak& a, const masstools::MeasuredPeak& b) { return a.mz < b.mz; });
    if (const std::string why = masstools::cli::unreadable_ion(spectrum, r.settings); !why.empty())
        throw py::value_error(why);
    {
        py::gil_scoped_release unlocked;
        r.ranking = masstools::rank_spectrum(spectrum, r.settings);
    }
    if (r.ranking.error != masstools::RankError::none)
        throw py::value_error(r.ranking.message);
    return r;
}

// The rows of one spectrum, as emfind --spectra prints them in TSV: a tuple of values per
// row, in the order of spectrum_columns (None where a row has no value).
py::list rank(std::size_t number, const std::string& title, double precursor_mz, const PeakPairs& peaks,
              const std::string& ion_type, const std::string& polarity, int charge, const py::tuple& options,
              const PeakPairs& ms1_peaks)
{
    const Ranked r = ranked(title, precursor_mz, peaks, ion_type, polarity, charge, options, ms1_peaks);
    py::list rows;
    masstools::cli::spectrum_rows(number, r.spectrum, r.ranking, r.settings.annotate,
                                  [&](std::span<const masstools::cli::RowField> fields) {
                                      py::list row;
                                      for (const masstools::cli::RowField& f : fields) {
                                          using Kind = masstools::cli::RowField::Kind;
                                          if (f.kind == Kind::text)
                                              row.append(file_text(f.text));
                                          else if (f.kind == Kind::real)
                                              row.append(py::float_(f.real));
                                          else if (f.kind == Kind::count)
                                              row.append(py::int_(f.count));
                                          else
                                              row.append(py::none());
                                      }
                                      rows.append(py::tuple(row));
                                  });
    return rows;
}

// The same rows as the text emfind --spectra --format=tsv prints for them, number being the
// spectrum's number over the whole run, so that parts ranked apart join byte for byte.
std::string rank_tsv(std::size_t number, const std::string& title, double precursor_mz, const PeakPairs& peaks,
                     const std::string& ion_type, const std::string& polarity, int charge, const py::tuple& options,
                     const PeakPairs& ms1_peaks)
{
    const Ranked r = ranked(title, precursor_mz, peaks, ion_type, polarity, charge, options, ms1_peaks);
    std::string out;
    masstools::cli::append_spectrum_rows(out, masstools::cli::Format::tsv, number, r.spectrum, r.ranking,
                                         r.settings.annotate);
    return out;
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
    m.def("search", &search, py::arg("measured"), py::arg("tolerance_mmu"), py::arg("charge"), py::arg("ranges"),
          py::arg("force") = false);
    m.def("ion_search", &ion_search, py::arg("measured_mz"), py::arg("tolerance"), py::arg("ppm"), py::arg("charge"),
          py::arg("ranges"), py::arg("ions"), py::arg("pattern"), py::arg("sort"),
          py::arg("peaks") = py::none(), py::arg("resolution") = py::none(), py::arg("analyzer") = py::none(),
          py::arg("fwhm") = py::none(), py::arg("elements") = py::none(), py::arg("rules") = py::none(),
          py::arg("rdb") = py::none(), py::arg("valence") = py::none(), py::arg("force") = false);
    m.def("ion_centroids", &ion_centroids, py::arg("formula"), py::arg("ion"), py::arg("resolution"),
          py::arg("analyzer"), py::arg("fwhm"));
    m.def("pattern", &pattern, py::arg("formula"), py::arg("fractional"));
    m.def("exact", &exact, py::arg("formula"), py::arg("options"));
    m.def("read_spectra", &read_spectra, py::arg("paths"), py::arg("format"));
    m.def("spectrum_columns", &spectrum_columns, py::arg("annotate"));
    m.def("check_rank_options", &check_rank_options, py::arg("options"));
    m.def("rank", &rank, py::arg("number"), py::arg("title"), py::arg("precursor_mz"), py::arg("peaks"),
          py::arg("ion_type"), py::arg("polarity"), py::arg("charge"), py::arg("options"),
          py::arg("ms1_peaks") = PeakPairs{});
    m.def("rank_tsv", &rank_tsv, py::arg("number"), py::arg("title"), py::arg("precursor_mz"), py::arg("peaks"),
          py::arg("ion_type"), py::arg("polarity"), py::arg("charge"), py::arg("options"),
          py::arg("ms1_peaks") = PeakPairs{});
}
