/*
 * Reads isotope's exact-run options one at a time into an ExactOptions, then checks them against
 * each other and fills the library's ExactSettings. read_exact_option checks each value only by
 * itself, so a caller reads every option first and then calls settle_exact_options once. Each
 * returns a message ready to print, or empty text on success.
 */
#include "exact_options.h"

#include <charconv>
#include <cmath>

#include "masstools/messages.h"
#include "masstools/real_chars.h"

namespace masstools::cli {

namespace {

// Builds "Option --name: 'value' why." with control bytes and DEL in the value shown as '?', so a
// typed value cannot break the message over lines.
std::string refusal(std::string_view name, const char* value, std::string_view why)
{
    std::string text = "Option --";
    text += name;
    text += ": '";
    for (const char* c = value; *c != '\0'; ++c)
        text += static_cast<unsigned char>(*c) < 0x20 || *c == '\x7f' ? '?' : *c;
    text += "' ";
    text += why;
    return text + '.';
}

std::string with_reason(std::string_view what, std::string_view reason, std::size_t position)
{
    // position counts from zero and the message counts from one, so position 0 reads "at character
    // 1".
    return std::string(what) + " (" + std::string(reason) + " at character " + std::to_string(position + 1) + ")";
}

// The whole text as a finite number, or nothing.
std::optional<double> read_number(std::string_view text)
{
    double value = 0.0;
    // The whole text must be read and the result must be finite: "12x" and "inf" give nothing,
    // while "12" gives 12.
    const auto [end, ec] = masstools::detail::real_from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

bool is_exact_option(std::string_view name)
{
    // Only exact names match, so a prefix such as "res" is not known.
    for (const std::string_view known :
         {"resolution", "analyzer", "fwhm", "threshold", "fine", "coverage", "profile", "charge", "ion"})
        if (name == known)
            return true;
    return false;
}

std::string read_exact_option(std::string_view name, const char* value, ExactOptions& options)
{
    const std::string_view text = value != nullptr ? value : "";
    if (name == "fine") {
        options.fine = true;
    } else if (name == "profile") {
        options.profile = true;
    } else if (name != "peaks" && is_run_option(name)) {
        // read_run_option reads every run option except --peaks. --peaks, like any name that no
        // branch matches, leaves options unchanged and returns empty.
        if (const std::string why = read_run_option(name, text, options.run); !why.empty())
            return refusal(name, value, why);
    } else if (name == "threshold") {
        const std::optional<double> percent = read_number(text);
        // Both ends are allowed: 0 and 100 pass, and 100.5 is refused.
        if (!percent || *percent < 0.0 || *percent > 100.0)
            return refusal(name, value, "is not a percentage from 0 to 100");
        options.threshold = percent;
    } else if (name == "coverage") {
        const std::optional<double> p = read_number(text);
        // Zero is refused and one is allowed: 0 fails, while 0.5 and 1 pass.
        if (!p || !(*p > 0.0) || *p > 1.0)
            return refusal(name, value, "is not a probability above 0 and at most 1");
        options.coverage = p;
    } else if (name == "charge") {
        int z = 0;
        // The whole text must be an integer. from_chars takes no leading '+', so "+2" is refused
        // while "-2" passes, and 0 is always refused.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), z);
        if (ec != std::errc() || end != text.data() + text.size() || z == 0 || std::abs(z) > masstools::MAX_ION_CHARGE)
            return refusal(name, value, "is not a charge from -100 to 100 other than 0");
        options.charge = z;
    } else if (name == "ion") {
        masstools::IonTypeResult parsed = masstools::parse_ion_type(text);
        if (parsed.error.error != masstools::IonError::none)
            return refusal(name, value,
                           with_reason("is not an ion type", masstools::ion_error_text(parsed.error.error),
                                       parsed.error.position));
        options.ion = std::move(parsed.ion);
    }
    return "";
}

std::string settle_exact_options(const ExactOptions& o, masstools::ExactSettings& settings)
{
    // The checks run in this order, so only the first conflict found is reported. resolved means a
    // peak width was given in either form.
    const bool resolved = o.run.resolution || o.run.fwhm;
    if (o.run.resolution && o.run.fwhm)
        return "Option --fwhm cannot go with --resolution: give one peak width.";
    if (o.run.analyser && !o.run.resolution)
        return "Option --analyzer needs --resolution.";
    if (o.fine && (resolved || o.profile || o.plot))
        return "Option --fine lists the sticks themselves: it cannot go with --resolution, --fwhm, --profile or "
               "--format=svg.";
    if (o.profile && !resolved)
        return "Option --profile needs --resolution or --fwhm.";
    if (o.plot && !resolved)
        return "Option --format=svg needs --resolution or --fwhm.";
    if (o.coverage && !o.fine)
        return "Option --coverage needs --fine.";
    if (o.coverage && o.threshold)
        return "Option --coverage cannot go with --threshold: give one limit.";
    if (o.charge && o.ion)
        return "Option --charge cannot go with --ion: the ion type has its charge.";
    // With neither sticks nor a peak width the pattern is nominal. Earlier checks have already
    // refused --profile, --format=svg and --coverage in this case, so only threshold and charge
    // are left to check.
    if (!o.fine && !resolved) {
        if (o.threshold)
            return "Option --threshold needs --fine, --resolution or --fwhm.";
        if (o.charge)
            return "Option --charge needs --fine, --resolution or --fwhm.";
        // The nominal pattern of an ion is that of its atoms: the ion type adds and removes
        // atoms, and nominal masses carry no electron.
        settings.records = masstools::ExactRecords::nominal;
        settings.ion = o.ion;
        return "";
    }

    // --fine takes precedence, then --profile, then centroids. With --format=svg alone the records
    // stay centroids, while with_profile below still asks for the profile that the plot draws.
    settings.records = o.fine ? masstools::ExactRecords::fine : o.profile ? masstools::ExactRecords::profile : masstools::ExactRecords::centroids;
    // The two widths exclude each other above, and --analyzer only adjusts a resolution model.
    if (o.run.resolution) {
        settings.model = *o.run.resolution;
        if (o.run.analyser)
            settings.model.analyser = *o.run.analyser;
    } else if (o.run.fwhm) {
        settings.model = *o.run.fwhm;
    }
    if (o.threshold)
        settings.threshold_percent = *o.threshold;
    if (o.coverage)
        settings.coverage = *o.coverage;
    settings.ion = o.ion;
    settings.with_profile = o.profile || o.plot;
    // An ion type brings its own charge, which --charge may not also give. Without either, the
    // charge is 0.
    settings.charge = o.ion ? o.ion->charge : o.charge.value_or(0);
    return "";
}

}  // namespace masstools::cli
