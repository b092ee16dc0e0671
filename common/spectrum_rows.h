// The rows of a spectra run, one per spectrum x candidate (x explained peak with
// annotations), laid out once for emfind's TSV, CSV and JSON Lines and for the records of
// the Python module, so that all of them carry the same keys and the same values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data_text.h"
#include "masstools/spectra.h"
#include "masstools/spectrum_rank.h"

namespace masstools::cli {

// A field of a row: missing (a spectrum without a candidate, a candidate without an
// explained peak), text, a real or a count.
struct RowField {
    enum class Kind { missing, text, real, count } kind = Kind::missing;
    std::string_view text{};
    double real = 0.0;
    std::uint64_t count = 0;
};

// The column names in order: spectrum, title, precursor_mz, ion, rank, formula, score, the
// score parts, explained_peaks, peaks, error_ppm, limit, and with annotate peak_mz,
// peak_intensity, fragment, loss, peak_error_ppm.
std::vector<std::string_view> spectrum_columns(bool annotate);

// Hands each row of one ranked spectrum to row, its fields in column order. number is the
// spectrum's number in reading order over all files. A spectrum without a candidate has
// one row with the candidate's fields missing; with annotate, a candidate without an
// explained peak has one row with the peak's fields missing.
void spectrum_rows(std::size_t number, const Spectrum& spectrum, const SpectrumRanking& ranking, bool annotate,
                   const std::function<void(std::span<const RowField>)>& row);

// Appends the rows of one ranked spectrum to out as TSV, CSV or JSON Lines lines (format is
// one of these), as emfind prints them and the Python module hands them on.
void append_spectrum_rows(std::string& out, Format format, std::size_t number, const Spectrum& spectrum,
                          const SpectrumRanking& ranking, bool annotate);

}  // namespace masstools::cli
