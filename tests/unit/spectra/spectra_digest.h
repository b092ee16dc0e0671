// A sink that writes what it receives as one line each, so that a test's expectation is a
// few lines of text: spectra as "#index Lline key=value ...", problems as "!spectrum Lline
// message". Numbers are written shortest round-trip, so equal text is equal bits.
#pragma once

#include <charconv>
#include <string>

#include "masstools/spectra.h"

namespace spectra_test {

inline std::string number(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

class DigestSink : public masstools::SpectrumSink {
public:
    std::string text;

    void spectrum(const masstools::Spectrum& s) override
    {
        text += "#" + std::to_string(s.index) + " L" + std::to_string(s.line);
        if (!s.title.empty())
            text += " title=" + s.title;
        if (!s.feature_id.empty())
            text += " id=" + s.feature_id;
        if (!s.scans.empty())
            text += " scans=" + s.scans;
        text += " ms" + std::to_string(s.ms_level) + " mz=" + number(s.precursor_mz);
        if (s.precursor_intensity != 0.0)
            text += " int=" + number(s.precursor_intensity);
        text += " z=" + std::to_string(s.charge) + " ion=" + s.ion_type + " pol=" +
                (s.polarity == masstools::Polarity::positive   ? "+"
                 : s.polarity == masstools::Polarity::negative ? "-"
                                                                : "?");
        if (s.retention_time)
            text += " rt=" + number(*s.retention_time);
        text += " peaks=";
        for (std::size_t i = 0; i < s.peaks.size(); ++i)
            text += (i ? "," : "") + number(s.peaks[i].mz) + ":" + number(s.peaks[i].intensity);
        if (!s.ms1_peaks.empty())
            text += " ms1=";
        for (std::size_t i = 0; i < s.ms1_peaks.size(); ++i)
            text += (i ? "," : "") + number(s.ms1_peaks[i].mz) + ":" + number(s.ms1_peaks[i].intensity);
        text += "\n";
    }

    void problem(const masstools::SpectrumProblem& p) override
    {
        text += "!" + std::to_string(p.spectrum) + " L" + std::to_string(p.line) + " " + p.message + "\n";
    }
};

}  // namespace spectra_test
