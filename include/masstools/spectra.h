// Measured MS/MS spectra read from MGF, MSP, MassBank record and mzML files into one
// Spectrum value. The readers hand each spectrum to a sink as soon as its entry ends, so
// memory follows the largest entry, not the file (mzML excepted: its document is loaded
// whole). Bad data never throws and is never printed: each bad entry becomes a
// SpectrumProblem for the sink, is skipped, and reading goes on with the next one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/peak_list.h"

namespace masstools {

enum class Polarity { unknown, positive, negative };

// A spectrum as the file gives it. Fields that would give away the compound (its formula,
// SMILES, InChI) are never read into it.
struct Spectrum {
    std::size_t index = 0;  // 1-based number of the entry in its file, skipped entries counted
    std::string source;     // the file name given to the reader
    std::size_t line = 0;   // line where the entry starts (mzML: its <spectrum> element)
    std::string title;
    std::string feature_id;
    std::string scans;
    double precursor_mz = 0.0;         // 0 when the entry has none (MS1 scans)
    double precursor_intensity = 0.0;  // 0 when not given
    int charge = 0;                    // signed as written ("2-" is -2, "1" is 1); 0 when not given
    std::string ion_type;              // as written, e.g. "[M+H]+"
    Polarity polarity = Polarity::unknown;
    int ms_level = 0;  // 0 when not given
    std::optional<double> retention_time;  // seconds
    std::vector<MeasuredPeak> peaks;       // in file order; an MS1 scan's may be empty
    // The peaks near the precursor m/z (MS1_PEAKS_BELOW u below it to MS1_PEAKS_ABOVE above)
    // of the MS1 scan the input pairs with the entry: the last one before it in its file
    // with the same feature id (none for both, as in mzML), in ascending m/z. Empty when
    // there is none.
    std::vector<MeasuredPeak> ms1_peaks;
};

inline constexpr double MS1_PEAKS_BELOW = 0.5;
inline constexpr double MS1_PEAKS_ABOVE = 10.5;

// A bad entry, or a file that could not be read: the entry is skipped.
struct SpectrumProblem {
    std::string source;
    std::size_t line = 0;      // 0 for the whole file
    std::size_t spectrum = 0;  // the entry's number as Spectrum::index; 0 outside any entry
    std::string message;
    int ms_level = 0;  // of the entry as far as it was read; 0 when not known
};

class SpectrumSink {
public:
    virtual ~SpectrumSink() = default;
    virtual void spectrum(const Spectrum& s) = 0;
    virtual void problem(const SpectrumProblem& p) = 0;
};

// A polarity as the files write it (positive, pos, p, +; negative, neg, n, -; any case,
// blanks around): unknown for empty text, none for other text.
std::optional<Polarity> parse_polarity(std::string_view text);

enum class SpectrumFormat { mgf, msp, massbank, mzml };

// "mgf", "msp", "massbank", "mzml".
std::optional<SpectrumFormat> parse_spectrum_format(std::string_view name);
std::string_view spectrum_format_name(SpectrumFormat format);
// The format of a file from its first meaningful line: `<?xml`/`<mzML` is mzML, `BEGIN IONS`
// or `KEY=value` MGF, `ACCESSION:` a MassBank record, any other `Key: value` MSP.
std::optional<SpectrumFormat> detect_spectrum_format(std::string_view first_line);

// Longest line the text formats read; a longer one is a problem of its entry.
inline constexpr std::size_t MAX_SPECTRUM_LINE = 1 << 20;

void read_mgf(std::istream& in, std::string_view source, SpectrumSink& sink);
void read_msp(std::istream& in, std::string_view source, SpectrumSink& sink);
void read_massbank(std::istream& in, std::string_view source, SpectrumSink& sink);
void read_mzml(std::istream& in, std::string_view source, SpectrumSink& sink);

// Reads one stream in the format given, or the one its content shows, and pairs each entry
// with a precursor with the MS1 scan before it (Spectrum::ms1_peaks).
void read_spectra(std::istream& in, std::string_view source, SpectrumSink& sink,
                  std::optional<SpectrumFormat> format = std::nullopt);

// Reads each path in order; a directory stands for its files named *.mgf, *.msp, *.txt,
// *.mzML (any case), sorted by name. A file that cannot be opened is a problem.
void read_spectrum_files(std::span<const std::filesystem::path> paths, SpectrumSink& sink,
                         std::optional<SpectrumFormat> format = std::nullopt);

}  // namespace masstools
