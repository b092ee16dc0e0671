/*
 * Reads measured peak lists into MeasuredPeak values and scores a computed centroid pattern
 * against such a list. The lists come either as inline "mz:intensity" items split by commas or as
 * a text file of two-column lines. Both parsers stop at the first bad item. The inline parser
 * reports a byte position, the file parser a 1-based line number. On success both pass through
 * finished, which rejects lists with no positive intensity and sorts by m/z. exact_pattern_score
 * matches measured peaks, strongest first, to unused centroids inside a ppm window and returns a
 * score of 1 when every deviation is zero.
 */
#include "masstools/peak_list.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/text_scan.h"
#include "masstools/real_chars.h"

namespace masstools {

namespace {

using detail::trimmed;

// The whole of text as a finite number.
bool read_number(std::string_view text, double& value)
{
    return detail::read_real(text, value) == detail::RealRead::ok;
}

bool good_mz(double mz)
{
    return mz > 0.0;
}

// Zero intensity is allowed, so a single listed peak may carry none; finished still demands at
// least one positive peak.
bool good_intensity(double intensity)
{
    return intensity >= 0.0;
}

// The peak list is left empty. position is a byte offset into inline text and line a file line;
// each is 0 where the other applies.
PeakListResult failed(PeakListError error, std::size_t position, std::size_t line)
{
    PeakListResult result;
    result.error = error;
    result.position = position;
    result.line = line;
    return result;
}

// Ascending m/z, and a list that gives an intensity to nothing is no pattern.
PeakListResult finished(PeakListResult result)
{
    const bool any = std::any_of(result.peaks.begin(), result.peaks.end(),
                                 [](const MeasuredPeak& p) { return p.intensity > 0.0; });
    if (!any)
        return failed(PeakListError::no_peaks, 0, 0);
    // A stable sort keeps peaks of equal m/z in the order they were read.
    std::stable_sort(result.peaks.begin(), result.peaks.end(),
                     [](const MeasuredPeak& a, const MeasuredPeak& b) { return a.mz < b.mz; });
    return result;
}

bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

bool starts_number(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

}  // namespace

PeakListResult parse_peak_list(std::string_view text)
{
    PeakListResult result;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view item = text.substr(start, end - start);
        const std::size_t colon = item.find(':');
        std::size_t mz_offset = 0, value_offset = 0;
        const std::string_view mz_text = trimmed(item.substr(0, colon), mz_offset);
        if (colon == std::string_view::npos) {
            // Only a wholly blank text with no comma reports no_peaks. A trailing empty item after
            // a peak, as in "1:2,", is missing_colon.
            if (mz_text.empty() && end == text.size() && result.peaks.empty())
                return failed(PeakListError::no_peaks, start, 0);
            return failed(PeakListError::missing_colon, start + mz_offset, 0);
        }
        double mz = 0.0, intensity = 0.0;
        if (!read_number(mz_text, mz) || !good_mz(mz))
            return failed(PeakListError::bad_mz, start + mz_offset, 0);
        const std::string_view value_text = trimmed(item.substr(colon + 1), value_offset);
        if (!read_number(value_text, intensity) || !good_intensity(intensity))
            return failed(PeakListError::bad_intensity, start + colon + 1 + value_offset, 0);
        result.peaks.push_back(MeasuredPeak{mz, intensity});
        if (end == text.size())
            break;
        start = end + 1;
    }
    return finished(std::move(result));
}

PeakListResult parse_peak_file(std::string_view text)
{
    PeakListResult result;
    std::size_t line_number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Every line is counted, skipped ones included, so errors name the line as it stands in
        // the file.
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::size_t offset = 0;
        line = trimmed(line, offset);
        if (line.empty() || line[0] == '#')
            continue;
        // Lines of text before the first peak are skipped as headers. Once a peak has been read,
        // any line that does not start like a number is bad_fields.
        if (!starts_number(line[0])) {
            if (result.peaks.empty())
                continue;  // a title or the columns' names
            return failed(PeakListError::bad_fields, 0, line_number);
        }
        std::string_view fields[3];
        std::size_t count = 0;
        // Fields are split by runs of spaces, tabs, commas or semicolons. A third field is
        // gathered only so that the count check rejects lines with extra columns.
        for (std::size_t i = 0; i < line.size() && count < 3;) {
            while (i < line.size() && is_separator(line[i]))
                ++i;
            if (i == line.size())
                break;
            const std::size_t field = i;
            while (i < line.size() && !is_separator(line[i]))
                ++i;
            fields[count++] = line.substr(field, i - field);
        }
        if (count != 2)
            return failed(PeakListError::bad_fields, 0, line_number);
        double mz = 0.0, intensity = 0.0;
        if (!read_number(fields[0], mz) || !good_mz(mz))
            return failed(PeakListError::bad_mz, 0, line_number);
        if (!read_number(fields[1], intensity) || !good_intensity(intensity))
            return failed(PeakListError::bad_intensity, 0, line_number);
        result.peaks.push_back(MeasuredPeak{mz, intensity});
    }
    if (result.peaks.empty())
        return failed(PeakListError::no_peaks, 0, line_number);
    PeakListResult read = finished(std::move(result));
    if (read.error != PeakListError::none)
        read.line = line_number;
    return read;
}

