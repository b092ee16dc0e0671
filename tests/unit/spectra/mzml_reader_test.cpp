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
    spectra_test::DigestSink sink;
    masstools::read_spectra(in, "in", sink, format);
    return sink.text;
}

// A 32-bit value as the reader widens it.
std::string f32(float value)
{
    return number(static_cast<double>(value));
}

// The first MS2 scan pairs with the survey scan before it; the second's precursor has no
// survey peak near it.
TEST(MzmlReader, FixtureArraysInEachEncoding)
{
    const std::string id = "title=controllerType=0 controllerNumber=1 scan=";
    const std::string expected =
        "#1 L5 " + id + "1 scans=1 ms1 mz=0 z=0 ion= pol=+ rt=30 peaks=195.0877:1000,196.0911:95.5\n" +  //
        "#2 L14 " + id + "2 scans=2 ms2 mz=195.0877 z=1 ion= pol=+ rt=" + number(0.52 * 60.0) +
        " peaks=" + f32(42.0338f) + ":10," + f32(138.0662f) + ":999 ms1=195.0877:1000,196.0911:95.5\n" +  //
        "#3 L23 " + id + "3 scans=3 ms2 mz=179.0561 z=-2 ion= pol=- rt=" + number(0.6 * 60.0) +
        " peaks=59.0139:50.5,89.0244:1000\n" +  //
        "!4 L32 no precursor m/z\n";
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

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class MzmlDocuments : public testing::TestWithParam<Case> {};

TEST_P(MzmlDocuments, ReadOrReport)
{
    std::istringstream in(GetParam().input);
    EXPECT_EQ(digest_of(in, masstools::SpectrumFormat::mzml), GetParam().expected);
}

const std::string MZ_ONLY = document(array(MZ, F32, NONE, MZ_100_200));
const std::string MS1 = " L3 title=s ms1 mz=0 z=0 ion= pol=? peaks=";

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
    {"truncated", MZ_ONLY.substr(0, MZ_ONLY.size() - 40), "!0 L5 not well-formed XML: Start-end tags mismatch\n"},
    {"other_xml", "<?xml version=\"1.0\"?>\n<html/>\n", "!0 L0 no mzML element\n"},
    {"binary_junk", std::string("<mzML>\x01\x02\0\xff", 10), "!0 L1 not well-formed XML: Start-end tags mismatch\n"},
};

INSTANTIATE_TEST_SUITE_P(Documents, MzmlDocuments, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
