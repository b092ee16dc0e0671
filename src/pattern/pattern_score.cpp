/*
 * Reads a measured isotope pattern written as "M:100, M+1:12.5", computes a formula's pattern as
 * percentages of its monoisotopic peak, and scores how well the two agree. parse_pattern_list and
 * relative_pattern each yield RelativePeak lists keyed by nominal offset from M, and pattern_score
 * compares a computed list with a measured one. The label reader and the atom limit guard both
 * inputs before any work is done.
 */
#include "masstools/pattern_score.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"
#include "masstools/pattern.h"
#include "core/text_scan.h"
#include "masstools/real_chars.h"

namespace masstools {

namespace {

using detail::is_digit;
using detail::is_blank;
using detail::trimmed;

// A pattern is folded one atom at a time: beyond this many atoms the work is out of
// proportion to any molecule a search lists.
constexpr std::int64_t MAX_PATTERN_ATOMS = 100000;


// "M", "M+k" or "M-k".
std::optional<int> read_label(std::string_view label)
{
    // "M" is offset 0 and "M+12" is 12, while "M", "M+" and "M2" with nothing valid after the M
    // are rejected.
    if (label.empty() || label[0] != 'M')
        return std::nullopt;
    if (label.size() == 1)
        return 0;
    if (label[1] != '+' && label[1] != '-')
        return std::nullopt;
    if (label.size() == 2)
        return std::nullopt;
    int k = 0;
    for (std::size_t i = 2; i < label.size(); ++i) {
        if (!is_digit(label[i]))
            return std::nullopt;
        k = k * 10 + (label[i] - '0');
        // Checked after every digit, so a long run of digits fails at the first one that takes k
        // past the limit.
        if (k > MAX_PATTERN_OFFSET)
            return std::nullopt;
    }
    return label[1] == '+' ? k : -k;
}

}  // namespace

PatternListResult parse_pattern_list(std::string_view text)
{
    PatternListResult result;
    // An error result carries no partial list, and its position is an offset into text.
    auto fail = [&](PatternListError error, std::size_t position) {
        result.error = error;
        result.position = position;
        result.peaks.clear();
        return result;
    };
    std::optional<double> reference;
    std::size_t reference_at = 0;
    std::size_t start = 0;
    while (true) {
        // Every comma ends an item, so a trailing comma leaves an empty item that fails as
        // bad_label.
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view item = text.substr(start, end - start);
        const std::size_t colon = item.find(':');
        std::size_t label_offset = 0, value_offset = 0;
        const std::string_view label = trimmed(item.substr(0, colon == std::string_view::npos ? item.size() : colon),
                                               label_offset);
        const std::optional<int> offset = read_label(label);
        if (!offset)
            return fail(PatternListError::bad_label, start + label_offset);
        // With no colon, the position points at the item's end, where the value was expected.
        if (colon == std::string_view::npos)
            return fail(PatternListError::bad_value, start + item.size());
        const std::size_t value_at = start + colon + 1;
        const std::string_view value_text = trimmed(item.substr(colon + 1), value_offset);
        double value = 0.0;
        if (detail::read_real(value_text, value) != detail::RealRead::ok || value < 0.0)
            return fail(PatternListError::bad_value, value_at + value_offset);
        // M is held apart from the list, so its duplicate check uses the reference rather than a
        // scan of the peaks.
        const bool seen = *offset == 0 ? reference.has_value()
                                       : std::any_of(result.peaks.begin(), result.peaks.end(),
                                                     [&](const RelativePeak& p) { return p.offset == *offset; });
        if (seen)
            return fail(PatternListError::duplicate, start + label_offset);
        if (*offset == 0) {
            // M divides every other value, so it must be positive; a negative M has already failed
            // above.
            if (!(value > 0.0))
                return fail(PatternListError::zero_reference, value_at + value_offset);
            reference = value;
            reference_at = value_at + value_offset;
        } else {
            result.peaks.push_back(RelativePeak{*offset, value});
        }
        if (end == text.size())
            break;
        start = end + 1;
    }
    if (result.peaks.empty())
        return fail(PatternListError::empty, 0);
    // Without an M entry the values are left as given. With one, M:50 and M+1:10 make M+1 20
    // percent.
    if (reference)
        for (RelativePeak& peak : result.peaks) {
            peak.percent = peak.percent / *reference * 100.0;
            // A tiny M under a large peak leaves the range of a double.
            if (!std::isfinite(peak.percent))
                return fail(PatternListError::bad_value, reference_at);
        }
    // The list is ordered by offset, and M itself is not in it.
    std::sort(result.peaks.begin(), result.peaks.end(),
              [](const RelativePeak& a, const RelativePeak& b) { return a.offset < b.offset; });
    return result;
}

IonPatternResult relative_pattern(const Formula& formula, const ElementTable& table, std::int64_t monoisotopic,
                                  std::int64_t heaviest, std::int64_t atom_count)
{
    IonPatternResult result;
    // Pattern masses are int32, and each atom costs one fold.
    if (heaviest > INT32_MAX || atom_count > MAX_PATTERN_ATOMS) {
        result.error = PatternScoreError::too_large;
        return result;
    }
    const PatternResult computed = compute_pattern(formula, table);
    if (computed.error != PatternError::none) {
        result.error = PatternScoreError::out_of_memory;
        return result;
    }
    const auto& peaks = computed.pattern.peaks;
    // M is found by its nominal mass, as given by the caller.
    const auto m = std::find_if(peaks.begin(), peaks.end(), [&](const Peak& p) { return p.mass == monoisotopic; });
    if (m == peaks.end())
        return result;  // M fell below the floor: nothing is relative to it
    const double m_intensity = m->intensity;
    for (const Peak& p : peaks) {
        // Peaks lighter than M get negative offsets. An M of 0.8 and an M+1 of 0.2 give 25
        // percent.
        const int offset = static_cast<int>(p.mass - monoisotopic);
        result.peaks.push_back(RelativePeak{offset, p.intensity / m_intensity * 100.0});
    }
    return result;
}

double pattern_score(const std::vector<RelativePeak>& computed, const std::vector<RelativePeak>& measured)
{
    auto intensity = [&](int offset) -> std::optional<double> {
        for (const RelativePeak& p : computed)
            if (p.offset == offset)
                return p.percent;
        return std::nullopt;
    };
    // Without a computed M there is nothing to compare against. A measured offset missing from
    // computed counts as 0.
    if (!intensity(0) || measured.empty())
        return 0.0;
    double sum = 0.0;
    for (const RelativePeak& peak : measured) {
        // The tolerance grows with the measured percentage. The score is exp of minus half the
        // mean z², so an exact match gives 1, and one peak with z = 2 gives exp(-2), about 0.135.
        const double sigma = PATTERN_ABSOLUTE_SIGMA + PATTERN_RELATIVE_SIGMA * peak.percent;
        const double z = (peak.percent - intensity(peak.offset).value_or(0.0)) / sigma;
        sum += z * z;
    }
    return std::exp(-0.5 * sum / static_cast<double>(measured.size()));
}

}  // namespace masstools
