// A ranked spectrum as each format prints it: annotated peaks as rows of their own that
// repeat their candidate, a candidate without an explained peak and a spectrum without a
// candidate kept as one row, and a limit that cut the candidates shown in every format.
#include "report/spectra.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using masstools::cli::Format;

// The title holds a comma and double quotes, so the csv row must quote it and double the quotes,
// and the json must escape them.
masstools::Spectrum spectrum()
{
    masstools::Spectrum s;
    s.source = "a.mgf";
    s.line = 7;
    s.title = "caffeine, \"one\"";
    s.precursor_mz = 195.0877;
    s.ion_type = "[M+H]+";
    // Pairs of m/z and intensity. They match the m/z and intensity of the annotations below.
    s.peaks = {{138.0662, 999.0}, {110.0713, 120.0}};
    return s;
}

// The best candidate explains both peaks. The second is a copy of it with a new rank, formula and
// score, no explained or annotated peaks, and two parts raised, so the rows show which fields
// belong to each candidate.
masstools::SpectrumRanking ranking()
{
    masstools::SpectrumRanking r;
    masstools::RankedCandidate best;
    best.rank = 1;
    best.formula = "C8H10N4O2";
    best.ion = "[M+H]+";
    best.error_ppm = 0.25;
    best.score = 0.75;
    best.parts = {0.5, 0.875, 0.9, 2.0, 0.125};
    best.explained_peaks = 2;
    best.peaks = 2;
    // Each annotation holds the peak index, m/z, intensity, fragment, loss and two numbers. The
    // first of the two is the ppm error that text, tsv and json print; the last one (-0.07, 0.14)
    // appears in none of the expected outputs.
    best.annotations = {{0, 138.0662, 999.0, "C6H8N3O", "C2H3NO", -0.5, -0.07},
                        {1, 110.0713, 120.0, "C5H8N3", "C3H3NO2", 1.25, 0.14}};
    masstools::RankedCandidate second = best;
    second.rank = 2;
    second.formula = "C6H16FN2PSi";
    second.score = 0.25;
    second.explained_peaks = 0;
    // These reach the unshown_elements and hypervalent columns as 3 and 1 in the second
    // candidate's rows.
    second.parts.unshown_elements = 3.0;
    second.parts.hypervalent = 1.0;
    second.annotations.clear();
    r.candidates = {best, second};
    // Five found against two kept gives "3 more of 5 candidates not shown (--top)" in the text
    // format.
    r.found = 5;
    // The limit prints in every format: as its own "Limit:" line in text, and in the last
    // candidate column of tsv, csv and json.
    r.limit = "kept 1000 candidates";
    return r;
}

// annotate turns on the peak rows. A case without candidates clears them and sets found to 0.
struct Case {
    const char* what;
    Format format;
    bool annotate;
    bool candidates;
    const char* expected;
};

