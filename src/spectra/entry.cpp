/*
 * Parses the text fields of spectrum entries and follows one entry at a time from its first line
 * to its end. The free helpers read a single value; on failure they return false, and read_real
 * also fills in a message naming the field. Entry holds the spectrum being built. begin clears it
 * and gives it a number. The line readers fill it, and fail records only the first problem. end
 * checks that the entry is complete, then hands either the spectrum or that problem to the sink.
 * cut is fail at the entry's own line followed by end.
 */
#include "spectra/entry.h"

#include <cmath>
#include <utility>

#include "core/text_scan.h"
#include "masstools/real_chars.h"

namespace masstools::detail {

namespace {

// Only ASCII letters are folded, so any other byte must match exactly.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool starts_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool is_key(std::string_view key, std::initializer_list<std::string_view> names)
{
    for (const std::string_view name : names)
        if (equal_ignoring_case(key, name))
            return true;
    return false;
}

std::string_view trim(std::string_view text)
{
    std::size_t offset = 0;
    return trimmed(text, offset);
}

void split_words(std::string_view text, std::vector<std::string_view>& words)
{
    words.clear();
    std::size_t at = 0;
    // Runs of blanks separate words, and leading or trailing blanks give no empty word. The words
    // are views into text, so text must outlive them.
    while (at < text.size()) {
        while (at < text.size() && is_blank(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !is_blank(text[at]))
            ++at;
        if (at > start)
            words.push_back(text.substr(start, at - start));
    }
}

bool read_ms_level(std::string_view text, int& level)
{
    text = trim(text);
    // The text is trimmed before the prefix is removed, so "MS 2" leaves " 2" and fails. "10"
    // fails because only a single digit is accepted.
    if (starts_ignoring_case(text, "MS"))
        text.remove_prefix(2);
    if (text.size() != 1 || text[0] < '1' || text[0] > '9')
        return false;
    level = text[0] - '0';
    return true;
}

std::string unreadable_line(bool too_long)
{
    return too_long ? "line longer than " + std::to_string(MAX_SPECTRUM_LINE) + " bytes" : "binary data in a text line";
}

bool read_real(std::string_view text, std::string_view what, double& value, std::string& message)
{
    double read = 0.0;
    const char* last = text.data() + text.size();
    const auto [end, ec] = real_from_chars(text.data(), last, read);
    // The whole text must be consumed, so "1.5x" fails. The number check comes before the
    // finiteness check, so a value that parses but is infinite gets the "not finite" message.
    if (text.empty() || ec != std::errc() || end != last) {
        message = std::string(what) + " is not a number";
        return false;
    }
    if (!std::isfinite(read)) {
        message = std::string(what) + " is not finite";
        return false;
    }
    value = read;
    return true;
}

bool read_peak(std::string_view mz, std::string_view intensity, MeasuredPeak& peak, std::string& message)
{
    if (!read_real(mz, "peak m/z", peak.mz, message) || !read_real(intensity, "peak intensity", peak.intensity, message))
        return false;
    peak.intensity += 0.0;  // -0 reads as 0
    return check_peak(peak, message);
}

bool check_peak(const MeasuredPeak& peak, std::string& message)
{
    if (!std::isfinite(peak.mz) || !std::isfinite(peak.intensity)) {
        message = "peak is not finite";
        return false;
    }
    // An m/z of zero is rejected, but an intensity of zero is accepted.
    if (peak.mz <= 0.0) {
        message = "peak m/z is not positive";
        return false;
    }
    if (peak.intensity < 0.0) {
        message = "peak intensity is negative";
        return false;
    }
    return true;
}

bool read_count(std::string_view text, std::size_t& count)
{
    text = trim(text);
    // 2^53 and more is no real file's count, and would not fit a size_t everywhere.
    if (text.empty() || text.size() > 15)
        return false;
    std::size_t value = 0;
    // Signs and inner blanks are refused, so "+3" and "1 2" both return false.
    for (const char c : text) {
        if (!is_digit(c))
            return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    count = value;
    return true;
}

bool read_charge(std::string_view text, int& charge, bool& signed_charge)
{
    text = trim(text);
    int sign = 0;
    // A sign is taken from only one end, so "+2+" leaves "2+", which fails the digit loop.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        sign = text.front() == '+' ? 1 : -1;
        text.remove_prefix(1);
    } else if (!text.empty() && (text.back() == '+' || text.back() == '-')) {
        sign = text.back() == '+' ? 1 : -1;
        text.remove_suffix(1);
    }
    // Charges beyond a few hundred are typing errors, not ions.
    if (text.empty() || text.size() > 3)
        return false;
    // With at most three digits the value stays at or below 999, so the int cannot overflow.
    int value = 0;
    for (const char c : text) {
        if (!is_digit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    // "+0" counts as unsigned, so a zero charge never gives a polarity.
    signed_charge = sign != 0 && value != 0;
    charge = sign < 0 ? -value : value;
    return true;
}

Polarity read_polarity(std::string_view text)
{
    text = trim(text);
    // The whole trimmed text must match a word, so "positive mode" gives unknown.
    for (const std::string_view word : {"positive", "pos", "p", "+"})
        if (equal_ignoring_case(text, word))
            return Polarity::positive;
    for (const std::string_view word : {"negative", "neg", "n", "-"})
        if (equal_ignoring_case(text, word))
            return Polarity::negative;
    return Polarity::unknown;
}

void Entry::begin(std::size_t line)
{
    // The source is moved out before the reset and then put back, so it survives every entry.
    // Entries are numbered from 1.
    const std::string source = std::move(spectrum_.source);
    spectrum_ = Spectrum{};
    spectrum_.source = source;
    spectrum_.index = ++count_;
    spectrum_.line = line;
    open_ = true;
    failed_ = false;
    signed_charge_ = false;
    expected_peaks_.reset();
}

void Entry::expect_peaks(std::size_t count, std::string_view field)
{
    expected_peaks_ = count;
    count_field_ = field;
}

void Entry::unreadable(std::size_t line, bool too_long)
{
    // An unreadable line outside any entry opens one at that line, so the problem gets an entry
    // number.
    if (!open_)
        begin(line);
    fail(line, unreadable_line(too_long));
}

void Entry::fail(std::size_t line, std::string message)
{
    if (failed_)
        return;
    failed_ = true;
    // ms_level is filled in only in end(), because the level line may come after the failure.
    problem_ = SpectrumProblem{spectrum_.source, line, spectrum_.index, std::move(message)};
}

void Entry::read_precursor(std::string_view text, std::size_t line)
{
    std::string message;
    if (!read_real(text, "precursor m/z", spectrum_.precursor_mz, message))
        fail(line, message);
    else if (spectrum_.precursor_mz <= 0.0)
        fail(line, "precursor m/z is not positive");
}

void Entry::read_peak_words(std::span<const std::string_view> words, std::size_t line)
{
    MeasuredPeak peak{};
    std::string message;
    if (words.empty())
        return fail(line, "peak m/z is not a number");
    // With one word, a readable m/z gets "no intensity", while an unreadable one keeps read_real's
    // message. Either way message is non-empty, so words[1] is never read.
    if (words.size() < 2 && read_real(words[0], "peak m/z", peak.mz, message))
        message = "peak has no intensity";
    if (!message.empty() || !read_peak(words[0], words[1], peak, message))
        fail(line, message);
    else
        spectrum_.peaks.push_back(peak);
}

void Entry::set_charge(int charge, bool signed_charge)
{
    spectrum_.charge = charge;
    signed_charge_ = signed_charge;
}

void Entry::end()
{
    open_ = false;
    Spectrum& s = spectrum_;
    // The checks run in order: count, precursor, peaks. For example, "Num Peaks says 5, found 3".
    if (!failed_ && expected_peaks_ && s.peaks.size() != *expected_peaks_)
        fail(s.line, std::string(count_field_) + " says " + std::to_string(*expected_peaks_) + ", found " +
                         std::to_string(s.peaks.size()));
    // read_precursor fails on non-positive values, so 0 here cannot come from a precursor that was
    // read.
    if (!failed_ && s.ms_level != 1 && s.precursor_mz == 0.0)
        fail(s.line, "no precursor m/z");
    // An empty survey scan is what the instrument saw, not a fault of the file.
    if (!failed_ && s.peaks.empty() && s.ms_level != 1)
        fail(s.line, "no peaks");
    if (failed_) {
        problem_.ms_level = s.ms_level;
        sink_.problem(problem_);
        return;
    }
    // The ion type wins over the charge, so "[M+H]+" gives positive. An unsigned charge such as
    // "2" leaves the polarity unknown.
    if (s.polarity == Polarity::unknown) {
        const std::string_view ion = trim(s.ion_type);
        if (!ion.empty() && (ion.back() == '+' || ion.back() == '-'))
            s.polarity = ion.back() == '+' ? Polarity::positive : Polarity::negative;
        else if (signed_charge_)
            s.polarity = s.charge > 0 ? Polarity::positive : Polarity::negative;
    }
    sink_.spectrum(s);
}

void Entry::cut(std::string message)
{
    // The problem is placed at the line where the entry began, not at the line that cut it.
    fail(spectrum_.line, std::move(message));
    end();
}

void Entry::stray(std::size_t line, std::string message)
{
    // Index 0 marks "no entry", since entries are numbered from 1.
    sink_.problem(SpectrumProblem{spectrum_.source, line, 0, std::move(message)});
}

}  // namespace masstools::detail
