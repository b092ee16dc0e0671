/*
 * Builds resolution models, turns them into a resolving power or a peak width at an m/z, and
 * parses their text forms. A model holds either a positive fixed FWHM, which takes precedence
 * everywhere, or a resolving power at a reference m/z. That power scales with the analyser: as a
 * square root for orbitrap, linearly for fticr, and not at all for tof. On failure the parsers
 * give the error, the position of the faulty field's first non-blank byte and a default model.
 */
#include "masstools/resolution.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/text_scan.h"
#include "masstools/real_chars.h"

namespace masstools {

namespace {

using detail::trimmed;

using detail::read_real;
using detail::RealRead;

ResolutionParse failed(ResolutionError error, std::size_t position)
{
    ResolutionParse result;
    result.error = error;
    result.position = position;
    // The model is reset so that a failed parse never carries a partly filled one.
    result.model = ResolutionModel{};
    return result;
}

// A width is only asked for at a positive m/z; a charge larger than the mass would leave
// none, and the model then answers as for a tiny one.
constexpr double LOWEST_MZ = 1e-6;

}  // namespace

ResolutionModel resolving_power(double r, double reference_mz, Analyser analyser)
{
    ResolutionModel model;
    model.resolving_power = r;
    model.reference_mz = reference_mz;
    model.analyser = analyser;
    return model;
}

ResolutionModel fixed_fwhm(double fwhm)
{
    ResolutionModel model;
    model.fixed_fwhm = fwhm;
    return model;
}

double resolving_power_at(const ResolutionModel& model, double mz)
{
    // Negative m/z counts by its size and is lifted to LOWEST_MZ, so the divisions below never see
    // zero.
    mz = std::fmax(std::fabs(mz), LOWEST_MZ);
    if (model.fixed_fwhm > 0.0)
        return mz / model.fixed_fwhm;
    switch (model.analyser) {
    case Analyser::orbitrap:
        // For example, 60000 at reference 200 gives 60000 * sqrt(200 / 800) = 30000 at m/z 800,
        // and the fticr case below gives 15000 there.
        return model.resolving_power * std::sqrt(model.reference_mz / mz);
    case Analyser::fticr:
        return model.resolving_power * model.reference_mz / mz;
    case Analyser::tof:
        break;
    }
    // tof, and any value outside the listed cases, keeps the stated power at every m/z.
    return model.resolving_power;
}

double fwhm_at(const ResolutionModel& model, double mz)
{
    // This is checked before the clamp, so a fixed width holds at every m/z. Otherwise the width
    // is m/z over the power, e.g. 800 / 30000 ≈ 0.027 in the orbitrap example.
    if (model.fixed_fwhm > 0.0)
        return model.fixed_fwhm;
    mz = std::fmax(std::fabs(mz), LOWEST_MZ);
    return mz / resolving_power_at(model, mz);
}

ResolutionParse parse_resolution(std::string_view text)
{
    std::size_t offset = 0;
    const std::string_view whole = trimmed(text, offset);
    if (whole.empty())
        return failed(ResolutionError::empty, 0);
    // In text such as "60000@200", the part before '@' is the power and the optional part after it
    // is the reference. Without '@', substr takes the whole text.
    const std::size_t at = whole.find('@');
    std::size_t r_offset = 0;
    const std::string_view r_text = trimmed(whole.substr(0, at), r_offset);
    double r = 0.0;
    switch (read_real(r_text, r)) {
    case RealRead::bad:
        return failed(ResolutionError::bad_number, offset + r_offset);
    case RealRead::not_finite:
        return failed(ResolutionError::not_finite, offset + r_offset);
    case RealRead::ok:
        break;
    }
    // The negated form counts any value that fails the comparison as out of range.
    if (!(r >= MIN_RESOLVING_POWER) || r > MAX_RESOLVING_POWER)
        return failed(ResolutionError::out_of_range, offset + r_offset);
    ResolutionParse result;
    // The reference m/z and analyser come from resolving_power's defaults unless '@' supplies a
    // reference.
    result.model = resolving_power(r);
    if (at != std::string_view::npos) {
        std::size_t ref_offset = 0;
        const std::string_view ref_text = trimmed(whole.substr(at + 1), ref_offset);
        double reference = 0.0;
        // Any read result other than ok, including not_finite, is reported as bad_reference here.
        if (read_real(ref_text, reference) != RealRead::ok || !(reference > 0.0))
            return failed(ResolutionError::bad_reference, offset + at + 1 + ref_offset);
        result.model.reference_mz = reference;
    }
    return result;
}

ResolutionParse parse_analyser(std::string_view text, Analyser& analyser)
{
    std::size_t offset = 0;
    const std::string_view name = trimmed(text, offset);
    if (name.empty())
        return failed(ResolutionError::empty, 0);
    // Only ASCII letters are lowercased, and "ft-icr" is taken as another spelling of "fticr". On
    // failure analyser keeps its value.
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (lower == "ft-icr")
        lower = "fticr";
    const std::optional<Analyser> named = value_named<Analyser>(ANALYSER_NAMES, lower);
    if (!named)
        return failed(ResolutionError::unknown_analyser, offset);
    analyser = *named;
    return ResolutionParse{};
}

ResolutionParse parse_fwhm(std::string_view text)
{
    std::size_t offset = 0;
    const std::string_view number = trimmed(text, offset);
    if (number.empty())
        return failed(ResolutionError::empty, 0);
    double fwhm = 0.0;
    switch (read_real(number, fwhm)) {
    case RealRead::bad:
        return failed(ResolutionError::bad_number, offset);
    case RealRead::not_finite:
        return failed(ResolutionError::not_finite, offset);
    case RealRead::ok:
        break;
    }
    // Both bounds are inclusive.
    if (!(fwhm >= MIN_FWHM && fwhm <= MAX_FWHM))
        return failed(ResolutionError::out_of_range, offset);
    ResolutionParse result;
    result.model = fixed_fwhm(fwhm);
    return result;
}

}  // namespace masstools
