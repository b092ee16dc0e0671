// Every MassBank record of data/massbank/ (real records, their attribution kept in each) read
// with its precursor m/z, ion type, ion mode and peak count, as the record's own lines give
// them, read here by a plain search for each line.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "masstools/spectra.h"

namespace {

// Keeps spectra and problems in the order the reader reports them, so that spectra can be matched
// to the sorted file list by index.
struct Collected : masstools::SpectrumSink {
    std::vector<masstools::Spectrum> spectra;
    std::vector<masstools::SpectrumProblem> problems;
    void spectrum(const masstools::Spectrum& s) override { spectra.push_back(s); }
    void problem(const masstools::SpectrumProblem& p) override { problems.push_back(p); }
};

// What a record's own lines say, to be compared with what the reader made of it.
struct Record {
    std::string accession;
    double precursor_mz = 0.0;
    std::string ion_type;
    masstools::Polarity polarity = masstools::Polarity::unknown;
    std::size_t peaks = 0;
};

// The value after "tag" on the line that starts with it.
std::string value_of(const std::string& path, const std::string& tag)
{
    // rfind with position 0 matches only at the start of a line, and the first matching line wins.
    // The value is the rest of the line, so each tag carries its trailing space.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(tag, 0) == 0)
            return line.substr(tag.size());
    // A missing tag fails the test but returns an empty string, so the other fields are still
    // compared.
    ADD_FAILURE() << path << " has no " << tag;
    return {};
}

Record record_of(const std::string& path)
{
    Record r;
    r.accession = value_of(path, "ACCESSION: ");
    r.precursor_mz = std::strtod(value_of(path, "MS$FOCUSED_ION: PRECURSOR_M/Z ").c_str(), nullptr);
    r.ion_type = value_of(path, "MS$FOCUSED_ION: PRECURSOR_TYPE ");
    const std::string mode = value_of(path, "AC$MASS_SPECTROMETRY: ION_MODE ");
    // Any mode but POSITIVE is taken as negative.
    r.polarity = mode == "POSITIVE" ? masstools::Polarity::positive : masstools::Polarity::negative;
    // std::stoul throws on an empty or non-numeric value, which ends the test rather than
    // comparing zero.
    r.peaks = std::stoul(value_of(path, "PK$NUM_PEAK: "));
    return r;
}

TEST(MassbankRecords, EveryRecordReadsAsItsLinesSay)
{
    const std::filesystem::path folder = SPECTRA_TEST_DATA "/massbank";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    // Sorting by path pairs file i with spectrum i; this relies on the reader walking the folder
    // in the same sorted order.
    std::sort(files.begin(), files.end());
    // Exactly 160 records, so that a record dropped from or added to the folder is noticed.
    ASSERT_EQ(files.size(), 160u);

    Collected read;
    const std::filesystem::path paths[] = {folder};
    masstools::read_spectrum_files(paths, read);
    // The streamed message is built only when the expectation fails, that is when problems is not
    // empty, so front() has an element.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front().source << ": " << read.problems.front().message;
    ASSERT_EQ(read.spectra.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Record want = record_of(files[i].string());
        const masstools::Spectrum& got = read.spectra[i];
        SCOPED_TRACE(files[i].filename().string());
        EXPECT_EQ(got.source, files[i].string());
        // Each record is one spectrum starting on its first line.
        EXPECT_EQ(got.index, 1u);
        EXPECT_EQ(got.line, 1u);
        EXPECT_EQ(got.feature_id, want.accession);
        // Exact equality: the reader's parse of the m/z text must give the same double as strtod.
        EXPECT_EQ(got.precursor_mz, want.precursor_mz);
        EXPECT_EQ(got.ion_type, want.ion_type);
        EXPECT_EQ(got.polarity, want.polarity);
        EXPECT_EQ(got.ms_level, 2);
        EXPECT_EQ(got.peaks.size(), want.peaks);
    }
}

TEST(SpectrumFiles, MissingFileIsAProblemAndReadingGoesOn)
{
    Collected read;
    // A missing file first and a real record second, to show that the failure of one path does not
    // stop the next.
    const std::filesystem::path paths[] = {SPECTRA_TEST_DATA "/no-such-file.mgf",
                                           SPECTRA_TEST_DATA "/massbank/MSBNK-CASMI_2016-SM800802.txt"};
    masstools::read_spectrum_files(paths, read);
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].source, paths[0].string());
    EXPECT_EQ(read.problems[0].message, "cannot be opened");
    ASSERT_EQ(read.spectra.size(), 1u);
    EXPECT_EQ(read.spectra[0].feature_id, "MSBNK-CASMI_2016-SM800802");
}

}  // namespace
