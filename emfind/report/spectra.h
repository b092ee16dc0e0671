// The printers of a spectra run (emfind --spectra): a block per spectrum in the text
// format, a row per spectrum x candidate (x explained peak) in TSV, CSV and JSON Lines.
// Each spectrum is written into a string, so that workers can format spectra in any order
// and the run prints them in reading order.
#pragma once

#include <cstddef>
#include <string>

#include "data_text.h"
#include "masstools/spectra.h"
#include "masstools/spectrum_rank.h"

namespace emfind {

// What comes before the first spectrum: the column row of TSV and CSV, nothing otherwise.
std::string spectra_header(masstools::cli::Format format, bool annotate);

// One ranked spectrum, number in reading order over all files.
void append_spectrum(std::string& out, masstools::cli::Format format, std::size_t number,
                     const masstools::Spectrum& spectrum, const masstools::SpectrumRanking& ranking, bool annotate);

}  // namespace emfind
