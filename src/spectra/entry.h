// What the spectra readers share: reading a value of an entry, and the entry being read,
// which ends either as a spectrum or as the first problem found in it. Internal.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/spectra.h"

namespace masstools::detail {

// The whole of text as a finite real; otherwise false, with message naming what.
bool read_real(std::string_view text, std::string_view what, double& value, std::string& message);
// A peak's m/z (positive, finite) and intensity (finite, at least 0).
bool check_peak(const MeasuredPeak& peak, std::string& message);
// A peak's m/z (positive) and intensity (at least 0).
bool read_peak(std::string_view mz, std::string_view intensity, MeasuredPeak& peak, std::string& message);
// A whole number of peaks, as a count line gives it.
bool read_count(std::string_view text, std::size_t& count);
// "2+", "2-", "+2", "-2" or "2"; signed: whether a sign was written.
bool read_charge(std::string_view text, int& charge, bool& signed_charge);
// positive, pos, p, + / negative, neg, n, - (any case); unknown otherwise.
Polarity read_polarity(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool starts_ignoring_case(std::string_view text, std::string_view prefix);
// key is one of names, in any case.
bool is_key(std::string_view key, std::initializer_list<std::string_view> names);
std::string_view trim(std::string_view text);
// The blank-separated words of text.
void split_words(std::string_view text, std::vector<std::string_view>& words);
// "MS2" or "2": an MS level from 1 to 9.
bool read_ms_level(std::string_view text, int& level);
// What a line that is too long or holds control characters is called in its problem.
std::string unreadable_line(bool too_long);

// The entry being read. Its first problem is the one reported; the rest of the entry is
// read only to find where it ends.
class Entry {
public:
    Entry(std::string_view source, SpectrumSink& sink) : sink_(sink) { spectrum_.source = source; }

    void begin(std::size_t line);
    bool open() const { return open_; }
    bool failed() const { return failed_; }
    Spectrum& spectrum() { return spectrum_; }
    void fail(std::size_t line, std::string message);
    // The precursor m/z, which must be positive.
    void read_precursor(std::string_view text, std::size_t line);
    // A peak from the first two of words (m/z, intensity); further words are left alone.
    void read_peak_words(std::span<const std::string_view> words, std::size_t line);
    // The count of peaks the entry says it has (field: the line that says so); end() checks it.
    void expect_peaks(std::size_t count, std::string_view field);
    // A line too long or not text: the problem of the entry it is in, or starts.
    void unreadable(std::size_t line, bool too_long);
    // Sets the charge, and remembers whether its sign tells the polarity.
    void set_charge(int charge, bool signed_charge);
    // Hands the spectrum or its problem to the sink, checking that it has what a spectrum
    // needs: peaks (as many as it said), and a precursor unless it is an MS1 scan.
    void end();
    // The entry stops where it should not (end of file, a new entry): its problem.
    void cut(std::string message);
    // A problem outside any entry.
    void stray(std::size_t line, std::string message);

private:
    SpectrumSink& sink_;
    Spectrum spectrum_;
    std::size_t count_ = 0;
    bool open_ = false;
    bool failed_ = false;
    bool signed_charge_ = false;
    std::optional<std::size_t> expected_peaks_;
    std::string_view count_field_;
    SpectrumProblem problem_;
};

}  // namespace masstools::detail
