/*
 * Builds the pieces that the delimited and JSON printers assemble into rows and lines: the header
 * row, composition and count fields, the deviations, the JSON fields of searches and ion-run
 * settings, and the word for each verdict. Most functions append to a string the caller owns, so a
 * printer can build a whole row or line and then write it once with write_text. Classic
 * compositions go through one Rows object, built on first use over the default finder rows; ion
 * runs pass their own Hill writer and entry names. The header is written with tabs, and these are
 * then switched to the format's separator.
 */
#include "fields.h"

#include <cmath>

#include "masstools/formula_alphabet.h"
#include "masstools/formula_rule_sets.h"
#include "masstools/formula_text.h"

namespace emfind::fields {

using masstools::COMP_ELEMENTS;
using masstools::cli::append_json_string;
using masstools::cli::append_number;

std::string header_row(const ReportSetup& setup, char separator)
{
    // When this is left null, the candidate layout is wanted: formula, element columns and the
    // candidate's fields.
    const char* names = nullptr;  // after label and measured, separated by tabs
    if (setup.mode == Mode::explain)
        names = "formula\tion\tneutral_mass\tmz\tdelta_mmu\tdelta_ppm\trdb\tscore\tverdict\treason";
    else if (!setup.list_candidates)
        names = "found\tevaluated";
    std::string row = "label\tmeasured\t";
    if (names == nullptr) {
        row += "formula";
        // The element columns are the run's own elements when its settings name any; otherwise
        // they are the finder's rows in table order. append_composition must write one count per
        // column in the same order.
        if (setup.settings != nullptr && !setup.settings->elements.empty())
            for (const masstools::ElementSpec& element : setup.settings->elements) {
                row += '\t';
                row += masstools::element_text(element.element);
            }
        else
            for (const auto& element : COMP_ELEMENTS) {
                row += '\t';
                row += element.symbol;
            }
        // Ion mode adds ion, neutral_mass and score, and names the mass mz, matching the delimited
        // ion candidate row.
        row += setup.mode == Mode::ion ? "\trdb\tmz\tdelta_mmu\tdelta_ppm\tion\tneutral_mass\tscore"
                                       : "\trdb\tmass\tdelta_mmu\tdelta_ppm";
    } else {
        row += names;
    }
    // The newline is added before the tabs are replaced; it is not a tab, so it stays. For CSV,
    // "label\tmeasured\tfound\tevaluated\n" becomes "label,measured,found,evaluated\n".
    row += '\n';
    // No column name holds a separator of any format.
    for (char& c : row)
        if (c == '\t')
            c = separator;
    return row;
}

void append_composition(std::string& row, const masstools::HillWriter& hill, std::span<const int> counts, float rdb,
                        char separator)
{
    // The Hill formula comes first, then a field for every count, zeros included, so the number of
    // fields equals counts.size() and lines up with the header's element columns.
    hill.append(row, counts);
    for (const int count : counts) {
        row += separator;
        append_number(row, count);
    }
    row += separator;
    append_number(row, rdb);
}

namespace {

// The finder's rows, whose counts a classic search's candidates are.
struct Rows {
    // Both members are made from the same default-ranges alphabet, so names[i] names the row that
    // counts[i] counts.
    masstools::HillWriter hill{masstools::rows_alphabet(masstools::default_ranges())};
    std::vector<std::string> names = masstools::entry_names(masstools::rows_alphabet(masstools::default_ranges()));
};

const Rows& rows()
{
    // This is a function-local static, so it is built once, on the first call, and C++ makes that
    // first build thread-safe.
    static const Rows rows;
    return rows;
}

}  // namespace

void append_composition(std::string& row, std::span<const int> counts, float rdb, char separator)
{
    append_composition(row, rows().hill, counts, rdb, separator);
}

void append_json_composition(std::string& line, std::span<const int> counts, float rdb)
{
    append_json_composition(line, rows().hill, rows().names, counts, rdb);
}

// With label "a" and separator ',' the result is "a," then the measured number, then ",".
std::string row_prefix(const std::string& label, double measured, char separator)
{
    std::string prefix = label;
    prefix += separator;
    append_number(prefix, measured);
    prefix += separator;
    return prefix;
}

void append_counts(std::string& row, const masstools::SearchSummary& summary, char separator)
{
    // Closes the row itself with '\n', so the caller appends nothing after it.
    append_number(row, summary.found);
    row += separator;
    append_number(row, summary.evaluated);
    row += '\n';
}

void append_optional(std::string& row, double value, std::string_view none)
{
    // isfinite rejects NaN and both infinities. The delimited printer passes "" for none, which
    // gives an empty field.
    if (std::isfinite(value))
        append_number(row, value);
    else
        row += none;
}

// The mass difference times 1000 gives milli mass units. For example, measured 100.0012 against a
// candidate of 100.0000 gives 1.2.
double deviation_mmu(const masstools::SearchRequest& request, const masstools::Candidate& candidate)
{
    return (request.measured - candidate.mass) * 1000;
}

bool deviation_ppm(const masstools::SearchRequest& request, const masstools::Candidate& candidate, double& ppm)
{
    // Returning false avoids dividing by zero and leaves ppm as the caller set it; the caller then
    // writes an empty field or null. For example, measured 200.0004 against 200 gives 0.0004 / 200
    // * 1e6 = 2.
    if (candidate.mass == 0.0)
        return false;
    ppm = (request.measured - candidate.mass) / candidate.mass * 1e6;
    return true;
}

void append_json_ranges(std::string& line, const masstools::ElementRanges& ranges)
{
    line += ",\"ranges\":{";
    // The keys are the table's symbols, and ranges is read at the same index, so ranges must
    // follow table order. Each pair is written as [min,max].
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i) {
        line += i == 0 ? "\"" : ",\"";
        line += COMP_ELEMENTS[i].symbol;
        line += "\":[";
        append_number(line, ranges[i].min);
        line += ',';
        append_number(line, ranges[i].max);
        line += ']';
    }
    line += '}';
}