// Returns a default ExactScore when either side has no positive top, or when the tolerance is not
// positive or is NaN.
ExactScore exact_pattern_score(const std::vector<Centroid>& computed, const std::vector<MeasuredPeak>& measured,
                               const ExactScoreOptions& options)
{
    ExactScore result;
    double computed_top = 0.0, measured_top = 0.0;
    for (const Centroid& c : computed)
        computed_top = std::max(computed_top, c.fraction);
    for (const MeasuredPeak& p : measured)
        measured_top = std::max(measured_top, p.intensity);
    if (!(computed_top > 0.0) || !(measured_top > 0.0) || !(options.tolerance_ppm > 0.0))
        return result;
    const double factor = options.match_factor > 1.0 ? options.match_factor : 1.0;  // NaN too
    const double spread = options.intensity_spread;
    auto sigma = [spread](double percent) { return 1.0 + spread * percent; };

    // Strongest measured peaks choose first; ties keep the list's order.
    std::vector<std::size_t> order(measured.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return measured[a].intensity > measured[b].intensity; });
    std::vector<bool> taken(computed.size(), false);
    double sum = 0.0, ppm_squares = 0.0;
    std::size_t terms = 0;
    for (const std::size_t k : order) {
        const MeasuredPeak& peak = measured[k];
        // Intensities are percents of each side's strongest peak, and the window scales with m/z.
        // For example, 5 ppm at m/z 500 is 0.0025, so with match_factor 2 a centroid up to 0.005
        // away matches.
        const double m = peak.intensity / measured_top * 100.0;
        const double window = options.tolerance_ppm * 1e-6 * peak.mz;
        std::size_t best = computed.size();
        double best_distance = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < computed.size(); ++c) {
            const double distance = std::fabs(peak.mz - computed[c].mz);
            // The strict comparison means that on equal distance the earlier centroid not yet
            // taken wins.
            if (!taken[c] && distance <= factor * window && distance < best_distance) {
                best = c;
                best_distance = distance;
            }
        }
        // An unmatched peak is costed like a match factor windows away against a zero centroid.
        double z_mass = factor, z_int = m / sigma(m);
        if (best < computed.size()) {
            taken[best] = true;
            ++result.matched;
            const double t = computed[best].fraction / computed_top * 100.0;
            z_mass = (peak.mz - computed[best].mz) / window;
            // With spread 0.02, m 50 and t 40, the intensity term is 10 / (1 + 0.02 * 50) = 5.
            z_int = (m - t) / sigma(m);
            const double ppm = (peak.mz - computed[best].mz) / peak.mz * 1e6;
            ppm_squares += ppm * ppm;
        } else {
            ++result.unexplained;
        }
        sum += z_mass * z_mass + z_int * z_int;
        ++terms;
    }
    for (std::size_t c = 0; c < computed.size(); ++c) {
        const double t = computed[c].fraction / computed_top * 100.0;
        // Each untaken centroid at or above expected_percent adds factor squared plus its percent
        // squared, with no sigma.
        if (taken[c] || t < options.expected_percent)
            continue;
        ++result.missing;
        sum += factor * factor + t * t;
        ++terms;
    }
    result.rms_ppm = result.matched > 0 ? std::sqrt(ppm_squares / static_cast<double>(result.matched)) : 0.0;
    // The score is exp of minus half the mean squared deviation, so one exact match alone gives
    // exp(0) = 1.
    result.score = terms > 0 ? std::exp(-0.5 * sum / static_cast<double>(terms)) : 0.0;
    return result;
}

}  // namespace masstools
