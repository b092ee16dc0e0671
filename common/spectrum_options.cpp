/*
 * Reads the spectrum-run options into RankSettings or a format choice, with each reader returning
 * refusal words or empty. It also checks, before ranking, whether a spectrum's ion type can be
 * read. top goes through from_chars, and both tolerances go through read_real and the shared
 * non-negative check, so Python keywords and the command line refuse alike.
 */
#include "spectrum_options.h"

#include <charconv>
#include <cmath>

#include "masstools/ion_types.h"
#include "masstools/messages.h"
#include "number_text.h"

namespace masstools::cli {

std::vector<ElementSpec> spectrum_elements()
{
    return parse_element_list(SPECTRUM_ELEMENTS).elements;
}

bool is_spectrum_option(std::string_view name)
{
    return name == "top" || name == "fragment-ppm" || name == "fragment-mmu" || name == "spectra-format";
}

std::string fragment_tolerance_refusal(double value)
{
    // NaN, infinities and negatives are refused, while zero is accepted.
    return std::isfinite(value) && value >= 0.0 ? std::string() : "is not a non-negative number";
}

std::string read_spectrum_option(std::string_view name, std::string_view text, RankSettings& settings,
                                 std::optional<SpectrumFormat>& format)
{
    if (name == "spectra-format") {
        // An unknown word leaves format empty, which is also the refusal test.
        format = masstools::value_named<SpectrumFormat>(SPECTRUM_FORMAT_NAMES, text);
        return format ? std::string() : "is not " + masstools::choice_list(SPECTRUM_FORMAT_NAMES);
    }
    if (name == "top") {
        unsigned long top = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), top);
        // This refuses empty text, a leading sign, trailing characters as in "10x", overflow of
        // unsigned long, and any count above MAX_TOP.
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || top > MAX_TOP)
            return "is not a whole number from 0 to " + std::to_string(MAX_TOP);
        settings.top = top;
        return {};
    }
    double value = 0.0;
    // read_real takes a C string, so the view is copied to gain a terminator.
    const std::string copy(text);
    if (read_real(copy.c_str(), value) != NumberRead::whole)
        return "is not a non-negative number";
    if (std::string why = fragment_tolerance_refusal(value); !why.empty())
        return why;
    (name == "fragment-ppm" ? settings.fragment_ppm : settings.fragment_floor_mmu) = value;
    return {};
}

std::string unreadable_ion(const Spectrum& spectrum, const RankSettings& settings)
{
    // There is nothing to check when the spectrum names no ion type or when the settings give ions
    // of their own.
    if (spectrum.ion_type.empty() || !settings.ions.empty())
        return {};
    const IonTypeResult parsed = parse_ion_type(spectrum.ion_type);
    if (parsed.error.error == IonError::none)
        return {};
    return "ion type '" + spectrum.ion_type + "' is not readable (" + std::string(error_text(parsed.error.error)) +
           "); give --ion";
}

}  // namespace masstools::cli