void append_json_composition(std::string& line, const masstools::HillWriter& hill, std::span<const std::string> names,
                             std::span<const int> counts, float rdb)
{
    line += "\"formula\":\"";
    hill.append(line, counts);
    line += "\",\"counts\":{";
    bool first = true;
    // Zero counts are skipped, and the first flag keeps a comma off the first entry. With names C,
    // N, H and counts 6, 0, 12, this writes "counts":{"C":6,"H":12}. names needs an entry at every
    // index that has a non-zero count.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0)
            continue;
        line += first ? "" : ",";
        first = false;
        append_json_string(line, names[i]);
        line += ':';
        append_number(line, counts[i]);
    }
    line += "},\"rdb\":";
    append_number(line, rdb);
}

void append_json_summary(std::string& line, bool list_candidates, const masstools::SearchSummary& summary)
{
    // The bracket is closed only when the JSON printer opened a candidates array, which it does
    // only with list_candidates, so the brackets stay balanced.
    if (list_candidates)
        line += ']';
    line += ",\"found\":";
    append_number(line, summary.found);
    line += ",\"evaluated\":";
    append_number(line, summary.evaluated);
    line += ",\"elapsed_ms\":";
    append_number(line, summary.elapsed_ms);
    // Closes the search's object and ends its line.
    line += "}\n";
}

bool own_rules(const masstools::IonRunSettings& settings)
{
    // This is true as soon as any one of the four differs from the classic, integer-RDB default
    // with no elements or valences. It decides whether append_json_settings writes the rules
    // fields.
    return !settings.elements.empty() || settings.rules != masstools::RuleSet::classic ||
           settings.rdb != masstools::RdbMode::integer || !settings.valences.empty();
}

std::string rules_text(const masstools::IonRunSettings& settings)
{
    std::string text(masstools::rule_set_name(settings.rules));
    text += ", RDB ";
    text += masstools::rdb_mode_name(settings.rdb);
    // The first valence brings the ", valences " label and each later one only a comma; with no
    // valences the text ends after the RDB mode.
    for (std::size_t i = 0; i < settings.valences.size(); ++i) {
        text += i == 0 ? ", valences " : ",";
        text += masstools::element_text(*masstools::make_formula_element(settings.valences[i].atomic_number));
        text += ':';
        text += std::to_string(settings.valences[i].valence);
    }
    return text;
}

