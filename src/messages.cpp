/*
 * Maps each error enum to a fixed message and writes the "search too large" text from an estimate.
 * Each switch ends in a fallback for values outside its listed cases. rough prints a figure with
 * two digits, and duration picks the largest unit that fits at least twice. size_text joins the
 * steps, the time, the memory when above MAX_SEARCH_BYTES, and the drivers to narrow. For an
 * IonRunError the formula error is reported first, then the window error, then the search error.
 */
#include "masstools/messages.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace masstools {

std::string_view error_text(SearchError error)
{
    switch (error) {
    case SearchError::none: return "no error";
    case SearchError::range_out_of_bounds: return "atom counts must lie between 0 and 2147483646";
    case SearchError::reversed_range: return "a range's lower bound lies above its upper bound";
    case SearchError::not_finite: return "mass, tolerance or charge is not a finite number";
    case SearchError::threads_unavailable: return "no thread could be started for the search";
    case SearchError::too_large: return "search too large";
    }
    // Reached only by a value outside the listed enumerators.
    return "refused search";
}

std::string_view error_text(FormulaSearchError error)
{
    switch (error) {
    case FormulaSearchError::none: return "no error";
    case FormulaSearchError::not_finite: return "mass, tolerance or an element mass is not a finite number";
    case FormulaSearchError::empty_alphabet: return "no element to search";
    case FormulaSearchError::range_out_of_bounds: return "atom counts must lie between 0 and 2147483646";
    case FormulaSearchError::reversed_range: return "a range's lower bound lies above its upper bound";
    case FormulaSearchError::bad_mass: return "an element mass is not above 0";
    }
    return "refused search";
}

std::string_view error_text(WindowError error)
{
    switch (error) {
    case WindowError::none: return "no error";
    case WindowError::not_finite: return "mass or tolerance is not a finite number";
    case WindowError::negative_ppm: return "a ppm tolerance below 0";
    }
    return "refused window";
}

std::string_view error_text(IonError error)
{
    switch (error) {
    case IonError::none: return "no error";
    case IonError::empty: return "nothing to read";
    case IonError::missing_bracket: return "missing bracket";
    case IonError::missing_molecule: return "M expected";
    case IonError::bad_multiplier: return "bad multiplier";
    case IonError::bad_term: return "formula expected";
    case IonError::unknown_element: return "unknown element";
    case IonError::bad_count: return "bad atom count";
    case IonError::missing_charge: return "missing charge";
    case IonError::bad_charge: return "bad charge";
    case IonError::trailing_text: return "unexpected text after the charge";
    case IonError::duplicate: return "ion type given twice";
    case IonError::bad_fields: return "expected name, charge, multiplier, added and removed formula";
    }
    return "unknown error";
}

std::string_view error_text(CompositionError error)
{
    switch (error) {
    case CompositionError::none: return "no error";
    case CompositionError::empty: return "nothing to read";
    case CompositionError::unknown_element: return "not an element of the search";
    case CompositionError::bad_count: return "atom count above 2147483646";
    case CompositionError::bad_syntax: return "unexpected text";
    }
    return "unreadable";
}

std::string_view error_text(PatternListError error)
{
    switch (error) {
    case PatternListError::none: return "no error";
    case PatternListError::empty: return "no peak but M";
    case PatternListError::bad_label: return "a label other than M, M+k or M-k";
    case PatternListError::bad_value: return "expected label:percent with a number of 0 or more";
    case PatternListError::duplicate: return "a peak given twice";
    case PatternListError::zero_reference: return "M given as 0";
    }
    return "unreadable";
}

std::string_view error_text(ParseError error)
{
    switch (error) {
    case ParseError::none: return "no error";
    case ParseError::bad_formula: return "Bad formula";
    case ParseError::too_long: return "Formula too long";
    }
    // Out-of-range values read as a bad formula, like bad_formula itself.
    return "Bad formula";
}

std::string_view error_text(PatternError error)
{
    switch (error) {
    case PatternError::none: return "no error";
    case PatternError::out_of_memory: return "Out of Memory!";
    }
    // Out-of-range values give the same text as out_of_memory.
    return "Out of Memory!";
}

std::string_view error_text(ElementListError error)
{
    switch (error) {
    case ElementListError::none:
        return "no error";
    case ElementListError::empty_list:
        return "no element given";
    case ElementListError::bad_syntax:
        return "not an element with a range";
    case ElementListError::unknown_element:
        return "unknown element";
    case ElementListError::unknown_isotope:
        return "no such natural isotope";
    case ElementListError::negative_range:
        return "negative count";
    case ElementListError::reversed_range:
        return "range runs backwards";
    case ElementListError::count_too_large:
        return "count too large";
    case ElementListError::repeated_element:
        return "element given twice";
    }
    return "unknown error";
}

