// mzML: the fixture's arrays in each encoding (data/make_arrays_mzml.py writes it), and
// each bad document or array reported and skipped.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "masstools/spectra.h"
#include "spectra_digest.h"

namespace {

using spectra_test::number;

std::string digest_of(std::istream& in, std::optional<masstools::SpectrumFormat> format)
{
    // The stream is labelled "in". With no format given, the reader decides the format itself, as
    // in the fixture test.
    spectra_test::DigestSink sink;
    masstools::read_spectra(in, "in", sink, format);
    return sink.text;
}

// A 32-bit value as the reader widens it.
std::string f32(float value)
{
    // A 32-bit value becomes a double and is then formatted. For example, 42.0338f is not exactly
    // 42.0338, so the expected text must use the widened value.
    return number(static_cast<double>(value));
}

// The first MS2 scan pairs with the survey scan before it; the second's precursor has no
// survey peak near it.
TEST(MzmlReader, FixtureArraysInEachEncoding)
{
    const std::string id = "title=controllerType=0 controllerNumber=1 scan=";
    // Spectra appear as "#" and the index, and problems as "!" and the index, then "L" and the
    // line. Retention times given in minutes are expected in seconds, for example 0.52 min as
    // 31.2.
    const std::string expected =
        "#1 L5 " + id + "1 scans=1 ms1 mz=0 z=0 ion= pol=+ rt=30 peaks=195.0877:1000,196.0911:95.5\n" +  //
        "#2 L14 " + id + "2 scans=2 ms2 mz=195.0877 z=1 ion= pol=+ rt=" + number(0.52 * 60.0) +
        " peaks=" + f32(42.0338f) + ":10," + f32(138.0662f) + ":999 ms1=195.0877:1000,196.0911:95.5\n" +  //
        "#3 L23 " + id + "3 scans=3 ms2 mz=179.0561 z=-2 ion= pol=- rt=" + number(0.6 * 60.0) +
        " peaks=59.0139:50.5,89.0244:1000\n" +  //
        "!4 L32 no precursor m/z\n";
    // Binary mode keeps the bytes of the file as written for the reader.
    std::ifstream in(SPECTRA_TEST_DATA "/arrays.mzML", std::ios::binary);
    ASSERT_TRUE(in);
    EXPECT_EQ(digest_of(in, std::nullopt), expected);
}

// One spectrum of two peaks; arrays: the binaryDataArray elements.
std::string document(const std::string& arrays, const char* length = "2")
{
    return std::string("<?xml version=\"1.0\"?>\n<indexedmzML><mzML><run><spectrumList>\n<spectrum id=\"s\" "
                       "defaultArrayLength=\"") +
           length +
           "\"><cvParam accession=\"MS:1000511\" value=\"1\"/>\n<binaryDataArrayList>" + arrays +
           "</binaryDataArrayList></spectrum>\n</spectrumList></run></mzML></indexedmzML>\n";
}

// One array described by its kind, float width and compression accessions, followed by its base64
// payload.
std::string array(const char* kind, const char* width, const char* compression, const char* base64)
{
    return std::string("<binaryDataArray><cvParam accession=\"") + kind + "\"/><cvParam accession=\"" + width +
           "\"/><cvParam accession=\"" + compression + "\"/><binary>" + base64 + "</binary></binaryDataArray>";
}

const char* const MZ = "MS:1000514";
const char* const INTENSITY = "MS:1000515";
const char* const F32 = "MS:1000521";
const char* const F64 = "MS:1000523";
const char* const NONE = "MS:1000576";
const char* const ZLIB = "MS:1000574";
const char* const MZ_100_200 = "AADIQgAASEM=";         // 32-bit 100, 200
const char* const INT_5_6 = "AACgQAAAwEA=";            // 32-bit 5, 6
const char* const INT_5_6_ZLIB = "eJxjYFjgwMBwwAEABsgB4Q==";
const char* const INT_5_NAN = "AACgQAAAwH8=";
const char* const MZ_64 = "AAAAAAAQWUAAAAAAABBpQA==";  // 64-bit 100.25, 200.5

struct Case {
    const char* name;
    std::string input;
    std::string expected;
};

// Lets gtest print a case by its name rather than dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class MzmlDocuments : public testing::TestWithParam<Case> {};

TEST_P(MzmlDocuments, ReadOrReport)
{
    std::istringstream in(GetParam().input);
    // The format is forced to mzML here, so each document is read as mzML whatever it contains.
    EXPECT_EQ(digest_of(in, masstools::SpectrumFormat::mzml), GetParam().expected);
}

// A document holding an m/z array but no intensity array. In "truncated" the last 40 characters
// are cut, so the closing tags go missing after the spectrum's own end tag. The spectrum is still
// reported at L3, then the XML error at L5 with index 0.
const std::string MZ_ONLY = document(array(MZ, F32, NONE, MZ_100_200));
const std::string MS1 = " L3 title=s ms1 mz=0 z=0 ion= pol=? peaks=";

std::string cv(const char* accession, const char* value = "", const char* unit = "")
{
    // The unit is raw attribute text placed after the value, so callers pass it with its leading
    // space, or an empty string for none.
    return std::string("<cvParam accession=\"") + accession + "\" value=\"" + value + "\"" + unit + "/>";
}

// Two uncompressed 32-bit arrays, read as 100:5,200:6.
const std::string PEAKS = array(MZ, F32, NONE, MZ_100_200) + array(INTENSITY, F32, NONE, INT_5_6);
const std::string LEVEL_1 = cv("MS:1000511", "1"), LEVEL_2 = cv("MS:1000511", "2"), LEVEL_3 = cv("MS:1000511", "3");
const std::string POSITIVE = cv("MS:1000130"), NEGATIVE = cv("MS:1000129");

// A run of spectra, each on a line of its own from line 3 on, with param groups.
std::string run(const std::string& spectra, const std::string& groups = "")
{
    return "<?xml version=\"1.0\"?>\n<mzML>" +
           (groups.empty() ? "" : "<referenceableParamGroupList>" + groups + "</referenceableParamGroupList>") +
           "<run><spectrumList>\n" + spectra + "</spectrumList></run></mzML>\n";
}

std::string spectrum(const char* id, const std::string& params, const std::string& arrays = PEAKS)
{
    // Each spectrum claims two values per array and ends its own line.
    return std::string("<spectrum id=\"") + id + "\" defaultArrayLength=\"2\">" + params + "<binaryDataArrayList>" +
           arrays + "</binaryDataArrayList></spectrum>\n";
}

std::string precursor(const char* mz, const char* charge = "1")
{
    // MS:1000744 carries the m/z and MS:1000041 the charge, which defaults to 1.
    return "<precursorList><precursor><selectedIonList><selectedIon>" + cv("MS:1000744", mz) +
           cv("MS:1000041", charge) + "</selectedIon></selectedIonList></precursor></precursorList>";
}

std::string scan_time(const char* value, const char* unit)
{
    // Units here run as follows: minutes give 1.5 as 90 s, milliseconds give 1500 as 1.5 s, and no
    // unit keeps 2 as 2 s. An hour unit is reported as unknown, and that spectrum is skipped.
    return "<scanList><scan>" + cv("MS:1000016", value, unit) + "</scan></scanList>";
}

std::string group(const char* id, const std::string& params)
{
    return std::string("<referenceableParamGroup id=\"") + id + "\">" + params + "</referenceableParamGroup>";
}

std::string group_ref(const char* id)
{
    return std::string("<referenceableParamGroupRef ref=\"") + id + "\"/>";
}

const std::string TWO_SPECTRA =
    run(spectrum("a", LEVEL_2 + precursor("150")) + spectrum("b", LEVEL_2 + precursor("150")));
const std::string PEAKS_TEXT = "100:5,200:6";  // PEAKS as the digest writes them
const std::string MZ_ONLY_ARRAY = array(MZ, F32, NONE, MZ_100_200);

// Each case's input and the exact digest expected. huge_length_zlib claims 1e12 values but is
// reported as shorter than its length. binary_junk is built with an explicit length of 10, so that
// the NUL byte stays in the input.
const Case CASES[] = {
    {"indexed_64_bit_and_zlib", document(array(MZ, F64, NONE, MZ_64) + array(INTENSITY, F32, ZLIB, INT_5_6_ZLIB)),
     "#1" + MS1 + "100.25:5,200.5:6\n"},
    {"bad_base64", document(array(MZ, F32, NONE, "AAD!QgAASEM=") + array(INTENSITY, F32, NONE, INT_5_6)),
     "!1 L3 array is not base64\n"},
    {"not_zlib", document(array(MZ, F32, ZLIB, MZ_100_200) + array(INTENSITY, F32, NONE, INT_5_6)),
     "!1 L3 array is not zlib data of its length\n"},
    {"numpress", document(array(MZ, F64, "MS:1002312", MZ_64) + array(INTENSITY, F32, NONE, INT_5_6)),
     "!1 L3 unsupported array encoding MS:1002312\n"},
    {"no_width", document(array(MZ, NONE, NONE, MZ_64) + array(INTENSITY, F32, NONE, INT_5_6)),
     "!1 L3 array without its float width\n"},
    {"longer_than_data", document(array(MZ, F32, NONE, MZ_100_200) + array(INTENSITY, F32, NONE, INT_5_6), "3"),
     "!1 L3 array is shorter than its length\n"},
    {"huge_length_zlib", document(array(MZ, F32, ZLIB, INT_5_6_ZLIB) + array(INTENSITY, F32, ZLIB, INT_5_6_ZLIB),
                                  "1000000000000"),
     "!1 L3 array is shorter than its length\n"},
    {"intensity_missing", MZ_ONLY,
     "!1 L3 spectrum without its m/z or intensity array\n"},
    {"nan_intensity", document(array(MZ, F32, NONE, MZ_100_200) + array(INTENSITY, F32, NONE, INT_5_NAN)),
     "!1 L3 peak is not finite\n"},
    // Cut after the spectrum's end tag: the spectrum is whole and reported for its own fault.
    {"truncated", MZ_ONLY.substr(0, MZ_ONLY.size() - 40),
     "!1 L3 spectrum without its m/z or intensity array\n!0 L5 not well-formed XML: Start-end tags mismatch\n"},
    {"truncated_in_second_spectrum", TWO_SPECTRA.substr(0, TWO_SPECTRA.find("spectrum id=\"b\"") + 60),
     "#1 L3 title=a ms2 mz=150 z=1 ion= pol=? peaks=" + PEAKS_TEXT +
         "\n!0 L4 not well-formed XML: Error parsing element attribute\n"},
    {"documents_joined", TWO_SPECTRA + TWO_SPECTRA,
     "#1 L3 title=a ms2 mz=150 z=1 ion= pol=? peaks=" + PEAKS_TEXT +
         "\n#2 L4 title=b ms2 mz=150 z=1 ion= pol=? peaks=" + PEAKS_TEXT + "\n#3 L8 title=a ms2 mz=150 z=1 ion= pol=? peaks=" + PEAKS_TEXT +
         "\n#4 L9 title=b ms2 mz=150 z=1 ion= pol=? peaks=" + PEAKS_TEXT + "\n"},
    {"param_groups", run(spectrum("a", group_ref("ms2neg") + precursor("150"),
                                  "<binaryDataArray>" + group_ref("f32") + cv(MZ) + "<binary>" + MZ_100_200 +
                                      "</binary></binaryDataArray><binaryDataArray>" + group_ref("f32") + cv(INTENSITY) +
                                      "<binary>" + INT_5_6 + "</binary></binaryDataArray>"),
                         group("ms2neg", LEVEL_2 + NEGATIVE) + group("f32", cv(F32) + cv(NONE))),
     "#1 L3 title=a ms2 mz=150 z=-1 ion= pol=- peaks=" + PEAKS_TEXT + "\n"},
    {"signed_negative_charge", run(spectrum("a", LEVEL_2 + NEGATIVE + precursor("150", "-1"))),
     "#1 L3 title=a ms2 mz=150 z=-1 ion= pol=- peaks=" + PEAKS_TEXT + "\n"},
    {"two_intensity_arrays", run(spectrum("a", LEVEL_1, PEAKS + array(INTENSITY, F32, NONE, INT_5_6))),
     "!1 L3 two intensity arrays\n"},
    {"two_widths", run(spectrum("a", LEVEL_1, array(MZ, F32, NONE, MZ_100_200) +
                                             "<binaryDataArray>" + cv(INTENSITY) + cv(F32) + cv(F64) + cv(NONE) +
                                             "<binary>" + INT_5_6 + "</binary></binaryDataArray>")),
     "!1 L3 array with two float widths\n"},
    {"predicting_compression", run(spectrum("a", LEVEL_1, array(MZ, F32, ZLIB, INT_5_6_ZLIB) +
                                                          array(INTENSITY, F32, "MS:1003090", INT_5_6_ZLIB))),
     "!1 L3 unsupported array encoding MS:1003090\n"},
    {"retention_time_units",
     run(spectrum("a", LEVEL_1 + scan_time("1.5", " unitName=\"minute\"")) +
         spectrum("b", LEVEL_1 + scan_time("1500", " unitAccession=\"UO:0000028\" unitName=\"millisecond\"")) +
         spectrum("c", LEVEL_1 + scan_time("2", "")) +
         spectrum("d", LEVEL_1 + scan_time("2", " unitAccession=\"UO:0000032\" unitName=\"hour\""))),
     "#1 L3 title=a ms1 mz=0 z=0 ion= pol=? rt=90 peaks=" + PEAKS_TEXT +
         "\n#2 L4 title=b ms1 mz=0 z=0 ion= pol=? rt=1.5 peaks=" + PEAKS_TEXT + "\n#3 L5 title=c ms1 mz=0 z=0 ion= pol=? rt=2 peaks=" + PEAKS_TEXT +
         "\n!4 L6 retention time in an unknown unit\n"},
    // A survey scan pairs with the MS2 scan after it, not with one of the other polarity nor
    // with an MS3 scan.
    {"survey_pairing",
     run(spectrum("s", LEVEL_1 + POSITIVE) + spectrum("a", LEVEL_2 + POSITIVE + precursor("100.2")) +
         spectrum("b", LEVEL_2 + NEGATIVE + precursor("100.2")) +
         spectrum("c", LEVEL_3 + POSITIVE + precursor("100.2"))),
     "#1 L3 title=s ms1 mz=0 z=0 ion= pol=+ peaks=" + PEAKS_TEXT +
         "\n#2 L4 title=a ms2 mz=100.2 z=1 ion= pol=+ peaks=" + PEAKS_TEXT + " ms1=100:5\n#3 L5 title=b ms2 mz=100.2 z=-1 ion= pol=- peaks=" + PEAKS_TEXT +
         "\n#4 L6 title=c ms3 mz=100.2 z=1 ion= pol=+ peaks=" + PEAKS_TEXT + "\n"},
    // A faulty MS2 scan leaves the survey scan to the next; an empty survey scan is read and
    // pairs nothing.
    {"survey_pairing_past_a_fault_and_an_empty_scan",
     run(spectrum("s", LEVEL_1) + spectrum("a", LEVEL_2 + precursor("100.2"), MZ_ONLY_ARRAY) +
         spectrum("b", LEVEL_2 + precursor("100.2")) +
         "<spectrum id=\"e\" defaultArrayLength=\"0\">" + LEVEL_1 + "</spectrum>\n" +
         spectrum("c", LEVEL_2 + precursor("100.2"))),
     "#1 L3 title=s ms1 mz=0 z=0 ion= pol=? peaks=" + PEAKS_TEXT +
         "\n!2 L4 spectrum without its m/z or intensity array\n#3 L5 title=b ms2 mz=100.2 z=1 ion= pol=? peaks=" +
         PEAKS_TEXT + " ms1=100:5\n#4 L6 title=e ms1 mz=0 z=0 ion= pol=? peaks=\n#5 L7 title=c ms2 mz=100.2 z=1 ion= "
         "pol=? peaks=" + PEAKS_TEXT + "\n"},
    {"other_xml", "<?xml version=\"1.0\"?>\n<html/>\n", "!0 L0 no mzML element\n"},
    {"binary_junk", std::string("<mzML>\x01\x02\0\xff", 10), "!0 L1 not well-formed XML: Start-end tags mismatch\n"},
};

// Each instance is named after its case's name field, which must stay a valid test name.
INSTANTIATE_TEST_SUITE_P(Documents, MzmlDocuments, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
