/*
 * Tests read_run_option, which reads one named setting from text into a RunOptions and returns an
 * empty string on success or the words of its refusal, often with the character where reading
 * failed. Several reads build up one RunOptions. resolution_text writes a resolution model back as
 * text.
 */
#include "run_options.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using masstools::cli::read_run_option;
using masstools::cli::resolution_text;
using masstools::cli::RunOptions;

// The words every program and the Python module put after the quoted value.
TEST(ReadRunOption, RefusesInOneSetOfWords)
{
    // "60000@x" fails at character 7, the 'x' after '@'. Zero and 1e9 are out of range as
    // resolving powers, a negative width is out of range, and empty text is "nothing given". A
    // peak list whose only intensity is 0 is refused as a whole, without a position.
    struct Case {
        const char* name;
        const char* text;
        // Empty means the text was accepted.
        std::string why;  // empty: read
    } cases[] = {
        {"resolution", "60000@400", ""},
        {"resolution", "0", "is not a resolving power (out of range at character 1)"},
        {"resolution", "1e9", "is not a resolving power (out of range at character 1)"},
        {"resolution", "nan", "is not a resolving power (not a finite number at character 1)"},
        {"resolution", "60000@x", "is not a resolving power (not an m/z above 0 after '@' at character 7)"},
        {"fwhm", "0.005", ""},
        {"fwhm", "-1", "is not a peak width in Da (out of range at character 1)"},
        {"fwhm", "", "is not a peak width in Da (nothing given at character 1)"},
        {"analyzer", "Orbitrap", ""},
        {"analyzer", "ft-icr", ""},
        {"analyzer", "sector", "is not an analyzer (not tof, orbitrap or fticr at character 1)"},
        {"peaks", "301.1:100,302.1:20", ""},
        {"peaks", "301.1:0", "holds no peak with an intensity"},
    };
    for (const Case& c : cases) {
        // A fresh RunOptions for each case, so no earlier read affects the next.
        RunOptions options;
        EXPECT_EQ(read_run_option(c.name, c.text, options), c.why) << c.name << " " << c.text;
    }
}

TEST(ReadRunOption, KeepsWhatItRead)
{
    // The three reads go into the same RunOptions, and each keeps what the others set.
    RunOptions options;
    ASSERT_EQ(read_run_option("resolution", "120000@400", options), "");
    ASSERT_EQ(read_run_option("analyzer", "FTICR", options), "");
    ASSERT_EQ(read_run_option("peaks", "302:20,301:100", options), "");
    // resolution and peaks are read through -> and *, since they hold a value only once read. fwhm
    // was never read, so it tests false.
    EXPECT_EQ(options.resolution->resolving_power, 120000.0);
    EXPECT_EQ(options.resolution->reference_mz, 400.0);
    // "FTICR" is read regardless of case; "ft-icr" in the cases above is accepted too.
    EXPECT_EQ(options.analyser, masstools::Analyser::fticr);
    ASSERT_EQ(options.peaks->size(), 2u);
    // The peaks were given as 302 then 301, but 301 comes first in the stored list.
    EXPECT_EQ((*options.peaks)[0].mz, 301.0);
    EXPECT_FALSE(options.fwhm);
}

// A resolving power is written as it was typed: whole numbers whole, however large.
TEST(ResolutionText, WritesAWholeResolvingPowerWhole)
{
    // resolving_power with only a power uses m/z 200 and tof, as these cases show. 1e8 is written
    // "100000000", not in scientific form, while 60000.5 and 0.125 keep their fractions.
    struct Case {
        masstools::ResolutionModel model;
        const char* text;
    } cases[] = {
        {masstools::resolving_power(60000), "R 60000 at m/z 200 (tof)"},
        {masstools::resolving_power(100000), "R 100000 at m/z 200 (tof)"},
        {masstools::resolving_power(1e8, 400, masstools::Analyser::orbitrap), "R 100000000 at m/z 400 (orbitrap)"},
        {masstools::resolving_power(60000.5, 200, masstools::Analyser::fticr), "R 60000.5 at m/z 200 (fticr)"},
        {masstools::resolving_power(0.125), "R 0.125 at m/z 200 (tof)"},
        {masstools::fixed_fwhm(0.005), "FWHM 0.005 Da"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(resolution_text(c.model), c.text);
}

}  // namespace
