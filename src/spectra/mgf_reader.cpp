// MGF as GNPS, MZmine and SIRIUS write it: BEGIN IONS, KEY=value lines, "m/z intensity" peak
// lines, END IONS. Keys outside an entry are the file's defaults, which no flavour relies
// on for a precursor: they are ignored, as are unknown keys.
#include <istream>
#include <vector>

#include "masstools/spectra.h"
#include "spectra/entry.h"
#include "spectra/line_reader.h"
#include "spectra/readers.h"

namespace masstools {

namespace detail {

namespace {

void read_field(Entry& entry, std::string_view key, std::string_view value, std::size_t line,
                std::vector<std::string_view>& words)
{
    Spectrum& s = entry.spectrum();
    std::string message;
    // The value may be one to three words. The first is the m/z, the second, when present, is an
    // intensity that must be non-negative, and a third (a charge) is ignored.
    if (is_key(key, {"PEPMASS"})) {
        // "m/z", "m/z intensity", or with a charge after them as some writers add.
        split_words(value, words);
        if (words.empty() || words.size() > 3)
            return entry.fail(line, "precursor m/z is not a number");
        entry.read_precursor(words[0], line);
        if (words.size() > 1 && (!read_real(words[1], "precursor intensity", s.precursor_intensity, message) ||
                                 s.precursor_intensity < 0.0))
            return entry.fail(line, message.empty() ? "precursor intensity is negative" : message);
    } else if (is_key(key, {"CHARGE"})) {
        int charge = 0;
        bool signed_charge = false;
        if (!read_charge(value, charge, signed_charge))
            return entry.fail(line, "charge is not readable");
        // Whether the charge carried a sign is passed on alongside its value.
        entry.set_charge(charge, signed_charge);
    } else if (is_key(key, {"ION", "ADDUCT", "PRECURSOR_TYPE"})) {
        s.ion_type = value;
    } else if (is_key(key, {"IONMODE", "ION_MODE", "POLARITY"})) {
        s.polarity = read_polarity(value);
    } else if (is_key(key, {"MSLEVEL", "MS_LEVEL"})) {
        if (!read_ms_level(value, s.ms_level))
            return entry.fail(line, "MS level is not readable");
    } else if (is_key(key, {"TITLE"})) {
        s.title = value;
    } else if (is_key(key, {"FEATURE_ID"})) {
        s.feature_id = value;
    } else if (is_key(key, {"SCANS"})) {
        s.scans = value;
    } else if (is_key(key, {"RTINSECONDS"})) {
        double seconds = 0.0;
        if (!read_real(value, "retention time", seconds, message))
            return entry.fail(line, message);
        s.retention_time = seconds;
    }
}

}  // namespace

void read_mgf_lines(LineReader& lines, std::string_view source, SpectrumSink& sink)
{
    Entry entry(source, sink);
    std::vector<std::string_view> words;
    bool stray_reported = false;  // once per stretch between entries
    // Only the first problem of each stretch outside entries is reported; BEGIN IONS resets the
    // flag.
    const auto stray = [&](std::string message) {
        if (!stray_reported)
            entry.stray(lines.number(), std::move(message));
        stray_reported = true;
    };
    while (lines.next()) {
        const std::size_t line = lines.number();
        if (lines.too_long() || lines.binary()) {
            // An unreadable line fails the open entry; outside an entry it is reported as stray
            // text.
            if (entry.open())
                entry.fail(line, unreadable_line(lines.too_long()));
            else
                stray(unreadable_line(lines.too_long()));
            continue;
        }
        const std::string_view text = trim(lines.text());
        if (text.empty() || text.front() == '#')
            continue;
        if (equal_ignoring_case(text, "BEGIN IONS")) {
            // A second BEGIN IONS cuts the entry left open before opening a new one.
            if (entry.open())
                entry.cut("no END IONS");
            entry.begin(line);
            stray_reported = false;
            continue;
        }
        // Outside an entry, KEY=value lines are file defaults and are dropped without a report.
        if (!entry.open()) {
            if (equal_ignoring_case(text, "END IONS"))
                stray("END IONS without BEGIN IONS");
            else if (text.find('=') == std::string_view::npos)
                stray("text outside BEGIN IONS and END IONS");
            continue;
        }
        if (equal_ignoring_case(text, "END IONS")) {
            entry.end();
            continue;
        }
        // After a failure, lines are skipped until END IONS or the next BEGIN IONS.
        if (entry.failed())
            continue;
        const std::size_t equals = text.find('=');
        const char first = text.front();
        // A line counts as a field only when it starts with an ASCII letter and holds '='. A line
        // starting with a digit, such as "85.1 999 x=1", is read as a peak.
        if (equals != std::string_view::npos && ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) {
            read_field(entry, trim(text.substr(0, equals)), trim(text.substr(equals + 1)), line, words);
            continue;
        }
        // A peak line; a third column (a charge, an annotation) is left alone.
        split_words(text, words);
        entry.read_peak_words(words, line);
    }
    // When the stream ends inside an entry, the entry is cut rather than ended.
    if (entry.open())
        entry.cut("no END IONS");
}

}  // namespace detail

void read_mgf(std::istream& in, std::string_view source, SpectrumSink& sink)
{
    // The reader buffers in chunks, so memory does not follow the size of the file.
    detail::LineReader lines(in);
    detail::read_mgf_lines(lines, source, sink);
}

}  // namespace masstools