std::string_view error_text(ValenceError error)
{
    switch (error) {
    case ValenceError::none:
        return "no error";
    case ValenceError::empty_list:
        return "no valence given";
    case ValenceError::bad_syntax:
        return "not an element:valence pair";
    case ValenceError::unknown_element:
        return "unknown element";
    case ValenceError::valence_out_of_range:
        return "valence out of range";
    case ValenceError::repeated_element:
        return "element given twice";
    }
    return "unknown error";
}

std::string_view error_text(ResolutionError error)
{
    switch (error) {
    case ResolutionError::none:
        return "no error";
    case ResolutionError::empty:
        return "nothing given";
    case ResolutionError::bad_number:
        return "not a number";
    case ResolutionError::not_finite:
        return "not a finite number";
    case ResolutionError::out_of_range:
        return "out of range";
    case ResolutionError::bad_reference:
        return "not an m/z above 0 after '@'";
    case ResolutionError::unknown_analyser: {
        // Static, so it is built on first use and the returned string_view stays valid after the
        // call.
        static const std::string names = "not " + choice_list(ANALYSER_NAMES);
        return names;
    }
    }
    return "unknown error";
}

std::string_view error_text(PeakListError error)
{
    switch (error) {
    case PeakListError::none:
        return "no error";
    case PeakListError::no_peaks:
        return "no peak with an intensity";
    case PeakListError::bad_mz:
        return "not an m/z above 0";
    case PeakListError::bad_intensity:
        return "not an intensity of at least 0";
    case PeakListError::missing_colon:
        return "no ':' between m/z and intensity";
    case PeakListError::bad_fields:
        return "not two columns, m/z and intensity";
    }
    return "unknown error";
}

namespace {

// 2.1e10, 3.4e5, 120: two digits are all an estimate has.
std::string rough(double x)
{
    // Large enough for a one-decimal mantissa and any exponent of a double.
    char text[32];
    if (x < 1000.0) {
        // Below 1000 the whole number is printed: 120 stays 120.
        std::snprintf(text, sizeof text, "%.0f", x);
        return text;
    }
    // For 34000 the exponent is 4 and the mantissa 3.4, printed as 3.4e4.
    const int exponent = static_cast<int>(std::floor(std::log10(x)));
    double mantissa = x / std::pow(10.0, exponent);
    std::snprintf(text, sizeof text, "%.1fe%d", mantissa, exponent);
    // 9.96 rounds to 10.0: written as the next power instead.
    if (text[0] == '1' && text[1] == '0')
        std::snprintf(text, sizeof text, "1.0e%d", exponent + 1);
    return text;
}

std::string duration(double seconds)
{
    struct Unit {
        const char* name;
        double seconds;
    };
    // A year here is 365.25 days.
    constexpr Unit UNITS[] = {{"years", 31557600.0}, {"days", 86400.0}, {"hours", 3600.0}, {"minutes", 60.0}};
    for (const Unit& u : UNITS)
        if (seconds >= 2.0 * u.seconds)
            return rough(std::round(seconds / u.seconds)) + " " + u.name;
    // Under two minutes, seconds are rounded up: 0.2 s gives 1.
    return rough(std::ceil(seconds)) + " seconds";
}

}  // namespace

std::string size_text(const SearchEstimate& estimate)
{
    // Steps and time always appear, and memory only above MAX_SEARCH_BYTES.
    std::string text = "search too large (about " + rough(estimate.steps) + " compositions to try, some " +
                       duration(estimate.seconds) + " on one core";
    if (estimate.bytes > MAX_SEARCH_BYTES)
        text += ", about " + rough(std::ceil(estimate.bytes / 1e9)) + " GB to hold";
    text += ")";
    const std::vector<std::string>& d = estimate.drivers;
    if (!d.empty()) {
        text += "; narrow ";
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (i > 0)
                text += i + 1 == d.size() ? " or " : ", ";
            text += d[i];
        }
        // Shown when a driver is an element whose range was taken from the mass.
        if (estimate.default_ranges)
            text += ", or give them explicit ranges";
    }
    return text;
}

std::string_view ion_error_text(IonError error)
{
    // Same text as error_text for IonError.
    return error_text(error);
}

std::string_view error_text(const IonRunError& error)
{
    // The formula error takes precedence, then the window error. Otherwise the search error is
    // shown, which reads "no error" when none is set.
    if (error.formula != FormulaSearchError::none)
        return error_text(error.formula);
    return error.window != WindowError::none ? error_text(error.window) : error_text(error.search);
}

}  // namespace masstools