// The candidate rows repeat the spectrum and score columns. In tsv, an annotated candidate takes
// one row per annotated peak, ending in the peak's m/z, intensity (999 with no decimals),
// fragment, loss and ppm error. The candidate with no annotation keeps one row ending in five
// empty fields, and the csv row with no candidate leaves every candidate column empty but still
// ends with the limit.
const Case CASES[] = {
    {"text, annotated", Format::text, true, true,
     "Spectrum 4: caffeine, \"one\"\n"
     "  a.mgf line 7, precursor m/z 195.0877 [M+H]+\n"
     "  rank  formula      ion        score  explained  intensity   error (ppm)\n"
     "     1  C8H10N4O2    [M+H]+    0.7500     2 of 2     90.0 %          0.25\n"
     "        m/z 138.0662  intensity 999.0  C6H8N3O (loss C2H3NO)  -0.50 ppm\n"
     "        m/z 110.0713  intensity 120.0  C5H8N3 (loss C3H3NO2)  1.25 ppm\n"
     "     2  C6H16FN2PSi  [M+H]+    0.2500     0 of 2     90.0 %          0.25\n"
     "  3 more of 5 candidates not shown (--top).\n"
     "  Limit: kept 1000 candidates\n\n"},
    {"text, no candidate", Format::text, false, false,
     "Spectrum 4: caffeine, \"one\"\n"
     "  a.mgf line 7, precursor m/z 195.0877 [M+H]+\n"
     "  No candidate formula.\n"
     "  Limit: kept 1000 candidates\n\n"},
    {"tsv, annotated", Format::tsv, true, true,
     "4\tcaffeine, \"one\"\t195.0877\t[M+H]+\t1\tC8H10N4O2\t0.75\t0.5\t0.875\t0.9\t2\t0.125\t0\t0\t2\t2\t0.25\tkept 1000 candidates\t"
     "138.0662\t999\tC6H8N3O\tC2H3NO\t-0.5\n"
     "4\tcaffeine, \"one\"\t195.0877\t[M+H]+\t1\tC8H10N4O2\t0.75\t0.5\t0.875\t0.9\t2\t0.125\t0\t0\t2\t2\t0.25\tkept 1000 candidates\t"
     "110.0713\t120\tC5H8N3\tC3H3NO2\t1.25\n"
     "4\tcaffeine, \"one\"\t195.0877\t[M+H]+\t2\tC6H16FN2PSi\t0.25\t0.5\t0.875\t0.9\t2\t0.125\t3\t1\t0\t2\t0.25\tkept 1000 candidates"
     "\t\t\t\t\t\n"},
    {"csv, no candidate", Format::csv, false, false,
     "4,\"caffeine, \"\"one\"\"\",195.0877,[M+H]+,,,,,,,,,,,,,,kept 1000 candidates\n"},
    {"json, not annotated", Format::json, false, true,
     "{\"spectrum\":4,\"title\":\"caffeine, \\\"one\\\"\",\"precursor_mz\":195.0877,\"ion\":\"[M+H]+\",\"rank\":1,"
     "\"formula\":\"C8H10N4O2\",\"score\":0.75,\"mass_score\":0.5,\"msms_score\":0.875,\"explained_intensity\":0.9,"
     "\"relations\":2,\"specificity\":0.125,\"unshown_elements\":0,\"hypervalent\":0,\"explained_peaks\":2,\"peaks\":2,\"error_ppm\":0.25,\"limit\":\"kept 1000 candidates\"}\n"
     "{\"spectrum\":4,\"title\":\"caffeine, \\\"one\\\"\",\"precursor_mz\":195.0877,\"ion\":\"[M+H]+\",\"rank\":2,"
     "\"formula\":\"C6H16FN2PSi\",\"score\":0.25,\"mass_score\":0.5,\"msms_score\":0.875,\"explained_intensity\":0.9,"
     "\"relations\":2,\"specificity\":0.125,\"unshown_elements\":3,\"hypervalent\":1,\"explained_peaks\":0,\"peaks\":2,\"error_ppm\":0.25,\"limit\":\"kept 1000 candidates\"}\n"},
};

TEST(SpectraReport, EachFormat)
{
    for (const Case& c : CASES) {
        masstools::SpectrumRanking r = ranking();
        if (!c.candidates) {
            r.candidates.clear();
            r.found = 0;
        }
        std::string out;
        // The spectrum number is 4; it appears in the text heading and as the first field of every
        // delimited and json row.
        emfind::append_spectrum(out, c.format, 4, spectrum(), r, c.annotate);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(SpectraReport, HeaderRowOfTheDelimitedFormatsOnly)
{
    // The csv header names the 18 columns of a row that has no peak columns.
    EXPECT_EQ(emfind::spectra_header(Format::csv, false),
              "spectrum,title,precursor_mz,ion,rank,formula,score,mass_score,msms_score,explained_intensity,relations,specificity,"
              "unshown_elements,hypervalent,explained_peaks,peaks,error_ppm,limit\n");
    EXPECT_EQ(emfind::spectra_header(Format::tsv, true).substr(0, 9), "spectrum\t");
    // With annotate true, the tsv header gains the five peak columns.
    EXPECT_TRUE(emfind::spectra_header(Format::tsv, true).ends_with("\tpeak_mz\tpeak_intensity\tfragment\tloss\tpeak_error_ppm\n"));
    // Text and json write no header row, so their header is empty.
    EXPECT_EQ(emfind::spectra_header(Format::text, true), "");
    EXPECT_EQ(emfind::spectra_header(Format::json, true), "");
}

}  // namespace
