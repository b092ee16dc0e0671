// MassBank record files: "TAG: value" lines, some tags with a subtag first in the value
// ("AC$MASS_SPECTROMETRY: ION_MODE POSITIVE"), the peaks indented under "PK$PEAK:", and
// "//" at the end of each record. A file may hold several records.
#include <cstddef>
#include <istream>
#include <vector>

#include "masstools/spectra.h"
#include "spectra/entry.h"
#include "spectra/line_reader.h"
#include "spectra/readers.h"

namespace masstools {

namespace detail {

namespace {

// "9.134 min", "548 sec", "5.466" (minutes, the records' unit when none is written).
bool read_retention_time(std::string_view text, double& seconds, std::vector<std::string_view>& words)
{
    // At most two words, a non-negative number and an optional unit. For example "9.134 min" gives
    // 548.04 s, and a bare "5.466" gives 327.96 s.
    split_words(text, words);
    std::string message;
    double value = 0.0;
    if (words.empty() || words.size() > 2 || !read_real(words[0], "", value, message) || value < 0.0)
        return false;
    if (words.size() == 1 || is_key(words[1], {"min", "minutes"}))
        seconds = value * 60.0;
    else if (is_key(words[1], {"s", "sec", "seconds"}))
        seconds = value;
    else
        return false;
    return true;
}

}  // namespace

void read_massbank_lines(LineReader& lines, std::string_view source, SpectrumSink& sink)
{
    Entry entry(source, sink);
    std::vector<std::string_view> words;
    bool in_peaks = false;
    while (lines.next()) {
        const std::size_t line = lines.number();
        // Checked before trimming, so a cut or binary line is never taken for a tag, a peak or the
        // closing "//".
        if (lines.too_long() || lines.binary()) {
            entry.unreadable(line, lines.too_long());
            continue;
        }
        const std::string_view raw = lines.text();
        const std::string_view text = trim(raw);
        if (text == "//") {
            if (!entry.open()) {
                entry.stray(line, "// outside a record");
                continue;
            }
            entry.end();
            continue;
        }
        if (text.empty())
            continue;
        const std::size_t colon = raw.find(':');
        // A line that starts with a blank has no tag even when it holds a colon, so indented peak
        // lines never count as tags. raw is not empty here, because a blank line was skipped
        // above.
        const std::string_view tag = raw.front() == ' ' || colon == std::string_view::npos ? "" : raw.substr(0, colon);
        // A record failed before its ACCESSION (a junk line opens one) ends at the next
        // ACCESSION too, or it would swallow that record.
        if (entry.open() && tag == "ACCESSION" && (entry.failed() || !entry.spectrum().feature_id.empty()))
            entry.cut("no // at the end of the record");
        // Any non-blank line opens a record, so a junk line before ACCESSION opens one too, and
        // the cut above ends it.
        if (!entry.open())
            entry.begin(line);
        // A failed record ignores its lines until its "//" or the next ACCESSION cuts it.
        if (entry.failed())
            continue;
        if (raw.front() == ' ') {
            // Indented: a peak under PK$PEAK, or the continuation of another tag's table.
            if (!in_peaks)
                continue;
            split_words(text, words);
            entry.read_peak_words(words, line);
            continue;
        }
        in_peaks = false;
        if (tag.empty()) {
            entry.fail(line, "line is neither \"TAG: value\" nor an indented peak");
            continue;
        }
        const std::string_view value = trim(raw.substr(colon + 1));
        // The first word of the value is its subtag: "ION_MODE POSITIVE" gives the subtag ION_MODE
        // and rest POSITIVE. The subtag is the whole value when there is no blank.
        const std::size_t blank = value.find(' ');
        const std::string_view subtag = value.substr(0, blank);
        const std::string_view rest = blank == std::string_view::npos ? "" : trim(value.substr(blank + 1));
        Spectrum& s = entry.spectrum();
        if (tag == "ACCESSION") {
            s.feature_id = value;
        } else if (tag == "RECORD_TITLE") {
            s.title = value;
        } else if (tag == "AC$MASS_SPECTROMETRY" && subtag == "ION_MODE") {
            s.polarity = read_polarity(rest);
        } else if (tag == "AC$MASS_SPECTROMETRY" && subtag == "MS_TYPE") {
            if (!read_ms_level(rest, s.ms_level))
                entry.fail(line, "MS level is not readable");
        } else if (tag == "AC$CHROMATOGRAPHY" && subtag == "RETENTION_TIME") {
            double seconds = 0.0;
            if (!read_retention_time(rest, seconds, words))
                entry.fail(line, "retention time is not readable");
            else
                s.retention_time = seconds;
        } else if (tag == "MS$FOCUSED_ION" && subtag == "PRECURSOR_M/Z") {
            entry.read_precursor(rest, line);
        } else if (tag == "MS$FOCUSED_ION" && subtag == "PRECURSOR_TYPE") {
            s.ion_type = rest;
        } else if (tag == "PK$NUM_PEAK") {
            std::size_t count = 0;
            // The count goes to the entry as the number of peaks the record promises, checked
            // against the peaks it reads.
            if (!read_count(value, count))
                entry.fail(line, "PK$NUM_PEAK is not a count");
            else
                entry.expect_peaks(count, "PK$NUM_PEAK");
        } else if (tag == "PK$PEAK") {
            in_peaks = true;
        }
    }
    // When the stream ends inside a record that has no "//", the record is cut rather than ended.
    if (entry.open())
        entry.cut("no // at the end of the record");
}

}  // namespace detail

void read_massbank(std::istream& in, std::string_view source, SpectrumSink& sink)
{
    detail::LineReader lines(in);
    detail::read_massbank_lines(lines, source, sink);
}

}  // namespace masstools
