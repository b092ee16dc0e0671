// Format names, the format a file's content shows, and reading files and folders.
#include "masstools/spectra.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "spectra/entry.h"
#include "spectra/line_reader.h"
#include "spectra/readers.h"

namespace masstools {

namespace {

constexpr struct {
    SpectrumFormat format;
    std::string_view name;
} FORMAT_NAMES[] = {
    {SpectrumFormat::mgf, "mgf"},
    {SpectrumFormat::msp, "msp"},
    {SpectrumFormat::massbank, "massbank"},
    {SpectrumFormat::mzml, "mzml"},
};

// What a folder's files must be named to be read: MassBank records are *.txt.
constexpr std::string_view FOLDER_EXTENSIONS[] = {".mgf", ".msp", ".txt", ".mzml"};

// Hands each entry with a precursor on with the peaks near it of the last MS1 scan of the
// same feature (an mzML run's scans and MGF entries without FEATURE_ID all share the empty
// one): an mzML run's survey scan, or the MS1 entry MZmine and SIRIUS write before a
// feature's MS/MS entries. Only the last MS1 scan is held, so memory stays one scan. A scan
// of the other polarity (a run that switches) is not the survey of the entry, nor is any
// scan that of an MS3 entry, whose precursor is a fragment.
class Ms1Pairing final : public SpectrumSink {
public:
    explicit Ms1Pairing(SpectrumSink& next) : next_(next) {}
    void spectrum(const Spectrum& s) override
    {
        if (s.ms_level == 1) {
            ms1_ = s.peaks;
            std::sort(ms1_.begin(), ms1_.end(),
                      [](const MeasuredPeak& a, const MeasuredPeak& b) { return a.mz < b.mz; });
            feature_ = s.feature_id;
            polarity_ = s.polarity;
            held_ = true;
        } else if (held_ && s.precursor_mz > 0.0 && s.feature_id == feature_ && s.ms_level <= 2 &&
                   (s.polarity == polarity_ || s.polarity == Polarity::unknown || polarity_ == Polarity::unknown)) {
            auto from = std::lower_bound(ms1_.begin(), ms1_.end(), s.precursor_mz - MS1_PEAKS_BELOW,
                                         [](const MeasuredPeak& p, double mz) { return p.mz < mz; });
            auto to = std::upper_bound(from, ms1_.end(), s.precursor_mz + MS1_PEAKS_ABOVE,
                                       [](double mz, const MeasuredPeak& p) { return mz < p.mz; });
            if (from != to) {
                Spectrum paired = s;
                paired.ms1_peaks.assign(from, to);
                return next_.spectrum(paired);
            }
        }
        next_.spectrum(s);
    }
    void problem(const SpectrumProblem& p) override
    {
        // The entry skipped may be the MS1 scan of what follows: pair nothing with an older one.
        // One known to be MS/MS leaves the survey scan to the entries after it.
        if (p.spectrum == 0 || p.ms_level < 2)
            held_ = false;
        next_.problem(p);
    }

private:
    SpectrumSink& next_;
    std::vector<MeasuredPeak> ms1_;  // ascending m/z
    std::string feature_;
    Polarity polarity_ = Polarity::unknown;
    bool held_ = false;
};

// A read that fails ends the stream as if at its end: the entry open then is cut short, so
// it must not be answered as it stands, and what its reader finds wrong with it is the cut.
class ReadFailure final : public SpectrumSink {
public:
    ReadFailure(SpectrumSink& next, const detail::LineReader& lines) : next_(next), lines_(lines) {}
    void spectrum(const Spectrum& s) override
    {
        if (lines_.read_error() == 0)
            return next_.spectrum(s);
        next_.problem(SpectrumProblem{s.source, s.line, s.index, CUT, s.ms_level});
    }
    void problem(const SpectrumProblem& p) override
    {
        if (lines_.read_error() == 0 || p.spectrum == 0)
            return next_.problem(p);
        next_.problem(SpectrumProblem{p.source, p.line, p.spectrum, CUT, p.ms_level});
    }

private:
    static constexpr const char* CUT = "the file could not be read to the entry's end";
    SpectrumSink& next_;
    const detail::LineReader& lines_;
};

std::string read_error_text(const detail::LineReader& lines)
{
    return "cannot be read: " + std::generic_category().message(lines.read_error());
}

}  // namespace

std::optional<Polarity> parse_polarity(std::string_view text)
{
    const Polarity polarity = detail::read_polarity(text);
    if (polarity == Polarity::unknown && !detail::trim(text).empty())
        return std::nullopt;
    return polarity;
}

std::optional<SpectrumFormat> parse_spectrum_format(std::string_view name)
{
    for (const auto& f : FORMAT_NAMES)
        if (f.name == name)
            return f.format;
    return std::nullopt;
}

std::string_view spectrum_format_name(SpectrumFormat format)
{
    for (const auto& f : FORMAT_NAMES)
        if (f.format == format)
            return f.name;
    return {};
}

std::optional<SpectrumFormat> detect_spectrum_format(std::string_view first_line)
{
    const std::string_view text = detail::trim(first_line);
    if (text.starts_with("<?xml") || text.starts_with("<mzML") || text.starts_with("<indexedmzML"))
        return SpectrumFormat::mzml;
    if (detail::starts_ignoring_case(text, "BEGIN IONS"))
        return SpectrumFormat::mgf;
    if (text.starts_with("ACCESSION:"))
        return SpectrumFormat::massbank;
    const std::size_t colon = text.find(':');
    const std::size_t equals = text.find('=');
    if (colon != std::string_view::npos && colon > 0 && colon < equals)
        return SpectrumFormat::msp;
    if (equals != std::string_view::npos && equals > 0)
        return SpectrumFormat::mgf;
    return std::nullopt;
}

void read_spectra(std::istream& in, std::string_view source, SpectrumSink& next, std::optional<SpectrumFormat> format)
{
    Ms1Pairing paired(next);
    detail::LineReader lines(in);
    ReadFailure sink(paired, lines);
    if (!format) {
        // The first line that is neither blank nor an MGF comment, within the first chunk.
        std::string_view head = lines.head();
        if (head.starts_with("\xEF\xBB\xBF"))  // a byte-order mark
            head.remove_prefix(3);
        for (;;) {
            const std::size_t end = std::min(head.find('\n'), head.size());
            const std::string_view line = detail::trim(head.substr(0, end));
            if ((!line.empty() && line.front() != '#') || end == head.size()) {
                format = detect_spectrum_format(line);
                break;
            }
            head.remove_prefix(end + 1);
        }
        if (!format) {
            sink.problem(SpectrumProblem{std::string(source), 0, 0,
                                         lines.read_error() != 0 ? read_error_text(lines) : "not a spectra file"});
            return;
        }
    }
    switch (*format) {
    case SpectrumFormat::mgf:
        detail::read_mgf_lines(lines, source, sink);
        break;
    case SpectrumFormat::msp:
        detail::read_msp_lines(lines, source, sink);
        break;
    case SpectrumFormat::massbank:
        detail::read_massbank_lines(lines, source, sink);
        break;
    case SpectrumFormat::mzml:
        detail::read_mzml_text(lines.rest(), source, sink);
        break;
    }
    if (lines.read_error() != 0)
        sink.problem(SpectrumProblem{std::string(source), lines.number(), 0, read_error_text(lines)});
}

void read_spectrum_files(std::span<const std::filesystem::path> paths, SpectrumSink& sink,
                         std::optional<SpectrumFormat> format)
{
    namespace fs = std::filesystem;
    const auto read_file = [&](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return sink.problem(SpectrumProblem{path.string(), 0, 0, "cannot be opened"});
        read_spectra(in, path.string(), sink, format);
    };
    for (const fs::path& path : paths) {
        std::error_code error;
        if (!fs::is_directory(path, error)) {
            read_file(path);
            continue;
        }
        std::vector<fs::path> files;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            std::string extension = it->path().extension().string();
            for (char& c : extension)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            const bool named = std::find(std::begin(FOLDER_EXTENSIONS), std::end(FOLDER_EXTENSIONS), extension) !=
                               std::end(FOLDER_EXTENSIONS);
            if (named && it->is_regular_file(error))
                files.push_back(it->path());
        }
        if (error) {
            sink.problem(SpectrumProblem{path.string(), 0, 0, "cannot be listed"});
            continue;
        }
        // A folder given is meant to hold spectra: one without is named, not passed over.
        if (files.empty())
            sink.problem(SpectrumProblem{path.string(), 0, 0, "holds no .mgf, .msp, .txt or .mzml file"});
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            read_file(file);
    }
}

}  // namespace masstools
