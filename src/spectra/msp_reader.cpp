// MSP as NIST, MassBank and GNPS write it: "Key: value" lines (keys in any case), then the
// peaks, one or several a line, and a blank line after each entry. A "Name:" after peaks
// (or after the entry's problem) also starts a new entry, for files that leave the blank
// line out.
#include <algorithm>
#include <cstddef>
#include <span>
#include <istream>
#include <vector>

#include "core/text_scan.h"
#include "masstools/spectra.h"
#include "spectra/entry.h"
#include "spectra/line_reader.h"
#include "spectra/readers.h"

namespace masstools {

namespace detail {

namespace {

bool is_separator(char c)
{
    return is_blank(c) || c == ';' || c == ',';
}

// The numbers of a peak line: pairs separated by blanks, tabs, ';' or ','; a quoted
// annotation may follow a peak ("85 999 "p-H2O"; 86 50").
void read_peaks(std::string_view text, Entry& entry, std::size_t line, std::vector<std::string_view>& words)
{
    words.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        if (is_separator(text[at])) {
            ++at;
        } else if (text[at] == '"') {
            const std::size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos)
                return entry.fail(line, "annotation without its closing quote");
            at = close + 1;
        } else {
            const std::size_t start = at;
            while (at < text.size() && !is_separator(text[at]) && text[at] != '"')
                ++at;
            words.push_back(text.substr(start, at - start));
        }
    }
    for (std::size_t i = 0; i < words.size() && !entry.failed(); i += 2)
        entry.read_peak_words(std::span(words).subspan(i, std::min<std::size_t>(2, words.size() - i)), line);
}

}  // namespace

void read_msp_lines(LineReader& lines, std::string_view source, SpectrumSink& sink)
{
    Entry entry(source, sink);
    std::vector<std::string_view> words;
    while (lines.next()) {
        const std::size_t line = lines.number();
        if (lines.too_long() || lines.binary()) {
            entry.unreadable(line, lines.too_long());
            continue;
        }
        const std::string_view text = trim(lines.text());
        if (text.empty()) {
            if (entry.open())
                entry.end();
            continue;
        }
        const char first = text.front();
        const bool peaks = is_digit(first) || first == '.';
        const std::size_t colon = text.find(':');
        const std::string_view key = peaks || colon == std::string_view::npos ? "" : trim(text.substr(0, colon));
        // A failed entry reads no peaks, so its next "Name:" must end it all the same.
        if (entry.open() && is_key(key, {"Name"}) && (entry.failed() || !entry.spectrum().peaks.empty()))
            entry.end();
        if (!entry.open())
            entry.begin(line);
        if (entry.failed())
            continue;
        if (peaks) {
            read_peaks(text, entry, line, words);
            continue;
        }
        if (colon == std::string_view::npos) {
            entry.fail(line, "line is neither \"Key: value\" nor peaks");
            continue;
        }
        const std::string_view value = trim(text.substr(colon + 1));
        Spectrum& s = entry.spectrum();
        if (is_key(key, {"Name"})) {
            s.title = value;
        } else if (is_key(key, {"PrecursorMZ", "Precursor_MZ"})) {
            entry.read_precursor(value, line);
        } else if (is_key(key, {"Precursor_type", "PrecursorType", "Adduct"})) {
            s.ion_type = value;
        } else if (is_key(key, {"Ion_mode", "IonMode"})) {
            s.polarity = read_polarity(value);
        } else if (is_key(key, {"Charge"})) {
            int charge = 0;
            bool signed_charge = false;
            if (!read_charge(value, charge, signed_charge))
                entry.fail(line, "charge is not readable");
            else
                entry.set_charge(charge, signed_charge);
        } else if (is_key(key, {"Spectrum_type", "MSLevel"})) {
            if (!read_ms_level(value, s.ms_level))
                entry.fail(line, "MS level is not readable");
        } else if (is_key(key, {"DB#", "ID"})) {
            s.feature_id = value;
        } else if (is_key(key, {"Num Peaks", "Num_Peaks", "NumPeaks"})) {
            std::size_t count = 0;
            if (!read_count(value, count))
                entry.fail(line, "Num Peaks is not a count");
            else
                entry.expect_peaks(count, "Num Peaks");
        }
    }
    if (entry.open())
        entry.end();
}

}  // namespace detail

void read_msp(std::istream& in, std::string_view source, SpectrumSink& sink)
{
    detail::LineReader lines(in);
    detail::read_msp_lines(lines, source, sink);
}

}  // namespace masstools
