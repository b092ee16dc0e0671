// The text formats (MGF, MSP, MassBank records) and the choice of format by content: each
// flavour's fields, peak lines, and each kind of bad entry reported at its line and skipped.
#include <algorithm>
#include <ios>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include "masstools/spectra.h"
#include "spectra_digest.h"

namespace {

using masstools::SpectrumFormat;

struct Case {
    const char* name;
    std::optional<SpectrumFormat> format;  // none: chosen by content
    std::string input;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

std::string digest(const Case& c)
{
    std::istringstream in(c.input);
    spectra_test::DigestSink sink;
    masstools::read_spectra(in, "in", sink, c.format);
    return sink.text;
}

class TextReaders : public testing::TestWithParam<Case> {};

TEST_P(TextReaders, ReadEntriesAndProblems)
{
    EXPECT_EQ(digest(GetParam()), GetParam().expected);
}

const std::string MGF_ONE = "BEGIN IONS\nPEPMASS=195.0877\nCHARGE=1+\n100 5\nEND IONS\n";

const Case CASES[] = {
    // MGF flavours.
    {"mgf_gnps", std::nullopt,
     "BEGIN IONS\nFEATURE_ID=17\nPEPMASS=195.0877 3.5E5\nSCANS=17\nRTINSECONDS=61.25\nCHARGE=1\nMSLEVEL=2\n"
     "IONMODE=Negative\n55.01 3\n100.5\t20\nEND IONS\n",
     "#1 L1 id=17 scans=17 ms2 mz=195.0877 int=350000 z=1 ion= pol=- rt=61.25 peaks=55.01:3,100.5:20\n"},
    {"mgf_mzmine_sirius", std::nullopt,
     "COM=exported\nBEGIN IONS\nTITLE=feature 3\nPEPMASS=301.1\nCHARGE=2-\nION=[M-2H]2-\nFORMULA=C15H20O3\n"
     "SMILES=CCO\n150.5 10 1-\nEND IONS\n\nBEGIN IONS\nPEPMASS=200\nADDUCT=[M+Na]+\n99 1\nEND IONS\n",
     "#1 L2 title=feature 3 ms0 mz=301.1 z=-2 ion=[M-2H]2- pol=- peaks=150.5:10\n"
     "#2 L12 ms0 mz=200 z=0 ion=[M+Na]+ pol=+ peaks=99:1\n"},
    {"mgf_polarity_from_charge_sign", SpectrumFormat::mgf, MGF_ONE,
     "#1 L1 ms0 mz=195.0877 z=1 ion= pol=+ peaks=100:5\n"},
    {"mgf_ms1_needs_no_precursor", SpectrumFormat::mgf, "BEGIN IONS\nMSLEVEL=1\n100 5\nEND IONS\n",
     "#1 L1 ms1 mz=0 z=0 ion= pol=? peaks=100:5\n"},
    // An MS1 entry pairs with the entries of its feature after it, its peaks from 0.5 below
    // their precursor to 10.5 above; a problem in between pairs nothing with an older scan.
    {"mgf_ms1_paired_by_feature", SpectrumFormat::mgf,
     "BEGIN IONS\nFEATURE_ID=3\nMSLEVEL=1\n112 1\n99 7\n100 50\n101 5\nEND IONS\n"
     "BEGIN IONS\nFEATURE_ID=3\nPEPMASS=100\n60 1\nEND IONS\n"
     "BEGIN IONS\nFEATURE_ID=4\nPEPMASS=100\n60 1\nEND IONS\n",
     "#1 L1 id=3 ms1 mz=0 z=0 ion= pol=? peaks=112:1,99:7,100:50,101:5\n"
     "#2 L9 id=3 ms0 mz=100 z=0 ion= pol=? peaks=60:1 ms1=100:50,101:5\n"
     "#3 L14 id=4 ms0 mz=100 z=0 ion= pol=? peaks=60:1\n"},
    {"mgf_ms1_not_paired_past_a_problem", SpectrumFormat::mgf,
     "BEGIN IONS\nMSLEVEL=1\n100 50\nEND IONS\nBEGIN IONS\nPEPMASS=x\n60 1\nEND IONS\n"
     "BEGIN IONS\nPEPMASS=100\n60 1\nEND IONS\n",
     "#1 L1 ms1 mz=0 z=0 ion= pol=? peaks=100:50\n!2 L6 precursor m/z is not a number\n"
     "#3 L9 ms0 mz=100 z=0 ion= pol=? peaks=60:1\n"},
    // ... unless that entry is known to be MS/MS; an empty survey scan is read, and pairs nothing.
    {"mgf_ms1_paired_past_a_failed_ms2", SpectrumFormat::mgf,
     "BEGIN IONS\nMSLEVEL=1\n100 50\nEND IONS\nBEGIN IONS\nMSLEVEL=2\nPEPMASS=x\n60 1\nEND IONS\n"
     "BEGIN IONS\nPEPMASS=100\n60 1\nEND IONS\n",
     "#1 L1 ms1 mz=0 z=0 ion= pol=? peaks=100:50\n!2 L7 precursor m/z is not a number\n"
     "#3 L10 ms0 mz=100 z=0 ion= pol=? peaks=60:1 ms1=100:50\n"},
    {"mgf_empty_ms1_scan", SpectrumFormat::mgf,
     "BEGIN IONS\nMSLEVEL=1\n100 50\nEND IONS\nBEGIN IONS\nMSLEVEL=1\nEND IONS\n"
     "BEGIN IONS\nPEPMASS=100\n60 1\nEND IONS\n",
     "#1 L1 ms1 mz=0 z=0 ion= pol=? peaks=100:50\n#2 L5 ms1 mz=0 z=0 ion= pol=? peaks=\n"
     "#3 L8 ms0 mz=100 z=0 ion= pol=? peaks=60:1\n"},
    // MGF problems: each entry skipped, the next one read.
    {"mgf_no_precursor", SpectrumFormat::mgf, "BEGIN IONS\n100 5\nEND IONS\n" + MGF_ONE,
     "!1 L1 no precursor m/z\n#2 L4 ms0 mz=195.0877 z=1 ion= pol=+ peaks=100:5\n"},
    {"mgf_no_peaks", SpectrumFormat::mgf, "BEGIN IONS\nPEPMASS=100\nEND IONS\n" + MGF_ONE,
     "!1 L1 no peaks\n#2 L4 ms0 mz=195.0877 z=1 ion= pol=+ peaks=100:5\n"},
    {"mgf_bad_numbers", SpectrumFormat::mgf,
     "BEGIN IONS\nPEPMASS=1O0.5\n100 5\nEND IONS\nBEGIN IONS\nPEPMASS=100\n100 5x\nEND IONS\n"
     "BEGIN IONS\nPEPMASS=100\n100\nEND IONS\nBEGIN IONS\nPEPMASS=100\nCHARGE=2+ and 3+\n1 1\nEND IONS\n"
     "BEGIN IONS\nPEPMASS=-100\n1 1\nEND IONS\nBEGIN IONS\nPEPMASS=100\nRTINSECONDS=1-2\n1 1\nEND IONS\n",
     "!1 L2 precursor m/z is not a number\n!2 L7 peak intensity is not a number\n!3 L11 peak has no intensity\n"
     "!4 L15 charge is not readable\n!5 L19 precursor m/z is not positive\n!6 L24 retention time is not a number\n"},
    {"mgf_nan_inf_negative", SpectrumFormat::mgf,
     "BEGIN IONS\nPEPMASS=nan\n1 1\nEND IONS\nBEGIN IONS\nPEPMASS=100\n1 inf\nEND IONS\n"
     "BEGIN IONS\nPEPMASS=100\n1 -1\nEND IONS\nBEGIN IONS\nPEPMASS=100\n-0 1\nEND IONS\n"
     "BEGIN IONS\nPEPMASS=100\n1 -0\nEND IONS\n",
     "!1 L2 precursor m/z is not finite\n!2 L7 peak intensity is not finite\n!3 L11 peak intensity is negative\n"
     "!4 L15 peak m/z is not positive\n#5 L17 ms0 mz=100 z=0 ion= pol=? peaks=1:0\n"},
    {"mgf_truncated", SpectrumFormat::mgf, "BEGIN IONS\nPEPMASS=100\n1 1\nBEGIN IONS\nPEPMASS=200\n2 2\n",
     "!1 L1 no END IONS\n!2 L4 no END IONS\n"},
    {"mgf_binary_and_stray_lines", SpectrumFormat::mgf,
     "junk\nmore junk\nEND IONS\n" + MGF_ONE + "\x01\x02\xff\n" + "BEGIN IONS\nPEPMASS=1\n\x7f 1\nEND IONS\n" + MGF_ONE,
     "!0 L1 text outside BEGIN IONS and END IONS\n#1 L4 ms0 mz=195.0877 z=1 ion= pol=+ peaks=100:5\n"
     "!0 L9 binary data in a text line\n!2 L12 binary data in a text line\n"
     "#3 L14 ms0 mz=195.0877 z=1 ion= pol=+ peaks=100:5\n"},
    {"mgf_over_long_line", SpectrumFormat::mgf,
     "BEGIN IONS\nTITLE=" + std::string(masstools::MAX_SPECTRUM_LINE, 'x') + "\nPEPMASS=1\n1 1\nEND IONS\n" + MGF_ONE,
     "!1 L2 line longer than 1048576 bytes\n#2 L6 ms0 mz=195.0877 z=1 ion= pol=+ peaks=100:5\n"},

    // MSP flavours: keys in any case, several peaks a line, annotations, Num Peaks.
    {"msp_nist", std::nullopt,
     "Name: Caffeine\nPrecursor_type: [M+H]+\nSpectrum_type: MS2\nPrecursorMZ: 195.0877\nIon_mode: P\n"
     "Formula: C8H10N4O2\nNum Peaks: 4\n42.0 10; 69.5 20 \"p-CO\"; 110.1 300\n138.07 999 \"b1/0.3ppm\"\n\n",
     "#1 L1 title=Caffeine ms2 mz=195.0877 z=0 ion=[M+H]+ pol=+ "
     "peaks=42:10,69.5:20,110.1:300,138.07:999\n"},
    {"msp_gnps_massbank", std::nullopt,
     "NAME: a\nPRECURSORMZ: 301.2\nPRECURSORTYPE: [M-H]-\nIONMODE: Negative\nCHARGE: -1\nNum Peaks: 2\n"
     "100.1\t5\n200.2\t6\nName: b\nPrecursorMZ: 80\nNum peaks: 1\n40 1\n",
     "#1 L1 title=a ms0 mz=301.2 z=-1 ion=[M-H]- pol=- peaks=100.1:5,200.2:6\n"
     "#2 L9 title=b ms0 mz=80 z=0 ion= pol=? peaks=40:1\n"},
    {"msp_problems", SpectrumFormat::msp,
     "Name: short\nPrecursorMZ: 100\nNum Peaks: 3\n1 1 2 2\n\nName: odd\nPrecursorMZ: 100\n1 1 2\n\n"
     "Name: quote\nPrecursorMZ: 100\n1 1 \"open\n\nName: np\nNum Peaks: 1\n1 1\n\nName: word\nPrecursorMZ: 1\nbad line\n\n"
     "Name: ok\nPrecursorMZ: 100\nNum Peaks: 1\n1 1\n",
     "!1 L1 Num Peaks says 3, found 2\n!2 L8 peak has no intensity\n!3 L12 annotation without its closing quote\n"
     "!4 L14 no precursor m/z\n!5 L20 line is neither \"Key: value\" nor peaks\n"
     "#6 L22 title=ok ms0 mz=100 z=0 ion= pol=? peaks=1:1\n"},
    {"msp_binary_junk", SpectrumFormat::msp, "\x01\x02\n\nName: ok\nPrecursorMZ: 100\n1 1\n",
     "!1 L1 binary data in a text line\n#2 L3 title=ok ms0 mz=100 z=0 ion= pol=? peaks=1:1\n"},

    // MassBank records: several in one file, the unit of the retention time, problems.
    {"massbank_records", std::nullopt,
     "ACCESSION: X1\nRECORD_TITLE: t1\nCH$FORMULA: C6H12O6\nAC$MASS_SPECTROMETRY: MS_TYPE MS2\n"
     "AC$MASS_SPECTROMETRY: ION_MODE NEGATIVE\nAC$CHROMATOGRAPHY: RETENTION_TIME 2.5 min\n"
     "MS$FOCUSED_ION: PRECURSOR_M/Z 179.0561\nMS$FOCUSED_ION: PRECURSOR_TYPE [M-H]-\n"
     "PK$ANNOTATION: m/z formula\n  89.02 C3H5O3-\nPK$NUM_PEAK: 2\nPK$PEAK: m/z int. rel.int.\n"
     "  89.0244 1000 999\n  59.0139 50.5 50\n//\n"
     "ACCESSION: X2\nAC$CHROMATOGRAPHY: RETENTION_TIME 30 sec\nMS$FOCUSED_ION: PRECURSOR_M/Z 100\n"
     "PK$PEAK: m/z int. rel.int.\n  50 1 1\n//\n",
     "#1 L1 title=t1 id=X1 ms2 mz=179.0561 z=0 ion=[M-H]- pol=- rt=150 peaks=89.0244:1000,59.0139:50.5\n"
     "#2 L16 id=X2 ms0 mz=100 z=0 ion= pol=? rt=30 peaks=50:1\n"},
    {"massbank_problems", SpectrumFormat::massbank,
     "ACCESSION: A\nMS$FOCUSED_ION: PRECURSOR_M/Z 100\nPK$NUM_PEAK: 2\nPK$PEAK: m/z int. rel.int.\n  1 1 1\n//\n"
     "ACCESSION: B\nMS$FOCUSED_ION: PRECURSOR_M/Z 1e999\nPK$PEAK: m/z int. rel.int.\n  1 1 1\n//\n"
     "//\nACCESSION: C\nPK$PEAK: m/z int. rel.int.\n  1 1 1\n"
     "ACCESSION: D\nMS$FOCUSED_ION: PRECURSOR_M/Z 100\nPK$PEAK: m/z int. rel.int.\n  1 1 1\n",
     "!1 L1 PK$NUM_PEAK says 2, found 1\n!2 L8 precursor m/z is not a number\n!0 L12 // outside a record\n"
     "!3 L13 no // at the end of the record\n!4 L16 no // at the end of the record\n"},

    // The format by content, past blank lines and comments; a file of none of them.
    {"detect_after_blank_lines", std::nullopt, "\n\n# exported\n" + MGF_ONE,
     "#1 L4 ms0 mz=195.0877 z=1 ion= pol=+ peaks=100:5\n"},
    {"detect_nothing_known", std::nullopt, "hello world\n", "!0 L0 not a spectra file\n"},
    {"empty_file", std::nullopt, "", "!0 L0 not a spectra file\n"},
};

INSTANTIATE_TEST_SUITE_P(Formats, TextReaders, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SpectrumFormat, NamesAndFirstLines)
{
    for (const auto format : {SpectrumFormat::mgf, SpectrumFormat::msp, SpectrumFormat::massbank, SpectrumFormat::mzml})
        EXPECT_EQ(masstools::parse_spectrum_format(masstools::spectrum_format_name(format)), format);
    EXPECT_EQ(masstools::parse_spectrum_format("MGF"), std::nullopt);
    const struct {
        const char* line;
        std::optional<SpectrumFormat> format;
    } lines[] = {
        {"<?xml version=\"1.0\"?>", SpectrumFormat::mzml}, {"<indexedmzML xmlns=\"\">", SpectrumFormat::mzml},
        {"begin ions", SpectrumFormat::mgf},               {"CHARGE=1+", SpectrumFormat::mgf},
        {"ACCESSION: MSBNK-1", SpectrumFormat::massbank},  {"NAME: x=y", SpectrumFormat::msp},
        {"123.4 56", std::nullopt},                        {"<html>", std::nullopt},
    };
    for (const auto& l : lines)
        EXPECT_EQ(masstools::detect_spectrum_format(l.line), l.format) << l.line;
}

// Python's rank_spectrum takes a polarity as the files write it, and refuses other text.
TEST(SpectrumPolarity, AsTheFilesWriteIt)
{
    using masstools::Polarity;
    const struct {
        const char* text;
        std::optional<Polarity> polarity;
    } polarities[] = {
        {" Negative\t", Polarity::negative}, {"P", Polarity::positive}, {"-", Polarity::negative},
        {"", Polarity::unknown},              {" ", Polarity::unknown},  {"negatif", std::nullopt},
    };
    for (const auto& p : polarities)
        EXPECT_EQ(masstools::parse_polarity(p.text), p.polarity) << p.text;
}

// A stream that hands out its text, then fails to read, as a disk or network error would.
class FailingBuffer final : public std::streambuf {
public:
    explicit FailingBuffer(std::string text) : text_(std::move(text))
    {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

private:
    int_type underflow() override { throw std::ios_base::failure("read error"); }
    std::string text_;
};

// A failed read ends the file, but not silently: the entries read whole before it are
// answered, the one it cut is not (its peaks would be short), and the file is named.
TEST(SpectraReading, ReadErrorNamedNotTakenForTheEnd)
{
    // Entries of three peaks; more than one chunk of the reader, so that the failure comes
    // after whole entries and inside one.
    std::string text;
    std::size_t entries = 0;
    while (text.size() < 70000) {
        text += "BEGIN IONS\nPEPMASS=195.0877\n100 5\n101 6\n102 7\nEND IONS\n";
        ++entries;
    }
    const std::string cut = text.substr(0, 68000);
    FailingBuffer buffer(cut);
    std::istream in(&buffer);
    spectra_test::DigestSink sink;
    masstools::read_spectra(in, "in", sink, std::nullopt);
    const std::string& digest = sink.text;
    // 64 KiB were read in one piece: the entries wholly in it, and the one cut at its end.
    const std::size_t whole = 65536 / (text.size() / entries);
    EXPECT_EQ(static_cast<std::size_t>(std::count(digest.begin(), digest.end(), '#')), whole);
    const std::size_t problems = digest.find('!');
    ASSERT_NE(problems, std::string::npos);
    const std::string last_line = " L" + std::to_string(std::count(cut.begin(), cut.begin() + 65536, '\n') + 1);
    EXPECT_EQ(digest.substr(problems), "!" + std::to_string(whole + 1) + last_line +
                                           " the file could not be read to the entry's end\n!0" + last_line +
                                           " cannot be read: Input/output error\n");
}

}  // namespace
