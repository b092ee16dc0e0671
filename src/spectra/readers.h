// Each reader over a LineReader, so that read_spectra can look at the first bytes before
// choosing one. Internal.
#pragma once

#include <string_view>

#include "masstools/spectra.h"
#include "spectra/line_reader.h"

namespace masstools::detail {

void read_mgf_lines(LineReader& lines, std::string_view source, SpectrumSink& sink);
void read_msp_lines(LineReader& lines, std::string_view source, SpectrumSink& sink);
void read_massbank_lines(LineReader& lines, std::string_view source, SpectrumSink& sink);
void read_mzml_text(std::string text, std::string_view source, SpectrumSink& sink);

}  // namespace masstools::detail