std::string valences_text(std::span<const masstools::AlphabetEntry> alphabet)
{
    std::string text;
    for (const masstools::AlphabetEntry& e : alphabet) {
        // An element whose range allows no atoms can play no part in the RDB, so it is left out of
        // the list.
        if (e.range.max == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += masstools::element_text(e.element);
        text += '=';
        text += std::to_string(e.element.valence);
    }
    return text;
}

void append_json_settings(std::string& line, const masstools::IonRunSettings& settings,
                          std::span<const masstools::AlphabetEntry> searched, std::span<const std::string> names)
{
    line += ",\"tolerance\":";
    append_number(line, settings.tolerance.value);
    line += ",\"tolerance_unit\":\"";
    line += settings.tolerance.unit == masstools::ToleranceUnit::ppm ? "ppm" : "mmu";
    line += "\",\"ions\":[";
    for (std::size_t i = 0; i < settings.ions.size(); ++i) {
        line += i == 0 ? "{\"name\":" : ",{\"name\":";
        append_json_string(line, settings.ions[i].name);
        line += ",\"charge\":";
        append_number(line, settings.ions[i].charge);
        line += '}';
    }
    line += "],\"pattern\":";
    // The pattern is written only for a scored run without measured peaks; otherwise "pattern" is
    // null.
    if (settings.scored && settings.peaks.empty()) {
        line += '[';
        for (std::size_t i = 0; i < settings.pattern.size(); ++i) {
            line += i == 0 ? "{\"offset\":" : ",{\"offset\":";
            append_number(line, settings.pattern[i].offset);
            line += ",\"percent\":";
            append_number(line, settings.pattern[i].percent);
            line += '}';
        }
        line += ']';
    } else {
        line += "null";
    }
    // Only with measured peaks, so that the settings of every other run read as before.
    if (!settings.peaks.empty()) {
        line += ",\"peaks\":[";
        for (std::size_t i = 0; i < settings.peaks.size(); ++i) {
            line += i == 0 ? "{\"mz\":" : ",{\"mz\":";
            append_number(line, settings.peaks[i].mz);
            line += ",\"intensity\":";
            append_number(line, settings.peaks[i].intensity);
            line += '}';
        }
        const masstools::ResolutionModel& model = settings.resolution;
        // A positive fixed FWHM takes precedence over the resolving-power model. Either branch's
        // key text also closes the peaks array with its leading "]".
        if (model.fixed_fwhm > 0.0) {
            line += "],\"resolution\":{\"fwhm\":";
            append_number(line, model.fixed_fwhm);
        } else {
            line += "],\"resolution\":{\"resolving_power\":";
            append_number(line, model.resolving_power);
            line += ",\"reference_mz\":";
            append_number(line, model.reference_mz);
            line += ",\"analyzer\":\"";
            line += masstools::analyser_name(model.analyser);
            line += '"';
        }
        line += '}';
    }
    line += ",\"order\":\"";
    line += masstools::order_name(settings.order);
    line += '"';
    line += ",\"ranges\":{";
    // Each searched range is named by names[i], so names must have at least as many entries as
    // searched.
    for (std::size_t i = 0; i < searched.size(); ++i) {
        line += i == 0 ? "" : ",";
        append_json_string(line, names[i]);
        line += ":[";
        append_number(line, searched[i].range.min);
        line += ',';
        append_number(line, searched[i].range.max);
        line += ']';
    }
    line += '}';
    // Runs on the default rules stop here, so their records carry no rules, rdb or valences
    // fields.
    if (!own_rules(settings))
        return;
    line += ",\"rules\":\"";
    line += masstools::rule_set_name(settings.rules);
    line += "\",\"rdb\":\"";
    line += masstools::rdb_mode_name(settings.rdb);
    line += "\",\"valences\":{";
    for (std::size_t i = 0; i < settings.valences.size(); ++i) {
        line += i == 0 ? "" : ",";
        append_json_string(line, masstools::element_text(*masstools::make_formula_element(settings.valences[i].atomic_number)));
        line += ':';
        append_number(line, settings.valences[i].valence);
    }
    line += '}';
}

const char* verdict_key(masstools::Exclusion exclusion)
{
    using masstools::Exclusion;
    // Every enumerator shown has its word; note that outside_range gives "outside_ranges". Any
    // other value falls through to "unknown".
    switch (exclusion) {
    case Exclusion::listed: return "listed";
    case Exclusion::outside_range: return "outside_ranges";
    case Exclusion::outside_window: return "outside_window";
    case Exclusion::rule: return "rule";
    case Exclusion::negative_rdb: return "negative_rdb";
    case Exclusion::half_rdb: return "half_rdb";
    case Exclusion::ion_not_formable: return "ion_not_formable";
    }
    return "unknown";
}

void write_text(const std::string& text, std::FILE* out)
{
    // The whole row or line goes to the stream in one call.
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace emfind::fields
