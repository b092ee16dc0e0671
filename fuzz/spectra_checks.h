// What every spectra reader must hold on any input: each spectrum numbered in order, at a
// line of the input, with finite values and peaks, and the MS1 peaks paired with it near its
// precursor, ascending, summed per isotope position into finite peaks; each problem at a
// line of the input and with a message. Nothing thrown.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "masstools/spectra.h"
#include "spectra/precursor_isotopes.h"

class CheckingSink : public masstools::SpectrumSink {
public:
    explicit CheckingSink(const std::string& input) : lines_(1 + static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'))) {}

    void spectrum(const masstools::Spectrum& s) override
    {
        require(s.index > last_index_ && s.line >= 1 && s.line <= lines_);
        last_index_ = s.index;
        require(std::isfinite(s.precursor_mz) && s.precursor_mz >= 0.0 && (s.ms_level == 1 || s.precursor_mz > 0.0));
        require(std::isfinite(s.precursor_intensity) && s.ms_level >= 0 && s.ms_level <= 9);
        require(!s.retention_time || std::isfinite(*s.retention_time));
        require(!s.peaks.empty() || s.ms_level == 1);
        for (const masstools::MeasuredPeak& p : s.peaks)
            require(std::isfinite(p.mz) && p.mz > 0.0 && std::isfinite(p.intensity) && p.intensity >= 0.0);
        require(s.ms1_peaks.empty() || s.precursor_mz > 0.0);
        for (std::size_t i = 0; i < s.ms1_peaks.size(); ++i) {
            const masstools::MeasuredPeak& p = s.ms1_peaks[i];
            require(p.mz >= s.precursor_mz - masstools::MS1_PEAKS_BELOW &&
                    p.mz <= s.precursor_mz + masstools::MS1_PEAKS_ABOVE && (i == 0 || s.ms1_peaks[i - 1].mz <= p.mz));
        }
        const auto isotopes =
            masstools::detail::precursor_isotopes(s.ms1_peaks, s.precursor_mz, 5e-6 * s.precursor_mz, s.charge);
        for (std::size_t i = 0; i < isotopes.size(); ++i)
            require(std::isfinite(isotopes[i].mz) && isotopes[i].intensity > 0.0 &&
                    std::isfinite(isotopes[i].intensity) && (i == 0 || isotopes[i - 1].mz < isotopes[i].mz));
    }

    void problem(const masstools::SpectrumProblem& p) override
    {
        require(!p.message.empty() && p.line <= lines_);
        if (p.spectrum != 0) {
            require(p.spectrum > last_index_);
            last_index_ = p.spectrum;
        }
    }

private:
    std::size_t lines_;
    std::size_t last_index_ = 0;
};

template <class Reader>
void check_reader(const std::uint8_t* data, std::size_t size, Reader read)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::istringstream in(input);
    CheckingSink sink(input);
    read(in, sink);
}
