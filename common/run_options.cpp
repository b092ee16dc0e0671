/*
 * Reads the values of the four run options into a RunOptions and writes a resolution model back as
 * text. read_run_option sends each option to the library's peak-list or resolution parser and
 * stores the parsed value only when it succeeds. On failure it builds the refusal words with not_a
 * from the parser's error and position. resolution_text prints either a fixed peak width or a
 * resolving power with its reference m/z and analyser name.
 */
#include "run_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "masstools/messages.h"
#include "number_text.h"

namespace masstools::cli {

namespace {

// The parsers count positions from 0, and the text counts from 1, so a position of 4 reads "at
// character 5".
std::string not_a(std::string_view what, std::string_view reason, std::size_t position)
{
    std::string text = "is not ";
    text += what;
    text += " (";
    text += reason;
    text += " at character ";
    text += std::to_string(position + 1);
    return text + ')';
}

// Whole numbers up to 2^53 are exact in a double and print as their digits.
std::string whole_or_shortest_text(double value)
{
    // EXACT_LIMIT is 2^53. At or above it, and for NaN or infinity, the test fails and the
    // shortest text is used, which also keeps the int64 cast in range.
    constexpr double EXACT_LIMIT = 9007199254740992.0;
    if (!(std::fabs(value) < EXACT_LIMIT) || std::trunc(value) != value)
        return shortest_text(value);
    // Twenty characters hold any int64 with its sign, so 24 leave room.
    char text[24];
    return std::string(text, std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value)).ptr);
}

}  // namespace

bool is_run_option(std::string_view name)
{
    return name == "peaks" || name == "resolution" || name == "fwhm" || name == "analyzer";
}

std::string read_run_option(std::string_view name, std::string_view text, RunOptions& options)
{
    if (name == "peaks") {
        PeakListResult peaks = parse_peak_list(text);
        // A list with no peak carrying an intensity is refused without a character position.
        if (peaks.error == PeakListError::no_peaks)
            return "holds no peak with an intensity";
        if (peaks.error != PeakListError::none)
            return not_a("a peak list", error_text(peaks.error), peaks.position);
        options.peaks = std::move(peaks.peaks);
    } else if (name == "analyzer") {
        // Each branch stores into options only after a successful parse, so a refused value leaves
        // any earlier value in place.
        Analyser analyser = Analyser::tof;
        const ResolutionParse parsed = parse_analyser(text, analyser);
        if (parsed.error != ResolutionError::none)
            return not_a("an analyzer", error_text(parsed.error), parsed.position);
        options.analyser = analyser;
    } else {
        // Any name other than peaks and analyzer is read as resolution or fwhm, so the name must
        // first pass is_run_option.
        const bool r = name == "resolution";
        const ResolutionParse parsed = r ? parse_resolution(text) : parse_fwhm(text);
        if (parsed.error != ResolutionError::none)
            return not_a(r ? "a resolving power" : "a peak width in Da", error_text(parsed.error), parsed.position);
        (r ? options.resolution : options.fwhm) = parsed.model;
    }
    return {};
}

std::string resolution_text(const ResolutionModel& model)
{
    // A positive fixed width wins over the resolving-power fields.
    if (model.fixed_fwhm > 0.0)
        return "FWHM " + shortest_text(model.fixed_fwhm) + " Da";
    // A resolving power of 100000 prints as 100000, while 60000.5 goes through shortest_text.
    std::string text = "R " + whole_or_shortest_text(model.resolving_power);
    text += " at m/z " + shortest_text(model.reference_mz);
    text += " (";
    text += analyser_name(model.analyser);
    return text + ')';
}

}  // namespace masstools::cli
