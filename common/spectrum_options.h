// The options of a spectra run (--top, --fragment-ppm, --fragment-mmu, --spectra-format) and
// the alphabet it searches by default, which emfind and the Python module read and refuse
// one way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/named_values.h"
#include "masstools/spectra.h"
#include "masstools/spectrum_rank.h"

namespace masstools::cli {

inline constexpr masstools::Named<SpectrumFormat> SPECTRUM_FORMAT_NAMES[] = {
    {"mgf", SpectrumFormat::mgf}, {"msp", SpectrumFormat::msp}, {"massbank", SpectrumFormat::massbank},
    {"mzml", SpectrumFormat::mzml}};
inline constexpr auto SPECTRUM_FORMAT_WORDS = masstools::names_of(SPECTRUM_FORMAT_NAMES);

// The precursor's alphabet when none is given: the elements of small organic molecules.
inline constexpr std::string_view SPECTRUM_ELEMENTS = "C H N O P S F Cl Br I Si";
std::vector<ElementSpec> spectrum_elements();

// More candidates per spectrum than this are refused as a likely typing error (0 is all).
inline constexpr unsigned long MAX_TOP = 1'000'000;

// True for "top", "fragment-ppm", "fragment-mmu" and "spectra-format".
bool is_spectrum_option(std::string_view name);

// Reads the value of the spectrum option name into settings or format. Returns the words
// that follow the quoted value in a refusal, or empty when the value was read.
std::string read_spectrum_option(std::string_view name, std::string_view text, RankSettings& settings,
                                 std::optional<SpectrumFormat>& format);

// The refusal of a fragment tolerance given as a number (Python's keywords), or empty.
std::string fragment_tolerance_refusal(double value);

// Why an entry cannot be ranked before its search: it names an ion type that cannot be
// read, and no ion type of the settings stands in for it. Empty when it can.
std::string unreadable_ion(const Spectrum& spectrum, const RankSettings& settings);

}  // namespace masstools::cli
