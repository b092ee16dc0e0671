// The notations of resolution, analyser, peak width and measured peaks, and the score of a
// centroided pattern against measured peaks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "masstools/formula_parser.h"
#include "masstools/peak_list.h"

namespace {

using namespace masstools;

// The text is R or R@reference, with blanks allowed around each part. The reference defaults to
// 200, and exponent notation reads on either side. Only R and the reference are set: the analyser
// stays tof and fixed_fwhm stays 0.
TEST(ResolutionText, Reads)
{
    const struct {
        const char* text;
        double r;
        double reference;
    } cases[] = {
        {"60000", 60000, 200},  {"60000@200", 60000, 200}, {" 140000 @ 400 ", 140000, 400},
        {"1e5@1e3", 1e5, 1000}, {"0.5", 0.5, 200},         {"100000000", 1e8, 200},
    };
    for (const auto& c : cases) {
        const ResolutionParse r = parse_resolution(c.text);
        ASSERT_EQ(r.error, ResolutionError::none) << c.text;
        // Exact equality: the numbers read must be the very doubles written.
        EXPECT_EQ(r.model.resolving_power, c.r) << c.text;
        EXPECT_EQ(r.model.reference_mz, c.reference) << c.text;
        EXPECT_EQ(r.model.analyser, Analyser::tof) << c.text;
        EXPECT_EQ(r.model.fixed_fwhm, 0.0) << c.text;
    }
}

// Number faults point at 0. Reference faults point at the reference text after '@' and any blanks:
// the x at 9 in " 60000 @ x", and the end at 6 in "60000@". A leading minus reads and then fails
// the range, while a leading plus does not read at all. Zero, negatives, the subnormal and
// anything above 1e8 are out of range.
TEST(ResolutionText, Errors)
{
    const struct {
        const char* text;
        ResolutionError error;
        std::size_t position;
    } cases[] = {
        {"", ResolutionError::empty, 0},
        {"  ", ResolutionError::empty, 0},
        {"0", ResolutionError::out_of_range, 0},
        {"-60000", ResolutionError::out_of_range, 0},
        {"100000001", ResolutionError::out_of_range, 0},
        // A subnormal R made every width infinite (found by the fuzzer).
        {"3e-315", ResolutionError::out_of_range, 0},
        {"abc", ResolutionError::bad_number, 0},
        {"60k", ResolutionError::bad_number, 0},
        {"+60000", ResolutionError::bad_number, 0},
        {"nan", ResolutionError::not_finite, 0},
        {"inf", ResolutionError::not_finite, 0},
        {"1e999", ResolutionError::not_finite, 0},
        {"@200", ResolutionError::bad_number, 0},
        {"60000@", ResolutionError::bad_reference, 6},
        {"60000@0", ResolutionError::bad_reference, 6},
        {"60000@-200", ResolutionError::bad_reference, 6},
        {"60000@nan", ResolutionError::bad_reference, 6},
        {"60000@200@400", ResolutionError::bad_reference, 6},
        {" 60000 @ x", ResolutionError::bad_reference, 9},
    };
    for (const auto& c : cases) {
        const ResolutionParse r = parse_resolution(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
    }
}

// Names match regardless of case and surrounding blanks, and ft-icr reads as fticr. On failure,
// the expected analyser is the tof that was set before the call.
TEST(AnalyserAndWidthText, ReadsAndRefuses)
{
    const struct {
        const char* text;
        ResolutionError error;
        Analyser analyser;
    } analysers[] = {
        {"tof", ResolutionError::none, Analyser::tof},       {"Orbitrap", ResolutionError::none, Analyser::orbitrap},
        {"FTICR", ResolutionError::none, Analyser::fticr},   {" ft-icr ", ResolutionError::none, Analyser::fticr},
        {"quadrupole", ResolutionError::unknown_analyser, Analyser::tof}, {"", ResolutionError::empty, Analyser::tof},
    };
    for (const auto& c : analysers) {
        Analyser analyser = Analyser::tof;
        EXPECT_EQ(parse_analyser(c.text, analyser).error, c.error) << c.text;
        EXPECT_EQ(analyser, c.analyser) << c.text;
    }
    // Widths run from 1e-6 to 100 inclusive. A unit after the number does not read, and on every
    // error fixed_fwhm is 0.
    const struct {
        const char* text;
        ResolutionError error;
        double fwhm;
    } widths[] = {
        {"0.005", ResolutionError::none, 0.005},       {" 1e-6 ", ResolutionError::none, 1e-6},
        {"100", ResolutionError::none, 100.0},         {"0", ResolutionError::out_of_range, 0},
        {"9e-7", ResolutionError::out_of_range, 0},    {"100.5", ResolutionError::out_of_range, 0},
        {"-0.01", ResolutionError::out_of_range, 0},   {"0.01 Da", ResolutionError::bad_number, 0},
        {"inf", ResolutionError::not_finite, 0},       {"", ResolutionError::empty, 0},
    };
    for (const auto& c : widths) {
        const ResolutionParse r = parse_fwhm(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.model.fixed_fwhm, c.fwhm) << c.text;
    }
}

using Peaks = std::vector<MeasuredPeak>;

// ASSERT here returns only from this helper, so a size mismatch skips the element loop, which
// would index past the shorter list. The calling test goes on.
void expect_peaks(const PeakListResult& r, const Peaks& peaks, const std::string& name)
{
    ASSERT_EQ(r.error, PeakListError::none) << name;
    ASSERT_EQ(r.peaks.size(), peaks.size()) << name;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        EXPECT_EQ(r.peaks[i].mz, peaks[i].mz) << name;
        EXPECT_EQ(r.peaks[i].intensity, peaks[i].intensity) << name;
    }
}

// Fields are m/z:intensity pairs separated by commas, and they come back sorted by m/z. A zero
// intensity is kept beside a positive one, but a list with no positive intensity has no peaks.
// Positions point at the faulty field or value: a trailing comma's empty field at 10, and past a
// blank the value itself ("301.1: -1" at 7). A percent sign does not read.
TEST(PeakList, ReadsAndRefuses)
{
    const struct {
        const char* text;
        PeakListError error;
        std::size_t position;
        Peaks peaks;
    } cases[] = {
        {"301.1410:100,302.1443:17.4,303.1368:1.2", PeakListError::none, 0,
         {{301.1410, 100}, {302.1443, 17.4}, {303.1368, 1.2}}},
        {" 302.1443 : 17.4 ,\t301.1410:100 ", PeakListError::none, 0, {{301.1410, 100}, {302.1443, 17.4}}},
        {"301.1:0,302.1:5e3", PeakListError::none, 0, {{301.1, 0}, {302.1, 5000}}},
        {"", PeakListError::no_peaks, 0, {}},
        {"301.1:0", PeakListError::no_peaks, 0, {}},
        {"301.1", PeakListError::missing_colon, 0, {}},
        {"301.1:100,", PeakListError::missing_colon, 10, {}},
        {"301.1:100,,302:1", PeakListError::missing_colon, 10, {}},
        {":100", PeakListError::bad_mz, 0, {}},
        {"0:100", PeakListError::bad_mz, 0, {}},
        {"-301:100", PeakListError::bad_mz, 0, {}},
        {"nan:100", PeakListError::bad_mz, 0, {}},
        {"301.1:100,x:5", PeakListError::bad_mz, 10, {}},
        {"301.1:", PeakListError::bad_intensity, 6, {}},
        {"301.1: -1", PeakListError::bad_intensity, 7, {}},
        {"301.1:inf", PeakListError::bad_intensity, 6, {}},
        {"301.1:1e400", PeakListError::bad_intensity, 6, {}},
        {"301.1:12%", PeakListError::bad_intensity, 6, {}},
    };
    for (const auto& c : cases) {
        const PeakListResult r = parse_peak_list(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
        EXPECT_EQ(r.line, 0u) << c.text;
        if (c.error == PeakListError::none)
            expect_peaks(r, c.peaks, c.text);
        else
            EXPECT_TRUE(r.peaks.empty()) << c.text;
    }
}

// Each line holds one peak, its two fields parted by tabs, blanks, commas or semicolons, and CR LF
// is accepted. Text lines before the first peak, lines starting with # and blank lines are
// skipped, but text after the peaks is an error. Lines count from 1: no_peaks names the last line
// read, or 0 for empty text. A decimal comma splits a line into three fields.
TEST(PeakFile, ReadsAndRefuses)
{
    const Peaks two = {{301.141, 100}, {302.1443, 17.4}};
    const struct {
        const char* name;
        const char* text;
        PeakListError error;
        std::size_t line;
        Peaks peaks;
    } cases[] = {
        {"tabs", "301.141\t100\n302.1443\t17.4\n", PeakListError::none, 0, two},
        {"blanks, no final newline", "  301.141   100\n302.1443 17.4", PeakListError::none, 0, two},
        {"commas and CR LF", "301.141,100\r\n302.1443, 17.4\r\n", PeakListError::none, 0, two},
        {"semicolons", "301.141;100\n302.1443;17.4\n", PeakListError::none, 0, two},
        {"title, header and comments", "Spectrum 12\nm/z\tIntensity\n# centroided\n\n301.141\t100\n# end\n302.1443\t17.4\n\n",
         PeakListError::none, 0, two},
        {"empty", "", PeakListError::no_peaks, 0, {}},
        {"header only", "m/z intensity\n", PeakListError::no_peaks, 1, {}},
        {"all zero", "301.141 0\n302.1 0\n", PeakListError::no_peaks, 2, {}},
        {"one column", "301.141\t100\n302.1443\n", PeakListError::bad_fields, 2, {}},
        {"three columns", "301.141\t100\t60000\n", PeakListError::bad_fields, 1, {}},
        {"decimal commas", "301,141;100\n", PeakListError::bad_fields, 1, {}},
        {"text after the peaks", "301.141 100\nend of list\n", PeakListError::bad_fields, 2, {}},
        {"unreadable m/z", "301.141 100\n302.1.4 17\n", PeakListError::bad_mz, 2, {}},
        {"zero m/z", "0 100\n", PeakListError::bad_mz, 1, {}},
        {"unreadable intensity", "\n301.141 1OO\n", PeakListError::bad_intensity, 2, {}},
        {"negative intensity", "301.141 100\n302.1 -3\n", PeakListError::bad_intensity, 2, {}},
        {"infinite intensity", "301.141 inf\n", PeakListError::bad_intensity, 1, {}},
    };
    for (const auto& c : cases) {
        const PeakListResult r = parse_peak_file(c.text);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.line, c.line) << c.name;
        if (c.error == PeakListError::none)
            expect_peaks(r, c.peaks, c.name);
        else
            EXPECT_TRUE(r.peaks.empty()) << c.name;
    }
}

// The candidate's own centroids score 1; each kind of disagreement lowers it.
TEST(ExactScore, LowersForEveryDisagreement)
{
    const ElementTable table;
    const CentroidPattern pattern =
        centroid_pattern(parse_formula("C15H20O3S", table).formula, table, resolving_power(60000, 200, Analyser::orbitrap));
    ASSERT_EQ(pattern.error, FineError::none);
    Peaks own;
    for (const Centroid& c : pattern.centroids)
        if (c.percent >= 0.5)
            own.push_back(MeasuredPeak{c.mz, c.percent * 37.0});
    // At least four peaks, so p[1] exists for weaker_second.
    ASSERT_GE(own.size(), 4u);

    // Moves every m/z up by ppm parts per million.
    auto shifted = [&](double ppm) {
        Peaks p = own;
        for (MeasuredPeak& peak : p)
            peak.mz *= 1 + ppm * 1e-6;
        return p;
    };
    auto weaker_second = [&] {
        Peaks p = own;
        p[1].intensity *= 0.5;
        return p;
    };
    auto with_extra = [&] {
        Peaks p = own;
        // A peak half a mass unit above M, at a fifth of its intensity, that no centroid explains.
        p.push_back(MeasuredPeak{own[0].mz + 0.5, own[0].intensity * 0.2});
        return p;
    };
    // Drops the peak 1.99580 above M, the 34S minus 32S mass difference, within 0.001.
    auto without_34s = [&] {
        Peaks p;
        for (const MeasuredPeak& peak : own)
            if (std::fabs(peak.mz - own[0].mz - 1.99580) > 0.001)
                p.push_back(peak);
        return p;
    };
    // With a 5 ppm window, a 2 ppm shift gives z_mass = 2 / 5 = 0.4 and a score of exp(-0.08),
    // about 0.923. At 6 ppm nothing matches, so every measured peak is unexplained and every kept
    // centroid is missing.
    const struct {
        const char* name;
        Peaks measured;
        double low, high;
        std::size_t matched, unexplained, missing;
    } cases[] = {
        {"its own centroids", own, 1.0 - 1e-12, 1.0, own.size(), 0, 0},
        {"2 ppm off", shifted(2.0), 0.92, 0.93, own.size(), 0, 0},  // exp(-0.4^2 / 2)
        {"outside the tolerance", shifted(6.0), 0.0, 1e-6, 0, own.size(), own.size()},
        {"a weaker M+1", weaker_second(), 0.0, 0.999, own.size(), 0, 0},
        {"a peak it does not explain", with_extra(), 0.0, 0.9, own.size(), 1, 0},
        {"its 34S not measured", without_34s(), 0.0, 0.99, own.size() - 1, 0, 1},
    };
    for (const auto& c : cases) {
        const ExactScore s = exact_pattern_score(pattern.centroids, c.measured, {5.0, 0.5});
        EXPECT_GE(s.score, c.low) << c.name;
        EXPECT_LE(s.score, c.high) << c.name;
        EXPECT_EQ(s.matched, c.matched) << c.name;
        EXPECT_EQ(s.unexplained, c.unexplained) << c.name;
        EXPECT_EQ(s.missing, c.missing) << c.name;
    }
    // With no centroids or no measured peaks, the score is 0.
    EXPECT_EQ(exact_pattern_score({}, own).score, 0.0);
    EXPECT_EQ(exact_pattern_score(pattern.centroids, {}).score, 0.0);

    // With a match factor, a peak past the tolerance still matches and costs by its distance:
    // the score falls smoothly instead of dropping to 0 at the window's edge.
    const struct {
        const char* name;
        Peaks measured;
        double factor;
        double score;  // exp(-z_mass^2 / 2) with every peak shifted alike, or 0
        std::size_t matched;
    } factored[] = {
        {"inside the window", shifted(2.0), 3.0, std::exp(-0.5 * 0.4 * 0.4), own.size()},
        {"just outside it", shifted(6.0), 3.0, std::exp(-0.5 * 1.2 * 1.2), own.size()},
        {"outside three windows", shifted(16.0), 3.0, 0.0, 0},
        {"below 1 counts as 1", shifted(6.0), 0.5, 0.0, 0},
        {"NaN counts as 1", shifted(6.0), std::nan(""), 0.0, 0},
    };
    // The third option is the match factor. At 3, a 6 ppm shift still matches with z_mass = 1.2,
    // giving exp(-0.72), about 0.487, while 16 ppm, beyond three 5 ppm windows, matches nothing. A
    // factor below 1, or NaN, acts as 1 and leaves 6 ppm unmatched.
    for (const auto& c : factored) {
        const ExactScore s = exact_pattern_score(pattern.centroids, c.measured, {5.0, 0.5, c.factor});
        EXPECT_NEAR(s.score, c.score, 1e-4) << c.name;  // z_mass is relative to the shifted m/z
        EXPECT_EQ(s.matched, c.matched) << c.name;
    }
}

}  // namespace
