/*
 * Reads the command line of emfind and emfind-count into Settings. The OPTIONS table drives an
 * OptionScanner, and each scanned option's long name is appended to Settings::given before it is
 * handled, either in the switch of read_settings or by the long-only readers. Some values are
 * parked in a Reading so that they can be settled once every option is in: the ion lists against
 * the table, the peaks with their resolution, the explained formula, and the tolerance unit. After
 * the scan, finish_ion_settings and then finish_spectra_settings settle them and refuse
 * combinations that do not fit. Only then are the operand list chosen and a peak file read.
 * read_settings returns 0 after help or version, usage_error's result on any refusal, and nullopt
 * when the run should go on.
 */
#include "settings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "masstools/element_tables.h"
#include "masstools/explain.h"
#include "masstools/formula_parser.h"
#include "messages.h"
#include "number_text.h"
#include "run_options.h"
#include "spectrum_options.h"
#include "masstools/messages.h"

namespace emfind {

namespace {

using masstools::MAX_ATOM_COUNT;
using masstools::cli::NumberRead;
using masstools::cli::OptionArg;
using masstools::cli::OptionEntry;

// The named values of the options that take one.
using masstools::cli::ANALYSER_WORDS;
using masstools::cli::FORMAT_WORDS;
// Word lists taken from the name tables, handed to the --sort, --rdb and --rules entries below as
// their named values.
constexpr auto ORDER_WORDS = masstools::names_of(masstools::ORDER_NAMES);
constexpr auto RDB_WORDS = masstools::names_of(masstools::RDB_MODE_NAMES);
constexpr auto RULE_SET_WORDS = masstools::names_of(masstools::RULE_SET_NAMES);

// The headings of --help.
constexpr std::string_view GENERAL = "General";
constexpr std::string_view SEARCH = "Search";
constexpr std::string_view RANGES = "Element ranges (the classic search's rows)";
constexpr std::string_view IONS = "Ions and ppm";
constexpr std::string_view PEAKS = "Patterns and peaks";
constexpr std::string_view RULES = "Elements and rules";
constexpr std::string_view OUTPUT = "Output";
constexpr std::string_view SPECTRA = "Spectra (MS/MS)";

// Each entry gives a letter (0 for a long form only), the long name, the argument kind and name,
// the classic help text, the --help heading, the --help text and, optionally, its named values.
// read_settings switches on the letter. The range entries must stay at index 7 onward in
// RANGE_LETTERS order, which the static_assert further down enforces.
constexpr OptionEntry OPTIONS[] = {
    {'h', "help", OptionArg::none, "", "This Help screen.", GENERAL,
     "This help (-h: the classic help screen)."},
    {'v', "version", OptionArg::none, "", "Display version information.", GENERAL},
    {'t', "tolerance", OptionArg::required, "tol", "Set tolerance to 'tol' mmu (default 5).", SEARCH},
    {'m', "mass", OptionArg::required, "mz", "Set mass to 'mz'.", SEARCH},
    {'c', "comment", OptionArg::required, "txt", "Set comment to 'txt' (only useful together with '-m').", SEARCH},
    {'p', "positive", OptionArg::none, "", "Positive ions; electron mass is removed from the formula.", SEARCH},
    {'n', "negative", OptionArg::none, "", "Negative ions; electron mass is added to the formula.", SEARCH},
    // One range option per element row, listed with the rows below the options of -h.
    {'C', "carbon", OptionArg::required, "a-b", "", RANGES, "Carbon atoms from a to b."},
    {'1', "carbon-13", OptionArg::required, "a-b", "", RANGES, "13C atoms from a to b."},
    {'H', "hydrogen", OptionArg::required, "a-b", "", RANGES, "Hydrogen atoms from a to b."},
    {'D', "deuterium", OptionArg::required, "a-b", "", RANGES, "Deuterium atoms from a to b."},
    {'N', "nitrogen", OptionArg::required, "a-b", "", RANGES, "Nitrogen atoms from a to b."},
    {'M', "nitrogen-15", OptionArg::required, "a-b", "", RANGES, "15N atoms from a to b."},
    {'O', "oxygen", OptionArg::required, "a-b", "", RANGES, "Oxygen atoms from a to b."},
    {'F', "fluorine", OptionArg::required, "a-b", "", RANGES, "Fluorine atoms from a to b."},
    {'A', "sodium", OptionArg::required, "a-b", "", RANGES, "Sodium atoms from a to b."},
    {'I', "silicon", OptionArg::required, "a-b", "", RANGES, "Silicon atoms from a to b."},
    {'P', "phosphorus", OptionArg::required, "a-b", "", RANGES, "Phosphorus atoms from a to b."},
    {'S', "sulfur", OptionArg::required, "a-b", "", RANGES, "Sulfur atoms from a to b."},
    {'L', "chlorine", OptionArg::required, "a-b", "", RANGES, "Chlorine atoms from a to b."},
    {'B', "bromine", OptionArg::required, "a-b", "", RANGES, "Bromine atoms from a to b."},
    // Not on the classic help screen, which stays as it always was; --help has them.
    {'j', "jobs", OptionArg::required, "N", "", SEARCH, "Search on N threads."},
    {0, "ppm", OptionArg::required, "X", "", IONS, "Set tolerance to X ppm of the measured m/z."},
    {0, "ion", OptionArg::required, "list", "", IONS, "Ion types searched, e.g. [M+H]+,[M+Na]+."},
    {0, "ion-table", OptionArg::required, "file", "", IONS, "Ion types of one's own, one per line."},
    {0, "pattern", OptionArg::required, "list", "", PEAKS, "Measured nominal pattern, e.g. M+1:12.1,M+2:4.8."},
    {0, "peaks", OptionArg::required, "list", "", PEAKS, "Measured peaks, e.g. 301.1410:100,302.1443:17.4."},
    {0, "peaks-file", OptionArg::required, "file", "", PEAKS, "Measured peaks from a file (- for standard input)."},
    {0, "resolution", OptionArg::required, "R[@mz]", "", PEAKS, "Resolving power R (at m/z 200 or mz)."},
    {0, "analyzer", OptionArg::required, "name", "", PEAKS, "How R scales with m/z", ANALYSER_WORDS},
    {0, "fwhm", OptionArg::required, "Da", "", PEAKS, "A fixed peak width in Da instead of R."},
    {0, "elements", OptionArg::required, "list", "", RULES, "Search these elements, e.g. C0-60 H N0-4 O Fe0-1."},
    {0, "valence", OptionArg::required, "list", "", RULES, "Valences of one's own, e.g. S:2,P:3."},
    {0, "rdb", OptionArg::required, "mode", "", RULES, "RDB test", RDB_WORDS},
    {0, "rules", OptionArg::required, "set", "", RULES, "Rule set", RULE_SET_WORDS},
    {0, "format", OptionArg::required, "name", "", OUTPUT, "Output format", FORMAT_WORDS},
    {0, "sort", OptionArg::required, "order", "", OUTPUT, "Order of the candidates", ORDER_WORDS},
    {0, "explain", OptionArg::required, "formula", "", OUTPUT, "Why the search keeps or leaves out this formula."},
    {0, "force", OptionArg::none, "", "", SEARCH, "Run a search even when it is estimated too large to finish."},
    {0, "spectra", OptionArg::required, "file", "", SPECTRA,
     "Rank each MS/MS spectrum's precursor candidates (a file, a folder, - for standard input; repeatable)."},
    {0, "spectra-format", OptionArg::required, "name", "", SPECTRA, "Format of the spectra (by content when absent)",
     masstools::cli::SPECTRUM_FORMAT_WORDS},
    {0, "top", OptionArg::required, "N", "", SPECTRA, "Candidates listed per spectrum (default 10; 0 lists all)."},
    {0, "annotate", OptionArg::none, "", "", SPECTRA, "List each explained peak with its fragment and loss."},
    {0, "fragment-ppm", OptionArg::required, "X", "", SPECTRA, "Fragment tolerance in ppm (default 10)."},
    {0, "fragment-mmu", OptionArg::required, "X", "", SPECTRA, "Least fragment tolerance in mmu, at low m/z (default 2)."},
};

// What a spectra run reads besides the spectra: the other options refuse to go with it.
constexpr std::string_view SPECTRA_ONLY_OPTIONS[] = {"spectra-format", "top", "annotate", "fragment-ppm", "fragment-mmu"};
// finish_spectra_settings checks these names against Settings::given and refuses the first one it
// finds.
constexpr std::string_view NOT_WITH_SPECTRA[] = {"mass",       "comment",    "explain", "pattern", "sort",
                                                 "peaks",      "peaks-file", "resolution", "analyzer", "fwhm",
                                                 "positive",   "negative"};

// The options that make a run an ion run, with its own report; without them the classic
// report stays as it always was.
constexpr std::string_view ION_RUN_OPTIONS[] = {"ppm",        "ion",      "ion-table", "pattern", "sort",
                                                "peaks",      "peaks-file", "resolution", "analyzer", "fwhm",
                                                "elements",   "valence",  "rdb",       "rules"};
// Checked at compile time: every name in ION_RUN_OPTIONS must be a long name in OPTIONS. A
// misspelt name then fails the build instead of never matching in Settings::ion_run.
constexpr bool ion_run_options_known()
{
    for (const std::string_view name : ION_RUN_OPTIONS)
        if (std::find_if(std::begin(OPTIONS), std::end(OPTIONS), [&](const OptionEntry& e) { return e.long_name == name; }) ==
            std::end(OPTIONS))
            return false;
    return true;
}
static_assert(ion_run_options_known());

// The range options follow the seven before them in row order, each letter once.
constexpr std::size_t FIRST_RANGE_OPTION = 7;
// For each row letter it checks two things: the entry at FIRST_RANGE_OPTION plus its row carries
// that letter, and no other entry does. Moving, adding or duplicating a range entry breaks the
// build.
constexpr bool range_options_in_row_order()
{
    for (std::size_t i = 0; i < std::size(RANGE_LETTERS); ++i) {
        if (OPTIONS[FIRST_RANGE_OPTION + i].letter != RANGE_LETTERS[i])
            return false;
        for (std::size_t k = 0; k < std::size(OPTIONS); ++k)
            if (k != FIRST_RANGE_OPTION + i && OPTIONS[k].letter == RANGE_LETTERS[i])
                return false;
    }
    return true;
}
static_assert(range_options_in_row_order());

// An ion table is a few lines; a larger file is not one.
constexpr std::size_t MAX_ION_TABLE_BYTES = 1 << 20;
// A peak file may be a whole exported spectrum, but not a raw data file.
constexpr std::size_t MAX_PEAK_FILE_BYTES = std::size_t{64} << 20;

// What the options say before they are all in: --ion is read last, against the table of
// --ion-table, and the tolerance's unit is that of the last of -t and --ppm.
struct Reading {
    // Both are references, so a Reading must not outlive the Io and Settings it was made from.
    const Io& io;
    Settings& settings;
    // Set to mmu by each -t and to ppm by each --ppm, so the later of the two decides the unit in
    // finish_ion_settings.
    masstools::ToleranceUnit unit = masstools::ToleranceUnit::mmu;
    double ppm = 0.0;
    std::vector<std::string> ion_lists{};   // every --ion
    std::vector<masstools::IonType> table{};  // of --ion-table
    // Measured peaks: the last of --peaks and --peaks-file counts; a file is read once the
    // mass list is known, as both may be standard input.
    const char* peaks_option = nullptr;  // "peaks" or "peaks-file", as given last
    // The path of the last --peaks-file, pointing into argv. It is null when --peaks came last.
    const char* peak_file = nullptr;
    const char* resolution_option = nullptr;  // "resolution" or "fwhm", as given last
    // Held back until finish_peak_settings, which refuses it together with a fixed --fwhm.
    std::optional<masstools::Analyser> analyser{};
    const char* explain = nullptr;            // the last --explain
};

// Copies at most COMMENT_LIMIT characters, stopping earlier at the terminating NUL. A longer
// comment is cut short.
std::string comment_text(const char* text)
{
    return std::string(text, strnlen(text, COMMENT_LIMIT));
}

// A decimal integer as "%d" reads it: leading white space, a sign, digits. Saturates far
// outside the int range instead of overflowing. Returns the text after it, or null.
const char* scan_count(const char* s, long long& value)
{
    // The same white space as isspace in the C locale: space, then tab through carriage return.
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    // Without a digit, value is left as it was and null is returned, so the caller keeps its old
    // bound.
    if (*s < '0' || *s > '9')
        return nullptr;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 10'000'000'000LL)
            v = v * 10 + (*s - '0');
    value = negative ? -v : v;
    return s;
}

// Reads "a-b" (or "a" alone, keeping the upper bound) into the range; a field that cannot
// be read keeps its value. False when a bound read lies outside 0..MAX_ATOM_COUNT.
bool read_range(const Io& io, char key, masstools::ElementRange& range, const char* text)
{
    // Both bounds start from the current range, so "-C 5" on a range of 0-20 gives 5-20. Text that
    // cannot be read at all keeps both bounds.
    long long min = range.min, max = range.max;
    const char* rest = scan_count(text, min);
    bool whole = rest != nullptr;
    // In "a-" the scan after the dash fails, which clears whole while max keeps its old value. A
    // second sign is read by scan_count, so "5--3" yields -3 and is refused.
    if (rest != nullptr && *rest == '-') {
        rest = scan_count(rest + 1, max);
        whole = rest != nullptr;
    }
    // The bounds are checked before the swap and the narrowing, so the int casts below cannot
    // overflow.
    if (min < 0 || min > MAX_ATOM_COUNT || max < 0 || max > MAX_ATOM_COUNT)
        return false;
    // Reversed bounds are swapped rather than refused. A single "30" on a range of 0-20 gives min
    // 30 and max 20, and so becomes 20-30.
    if (min > max)
        std::swap(min, max);
    range = masstools::ElementRange{static_cast<int>(min), static_cast<int>(max)};
    // Text with an unread bound or trailing characters other than white space still sets the
    // range, with a warning that shows the range as used. A null rest is never dereferenced,
    // because whole is then false.
    if (!whole || rest[std::strspn(rest, " \t\n\v\f\r")] != '\0') {
        const std::string where = std::string("option -") + key;
        masstools::cli::warn_read_as(io.err, io.program, where, text,
                                     std::to_string(range.min) + "-" + std::to_string(range.max));
    }
    return true;
}

// The table of --ion-table: read whole, at most MAX_ION_TABLE_BYTES.
bool read_ion_table(Reading& r, const char* path)
{
    // The file is read in 4 KiB blocks. The loop stops once the text exceeds the limit, so at most
    // one block beyond it is read before the refusal.
    std::FILE* file = std::fopen(path, "rb");
    std::string text;
    bool read = file != nullptr;
    if (read) {
        char block[4096];
        std::size_t n = 0;
        while (text.size() <= MAX_ION_TABLE_BYTES && (n = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, n);
        read = std::ferror(file) == 0;
        std::fclose(file);
    }
    // Each refusal returns refuse's result; read_settings turns a false here into a usage error.
    if (!read)
        return refuse(r.io, "ion-table", path, "cannot be read");
    if (text.size() > MAX_ION_TABLE_BYTES)
        return refuse(r.io, "ion-table", path, "is larger than 1 MiB");
    masstools::IonListResult table = masstools::parse_ion_table(text);
    if (table.error.error != masstools::IonError::none) {
        // The line at fault, quoted as it stands.
        std::size_t start = 0;
        // Skips line minus one newlines to reach the start of the faulty line, counting lines from
        // 1.
        for (std::size_t line = 1; line < table.error.line; ++line)
            start = text.find('\n', start) + 1;
        // The line runs to the next newline, or to the end of the text when there is none.
        std::string line = text.substr(start, text.find('\n', start) - start);
        // A CRLF file leaves a carriage return at the line's end, which is dropped before quoting.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = printable(path) + " line " + std::to_string(table.error.line);
        std::fprintf(r.io.err, "Option --ion-table: %s: '%s' is not an ion type %s.\n", where.c_str(),
                     printable(line.c_str(), true).c_str(),
                     at_character(masstools::error_text(table.error.error), table.error.position).c_str());
        return false;
    }
    // An empty table is refused, since finish_ion_settings takes an empty table to mean that no
    // --ion-table was given.
    if (table.ions.empty())
        return refuse(r.io, "ion-table", path, "holds no ion type");
    r.table = std::move(table.ions);
    return true;
}

// The whole of a file, or of standard input for "-"; false when it cannot be read or
// holds more than limit bytes (then text is longer than limit).
bool read_whole(std::FILE* in, const char* path, std::size_t limit, std::string& text)
{
    // For "-" the caller's input stream is used and left open; any other path is opened and closed
    // here.
    const bool standard = std::strcmp(path, "-") == 0;
    std::FILE* file = standard ? in : std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    char block[4096];
    std::size_t n = 0;
    // The text is appended to, so the caller passes it empty. As in read_ion_table, reading stops
    // one block past the limit at most.
    while (text.size() <= limit && (n = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, n);
    const bool read = std::ferror(file) == 0;
    if (!standard)
        std::fclose(file);
    // A size over the limit makes this false even when the read itself succeeded. The caller tells
    // the two failures apart by the text's size.
    return read && text.size() <= limit;
}

// Called from read_settings only after the operand list is known, so that standard input is not
// claimed by both the masses and the peaks.
bool read_peak_file(Reading& r, const char* path)
{
    std::string text;
    if (!read_whole(r.io.in, path, MAX_PEAK_FILE_BYTES, text))
        return refuse(r.io, "peaks-file", path,
                      text.size() > MAX_PEAK_FILE_BYTES ? "is larger than 64 MiB" : "cannot be read");
    masstools::PeakListResult peaks = masstools::parse_peak_file(text);
    // A file with no peak that has an intensity gets its own message, without a line number.
    if (peaks.error == masstools::PeakListError::no_peaks)
        return refuse(r.io, "peaks-file", path, "holds no peak with an intensity");
    if (peaks.error != masstools::PeakListError::none) {
        std::size_t start = 0;
        for (std::size_t line = 1; line < peaks.line; ++line)
            start = text.find('\n', start) + 1;
        std::string line = text.substr(start, text.find('\n', start) - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::fprintf(r.io.err, "Option --peaks-file: %s line %zu: '%s' is not a peak (%s).\n", printable(path).c_str(),
                     peaks.line, printable(line.c_str(), true).c_str(),
                     std::string(masstools::error_text(peaks.error)).c_str());
        return false;
    }
    // Replaces whatever peaks were set before.
    r.settings.ions.peaks = std::move(peaks.peaks);
    return true;
}

// --peaks, --resolution, --fwhm and --analyzer, read as isotope and the Python module read them.
bool read_measured_option(Reading& r, std::string_view name, const char* text)
{
    // A fresh RunOptions, so only the field that this one option fills is set.
    masstools::cli::RunOptions given;
    if (const std::string why = masstools::cli::read_run_option(name, text, given); !why.empty())
        return refuse(r.io, name, text, why);
    masstools::IonRunSettings& s = r.settings.ions;
    if (given.peaks) {
        s.peaks = std::move(*given.peaks);
    } else if (given.analyser) {
        // Kept in the Reading rather than the settings, because finish_peak_settings applies it
        // only after checking it against --fwhm.
        r.analyser = given.analyser;
    } else {
        // The last of --resolution and --fwhm counts.
        s.resolution = given.resolution ? *given.resolution : *given.fwhm;
        r.resolution_option = given.resolution ? "resolution" : "fwhm";
    }
    return true;
}

// --elements, --valence, --rdb and --rules: what a run searches and which rules it applies.
bool read_rule_option(Reading& r, std::string_view name, const char* text)
{
    // Each option here replaces the value of any earlier one of the same name. Any name not
    // handled here gets false with nothing printed, which read_settings turns into a usage error.
    masstools::IonRunSettings& s = r.settings.ions;
    if (name == "elements") {
        masstools::ElementListResult list = masstools::parse_element_list(text);
        if (list.error != masstools::ElementListError::none)
            return refuse(r.io, name, text,
                          "is not an element list " +
                              at_character(masstools::error_text(list.error), list.position));
        s.elements = std::move(list.elements);
        return true;
    }
    if (name == "valence") {
        masstools::ValenceListResult list = masstools::parse_valence_overrides(text);
        if (list.error != masstools::ValenceError::none)
            return refuse(r.io, name, text,
                          "is not a valence list " +
                              at_character(masstools::error_text(list.error), list.position));
        s.valences = std::move(list.overrides);
        return true;
    }
    if (name == "rdb") {
        const std::optional<masstools::RdbMode> mode = masstools::parse_rdb_mode(text);
        if (!mode)
            return refuse(r.io, name, text, "is not " + masstools::choice_list(masstools::RDB_MODE_NAMES));
        s.rdb = *mode;
        return true;
    }
    if (name == "rules") {
        const std::optional<masstools::RuleSet> set = masstools::parse_rule_set(text);
        if (!set)
            return refuse(r.io, name, text, "is not " + masstools::choice_list(masstools::RULE_SET_NAMES));
        s.rules = *set;
        return true;
    }
    return false;
}

// The options of the ion layer, each read whole or refused.
bool read_ion_option(Reading& r, std::string_view name, const char* text)
{
    Settings& s = r.settings;
    // Only the pointer into argv is kept; read_explained parses it after the scan.
    if (name == "explain") {
        // Read once the options are in: with --elements it is a formula of those elements.
        r.explain = text;
        return true;
    }
    if (name == "ppm") {
        double ppm = 0.0;
        // The whole text must be a number. Infinities, NaN and negative values are refused.
        if (masstools::cli::read_real(text, ppm) != NumberRead::whole || !std::isfinite(ppm) || ppm < 0.0)
            return refuse(r.io, name, text, "is not a non-negative number");
        r.ppm = ppm;
        // A later -t sets the unit back to mmu, so whichever of the two comes last wins.
        r.unit = masstools::ToleranceUnit::ppm;
        return true;
    }
    if (name == "ion") {
        // Every list is kept and parsed only after the scan, so --ion-table may come after --ion.
        r.ion_lists.emplace_back(text);
        return true;
    }
    // Read at once; a later --ion-table replaces the earlier table.
    if (name == "ion-table")
        return read_ion_table(r, text);
    if (name == "pattern") {
        masstools::PatternListResult pattern = masstools::parse_pattern_list(text);
        if (pattern.error != masstools::PatternListError::none)
            return refuse(r.io, name, text,
                          "is not a pattern " + at_character(masstools::error_text(pattern.error), pattern.position));
        s.ions.pattern = std::move(pattern.peaks);
        // Marks the run as scored. finish_peak_settings refuses it together with measured peaks,
        // and --sort score needs it.
        s.ions.scored = true;
        return true;
    }
    if (name == "sort") {
        // parse_order writes straight into the run's order.
        if (!masstools::parse_order(text, s.ions.order))
            return refuse(r.io, name, text, "is not " + masstools::choice_list(masstools::ORDER_NAMES));
        return true;
    }
    if (name == "peaks" || name == "peaks-file") {
        // The option names are string literals and the path points into argv, so both outlive the
        // scan.
        r.peaks_option = name == "peaks" ? "peaks" : "peaks-file";
        r.peak_file = name == "peaks" ? nullptr : text;
        // Clearing here makes the last of --peaks and --peaks-file count. A file's peaks are read
        // only at the end of read_settings, so --peaks-file returns true without reading.
        s.ions.peaks.clear();
        return name == "peaks-file" || read_measured_option(r, name, text);
    }
    // --resolution, --fwhm and --analyzer share the reader of --peaks.
    if (masstools::cli::is_run_option(name))
        return read_measured_option(r, name, text);
    return read_rule_option(r, name, text);
}

// The formula of --explain: in the finder's symbols, or with --elements any formula
// isotope reads whose elements the list holds.
bool read_explained(Reading& r)
{
    const char* text = r.explain;
    Settings& s = r.settings;
    // Without --elements the formula is parsed in the finder's own symbols, and its counts are
    // copied as they come.
    if (s.ions.elements.empty()) {
        const masstools::CompositionResult formula = masstools::parse_composition(text);
        if (formula.error != masstools::CompositionError::none)
            return refuse(r.io, "explain", text,
                          "is not a formula " + at_character(masstools::error_text(formula.error), formula.position));
        s.explained.emplace(formula.counts.begin(), formula.counts.end());
        return true;
    }
    const masstools::ElementTable table;
    // BareD::deuterium reads a bare D as deuterium, whose table symbol "[2H]" is matched against a
    // listed "D" below.
    const masstools::ParseResult formula = masstools::parse_formula(text, table, masstools::BareD::deuterium);
    if (formula.error != masstools::ParseError::none)
        return refuse(r.io, "explain", text, "is not a formula (" + std::string(masstools::error_text(formula.error)) + ")");
    std::vector<int> counts(s.ions.elements.size(), 0);
    for (const masstools::FormulaTerm& term : formula.formula.terms) {
        const std::string_view symbol = table.element_by_ref(term.element).symbol;
        std::size_t i = 0;
        // Each term's symbol is compared with the written symbol of each listed element. Its index
        // in --elements gives the slot in counts.
        while (i < counts.size()) {
            const std::string written = masstools::element_text(s.ions.elements[i].element);
            if (written == symbol || (written == "D" && symbol == "[2H]"))
                break;
            ++i;
        }
        // An element that is not listed is refused unless its count is zero, so "C6H6N0" passes
        // without N in the list.
        if (i == counts.size()) {
            if (term.count == 0)
                continue;
            return refuse(r.io, "explain", text, "names " + std::string(symbol) + ", which --elements does not list");
        }
        // The sum is taken in long long, so a repeated term such as "C40C40" adds up to 80 and is
        // checked against MAX_ATOM_COUNT before it is stored.
        if (static_cast<long long>(counts[i]) + term.count > MAX_ATOM_COUNT)
            return refuse(r.io, "explain", text, "is not a formula (too many atoms)");
        counts[i] += term.count;
    }
    s.explained = std::move(counts);
    return true;
}

// The measured peaks and their resolution go together, and replace a nominal pattern.
bool finish_peak_settings(Reading& r)
{
    masstools::IonRunSettings& s = r.settings.ions;
    if (r.peaks_option == nullptr) {
        // Without measured peaks, --resolution, --fwhm or --analyzer is an error. The message
        // names resolution or fwhm first, else analyzer.
        const char* given = r.resolution_option != nullptr ? r.resolution_option : r.analyser ? "analyzer" : nullptr;
        if (given != nullptr) {
            std::fprintf(r.io.err, "Option --%s: needs --peaks or --peaks-file.\n", given);
            return false;
        }
        return true;
    }
    // scored can only be true here through --pattern, because this function sets it for peaks only
    // at its end.
    if (s.scored) {
        std::fprintf(r.io.err, "Option --%s: give --pattern or measured peaks, not both.\n", r.peaks_option);
        return false;
    }
    if (r.resolution_option == nullptr) {
        std::fprintf(r.io.err, "Option --%s: needs --resolution or --fwhm.\n", r.peaks_option);
        return false;
    }
    if (r.analyser) {
        // A positive fixed_fwhm means the last of --resolution and --fwhm was --fwhm.
        if (s.resolution.fixed_fwhm > 0.0) {
            std::fputs("Option --analyzer: a fixed peak width (--fwhm) has no analyzer.\n", r.io.err);
            return false;
        }
        // Applied after the resolution was set, so --analyzer may come before or after
        // --resolution.
        s.resolution.analyser = *r.analyser;
    }
    s.scored = true;
    return true;
}

// The ion types of every --ion, each list against the table; no name twice.
bool read_ion_lists(Reading& r)
{
    // Appends to the run's ion types. finish_ion_settings fills in a default only when none come
    // from here.
    std::vector<masstools::IonType>& ions = r.settings.ions.ions;
    for (const std::string& text : r.ion_lists) {
        // The message says "ion type" or "list of ion types" by whether the text holds a comma.
        const char* what = text.find(',') == std::string::npos ? "is not an ion type " : "is not a list of ion types ";
        masstools::IonListResult list = masstools::parse_ion_list(text, r.table);
        if (list.error.error != masstools::IonError::none)
            return refuse(r.io, "ion", text.c_str(),
                          what + at_character(masstools::error_text(list.error.error), list.error.position));
        for (masstools::IonType& ion : list.ions) {
            // Each new ion is compared with all those already taken, from earlier lists and from
            // earlier in this list. The error position is the first place the name occurs in this
            // list's text.
            for (const masstools::IonType& known : ions)
                if (known.name == ion.name)
                    return refuse(r.io, "ion", text.c_str(),
                                  what + at_character(masstools::error_text(masstools::IonError::duplicate),
                                                      text.find(ion.name)));
            ions.push_back(std::move(ion));
        }
    }
    return true;
}

// The settings of the ion layer, once every option is read: the ion types (--ion, else the
// table, else the molecule with the charge of -p or -n), the window and the ranges.
bool finish_ion_settings(Reading& r)
{
    const masstools::SearchRequest& request = r.settings.request;
    masstools::IonRunSettings& s = r.settings.ions;
    s.ranges = request.ranges;
    s.force = r.settings.force;
    // For example, "--ppm 3 -t 2" ends in mmu and gives a window of 2 mmu, while "-t 2 --ppm 3"
    // gives 3 ppm.
    s.tolerance = r.unit == masstools::ToleranceUnit::ppm
                      ? masstools::Tolerance{r.ppm, masstools::ToleranceUnit::ppm}
                      : masstools::Tolerance{request.tolerance_mmu, masstools::ToleranceUnit::mmu};
    // The ion lists go first, then the peaks, then the explained formula. The formula needs
    // --elements, which the scan has already set.
    if (!read_ion_lists(r) || !finish_peak_settings(r))
        return false;
    if (r.explain != nullptr && !read_explained(r))
        return false;
    if (s.ions.empty())
        s.ions = r.table.empty() ? std::vector{masstools::molecule_ion(static_cast<int>(request.charge))} : r.table;
    // Both --pattern and measured peaks set scored, so ordering by score needs one of them.
    if (s.order == masstools::CandidateOrder::score && !s.scored) {
        std::fputs("Option --sort: 'score' needs --pattern.\n", r.io.err);
        return false;
    }
    return true;
}

// A linear search of the long names in the order given; an option given twice is simply found.
bool given(const Settings& s, std::string_view name)
{
    return std::find(s.given.begin(), s.given.end(), name) != s.given.end();
}

// A spectra run takes the precursor's search from the ion layer's options, with an
// alphabet, rules and a ppm window of its own when they are not given; its own options
// need it, and the options of a single mass do not go with it.
bool finish_spectra_settings(Reading& r)
{
    Settings& s = r.settings;
    // Without --spectra the run is not a spectra run, and only the spectra-only options are
    // checked.
    if (s.spectra.empty()) {
        for (const std::string_view name : SPECTRA_ONLY_OPTIONS)
            if (given(s, name)) {
                std::fprintf(r.io.err, "Option --%.*s: needs --spectra.\n", static_cast<int>(name.size()), name.data());
                return false;
            }
        return true;
    }
    // Only the emfind program kind ranks spectra.
    if (r.io.kind != Program::emfind) {
        std::fputs("Option --spectra: emfind ranks spectra; emfind-count does not.\n", r.io.err);
        return false;
    }
    for (const std::string_view name : NOT_WITH_SPECTRA)
        if (given(s, name)) {
            std::fprintf(r.io.err, "Option --%.*s: does not go with --spectra.\n", static_cast<int>(name.size()), name.data());
            return false;
        }
    // The alphabet of a spectra run is --elements' (ranges written there, as C0-30): a range
    // option would be left unread.
    for (const OptionEntry& option : OPTIONS)
        if (option.group == RANGES && given(s, option.long_name)) {
            std::fprintf(r.io.err, "Option --%.*s: does not go with --spectra; give the range in --elements.\n",
                         static_cast<int>(option.long_name.size()), option.long_name.data());
            return false;
        }
    masstools::RankSettings& rank = s.rank;
    const masstools::IonRunSettings& ions = s.ions;
    // Without --elements the alphabet is spectrum_elements().
    rank.elements = ions.elements.empty() ? masstools::cli::spectrum_elements() : ions.elements;
    // rules, rdb, the tolerance and the ion types are taken only when given; otherwise rank keeps
    // its own values. Valences are copied in every case.
    if (given(s, "rules"))
        rank.rules = ions.rules;
    if (given(s, "rdb"))
        rank.rdb = ions.rdb;
    rank.valences = ions.valences;
    if (given(s, "ppm") || given(s, "tolerance"))
        rank.precursor = ions.tolerance;
    // A negative -t finds nothing; the classic search takes it, a spectra run names it.
    if (!(rank.precursor.value >= 0.0)) {
        std::fprintf(r.io.err, "Option --tolerance: '%g' is not a non-negative number.\n", rank.precursor.value);
        return false;
    }
    if (given(s, "ion") || given(s, "ion-table"))
        rank.ions = ions.ions;
    rank.force = s.force;
    return true;
}

// A whole number of threads from 1 to MAX_JOBS, nothing else.
bool read_jobs(const char* text, long& jobs)
{
    // The first character must be 1 to 9. This refuses white space, signs, zero and numbers such
    // as "08" before strtol sees them.
    if (*text < '1' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    jobs = std::strtol(text, &end, 10);
    // errno catches overflow and *end catches trailing text such as "4x". Together with the first
    // digit, this holds the count between 1 and MAX_JOBS.
    return errno == 0 && *end == '\0' && jobs <= MAX_JOBS;
}

}  // namespace

std::span<const OptionEntry> option_table()
{
    // The span views the table itself, which lives as long as the program.
    return OPTIONS;
}

bool Settings::ion_run() const
{
    // True as soon as any given option is in ION_RUN_OPTIONS, whatever its value.
    return std::any_of(given.begin(), given.end(), [](std::string_view name) {
        return std::find(std::begin(ION_RUN_OPTIONS), std::end(ION_RUN_OPTIONS), name) != std::end(ION_RUN_OPTIONS);
    });
}

std::optional<int> read_settings(const Io& io, int argc, char* argv[], Settings& settings)
{
    Reading r{io, settings};
    masstools::SearchRequest& request = settings.request;
    // Only emfind lists candidates; emfind-count does not.
    settings.list_candidates = io.kind == Program::emfind;
    masstools::cli::OptionScanner scanner(argc, argv, OPTIONS, io.err);
    for (;;) {
        const masstools::cli::ScanResult option = scanner.next();
        if (option.status == masstools::cli::ScanStatus::end)
            break;
        if (option.status == masstools::cli::ScanStatus::error)
            return usage_error(io);
        // Recorded before the option is handled, so the finish functions see every option given,
        // in order.
        settings.given.push_back(option.entry->long_name);
        const char c = option.entry->letter;
        switch (c) {
        case 'p':
            request.charge = +1.0;
            break;
        case 'n':
            request.charge = -1.0;
            break;
        case 't':
        case 'm': {
            // -t starts from the current tolerance and -m from zero, so text that reads no number
            // keeps that value.
            double value = c == 't' ? request.tolerance_mmu : 0.0;
            const NumberRead read = masstools::cli::read_real(option.arg, value);
            // Text that reads as a number must be finite. A partial read is taken, with a warning
            // showing the value used.
            if (read != NumberRead::none && !std::isfinite(value)) {
                std::fprintf(io.err, "Option -%c: '%s' is not a finite number.\n", c, option.arg);
                return usage_error(io);
            }
            if (read != NumberRead::whole)
                masstools::cli::warn_read_as(io.err, io.program, std::string("option -") + c, option.arg,
                                             masstools::cli::shortest_text(value));
            if (c == 't') {
                request.tolerance_mmu = value;
                // Resets the unit, so a -t after --ppm wins.
                r.unit = masstools::ToleranceUnit::mmu;
            } else {
                settings.measured = value;
                settings.mass_given = true;
            }
            break;
        }
        case 'c':
            settings.comment = comment_text(option.arg);
            break;
        case 'j':
            if (!read_jobs(option.arg, settings.jobs)) {
                std::fprintf(io.err, "Option -j: '%s' is not a whole number from 1 to %ld.\n", option.arg, MAX_JOBS);
                return usage_error(io);
            }
            break;
        case 'h':
            if (option.long_form)
                print_long_help(io);
            else
                print_help(io);
            // Help and version end the reading at once; later options are not looked at.
            return 0;
        case 'v':
            print_version(io);
            return 0;
        case 0:  // options with a long form only
            if (option.entry->long_name == "force") {
                settings.force = true;
            } else if (option.entry->long_name == "spectra") {
                settings.spectra.emplace_back(option.arg);
            } else if (option.entry->long_name == "annotate") {
                settings.rank.annotate = true;
            } else if (masstools::cli::is_spectrum_option(option.entry->long_name)) {
                const std::string why = masstools::cli::read_spectrum_option(option.entry->long_name, option.arg,
                                                                             settings.rank, settings.spectra_format);
                if (!why.empty()) {
                    refuse(io, option.entry->long_name, option.arg, why);
                    return usage_error(io);
                }
            } else if (option.entry->long_name == "format") {
                if (!masstools::cli::parse_format(option.arg, settings.format)) {
                    std::fprintf(io.err, "Option --format: '%s' is not %s.\n", option.arg,
                                 masstools::choice_list(masstools::cli::FORMAT_NAMES).c_str());
                    return usage_error(io);
                }
            } else if (!read_ion_option(r, option.entry->long_name, option.arg)) {
                return usage_error(io);
            }
            break;
        // Any other letter is taken as an element row; range_row gives a negative row for a letter
        // it does not know.
        default: {
            const int row = range_row(c);
            if (row < 0)
                return usage_error(io);
            if (!read_range(io, c, request.ranges[static_cast<std::size_t>(row)], option.arg)) {
                std::fprintf(io.err, "Option -%c: atom counts must lie between 0 and %d.\n", c, MAX_ATOM_COUNT);
                return usage_error(io);
            }
        }
        }
    }
    // Run only after the scan, so the result does not depend on the order of the options, except
    // where the last one counts.
    if (!finish_ion_settings(r) || !finish_spectra_settings(r))
        return usage_error(io);

    // Only the first operand is taken as the mass list.
    const int operand = scanner.index();
    // An operand wins; else a scan ended at a lone "-" means standard input; else there is no
    // list.
    settings.list = operand < argc && argv[operand] != nullptr ? argv[operand]
                    : scanner.ended_at_dash()                  ? "-"
                                                               : nullptr;
    // The data formats never prompt: without a list or a mass they read standard input.
    if (!settings.spectra.empty() && settings.list != nullptr) {
        std::fprintf(io.err, "Option --spectra: a mass list ('%s') does not go with it.\n", printable(settings.list).c_str());
        return usage_error(io);
    }
    // With no list, no -m and no spectra, every format except text reads its masses from standard
    // input.
    if (settings.list == nullptr && !settings.mass_given && settings.spectra.empty() &&
        settings.format != masstools::cli::Format::text)
        settings.list = "-";
    if (r.peak_file != nullptr) {
        // The masses come from standard input when the list is "-", or when there is neither a
        // list nor a mass from -m.
        const bool masses_on_input =
            (settings.list != nullptr && std::strcmp(settings.list, "-") == 0) || (settings.list == nullptr && !settings.mass_given);
        // Both cannot read standard input, so a peak file of "-" needs the masses given some other
        // way.
        if (std::strcmp(r.peak_file, "-") == 0 && masses_on_input) {
            std::fputs("Option --peaks-file: '-' is standard input, from which the masses are read; give them with -m or a file.\n",
                       io.err);
            return usage_error(io);
        }
        if (!read_peak_file(r, r.peak_file))
            return usage_error(io);
    }
    // nullopt tells the caller to go on with the run.
    return std::nullopt;
}

}  // namespace emfind
