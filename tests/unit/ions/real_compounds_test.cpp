// Well-known small molecules, each measured as two or three ion types at 5 ppm with m/z
// values computed from the built-in masses: the true formula is always among the
// candidates, and with its own pattern, rounded as an instrument reports it, it is ranked
// first by the pattern score in at least 90 % of the cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ion_test_support.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_rules.h"
#include "masstools/ion_pattern.h"
#include "reference_search.h"

namespace {

// A test compound: a name for the messages, a formula in the finder's symbols, and the ion types
// it is measured as.
struct Compound {
    const char* name;
    const char* formula;
    std::vector<const char*> ions;
};

// Each entry is searched once per listed ion type; every formula must parse with counts_of and lie
// inside the test's ranges to be found.
const Compound COMPOUNDS[] = {
    {"caffeine", "C8H10N4O2", {"[M+H]+", "[M+Na]+", "[2M+H]+"}},
    {"glucose", "C6H12O6", {"[M+Na]+", "[M-H]-", "[M+Cl]-"}},
    {"ibuprofen", "C13H18O2", {"[M-H]-", "[M+Na]+"}},
    {"paracetamol", "C8H9NO2", {"[M+H]+", "[M-H]-", "[2M+H]+"}},
    {"aspirin", "C9H8O4", {"[M-H]-", "[M+Na]+"}},
    {"nicotine", "C10H14N2", {"[M+H]+", "[M+2H]2+"}},
    {"cholesterol", "C27H46O", {"[M+H-H2O]+", "[M+NH4]+", "[M+Na]+"}},
    {"tryptophan", "C11H12N2O2", {"[M+H]+", "[M-H]-"}},
    {"palmitic acid", "C16H32O2", {"[M-H]-", "[M+Na]+"}},
    {"oleic acid", "C18H34O2", {"[M-H]-", "[M+CH3COO]-"}},
    {"arachidonic acid", "C20H32O2", {"[M-H]-", "[M+Na]+"}},
    {"penicillin G", "C16H18N2O4S", {"[M+H]+", "[M-H]-"}},
    {"chloramphenicol", "C11H12Cl2N2O5", {"[M-H]-", "[M+Na]+", "[M+HCOO]-"}},
    {"bromazepam", "C14H10BrN3O", {"[M+H]+", "[M+Na]+"}},
    {"diclofenac", "C14H11Cl2NO2", {"[M-H]-", "[M+H]+"}},
    {"diazepam", "C16H13ClN2O", {"[M+H]+", "[M+Na]+"}},
    {"carbamazepine", "C15H12N2O", {"[M+H]+", "[M+Na]+"}},
    {"metformin", "C4H11N5", {"[M+H]+", "[2M+H]+"}},
    {"morphine", "C17H19NO3", {"[M+H]+", "[M+2H]2+"}},
    {"cocaine", "C17H21NO4", {"[M+H]+", "[M+Na]+"}},
    {"dopamine", "C8H11NO2", {"[M+H]+", "[M+H-H2O]+"}},
    {"serotonin", "C10H12N2O", {"[M+H]+", "[M+H-H2O]+"}},
    {"adenosine", "C10H13N5O4", {"[M+H]+", "[M-H]-", "[M+HCOO]-"}},
    {"citric acid", "C6H8O7", {"[M-H]-", "[M-2H]2-"}},
    {"testosterone", "C19H28O2", {"[M+H]+", "[M+Na]+"}},
    {"cortisol", "C21H30O5", {"[M+H]+", "[M+HCOO]-", "[M+K]+"}},
    {"phenylalanine", "C9H11NO2", {"[M+H]+", "[M-H]-"}},
    {"omeprazole", "C17H19N3O3S", {"[M+H]+", "[M+Na]+"}},
    {"sulfamethoxazole", "C10H11N3O3S", {"[M+H]+", "[M-H]-"}},
    {"furosemide", "C12H11ClN2O5S", {"[M-H]-", "[M+H]+"}},
    {"ketamine", "C13H16ClNO", {"[M+H]+", "[M+Na]+"}},
    {"brompheniramine", "C16H19BrN2", {"[M+H]+", "[M+2H]2+"}},
    {"glutathione", "C10H17N3O6S", {"[M+H]+", "[M-H]-"}},
    {"uric acid", "C5H4N4O3", {"[M-H]-", "[M+H]+"}},
    {"lidocaine", "C14H22N2O", {"[M+H]+", "[M+Na]+"}},
    {"fluoxetine", "C17H18F3NO", {"[M+H]+", "[M+Na]+"}},
    {"triclosan", "C12H7Cl3O2", {"[M-H]-", "[M+Cl]-"}},
    {"bromoxynil", "C7H3Br2NO", {"[M-H]-", "[M+Na]+"}},
    {"ciprofloxacin", "C17H18FN3O3", {"[M+H]+", "[M-H]-"}},
    {"hydrochlorothiazide", "C7H8ClN3O4S2", {"[M-H]-", "[M+Na]+"}},
    {"creatinine", "C4H7N3O", {"[M+H]+", "[2M+H]+"}},
    {"quercetin", "C15H10O7", {"[M+H]+", "[M-H]-"}},
    {"sucrose", "C12H22O11", {"[M+Na]+", "[M+K]+", "[M+Cl]-"}},
    {"cholic acid", "C24H40O5", {"[M-H]-", "[M+Na]+"}},
    {"sphingosine", "C18H37NO2", {"[M+H]+", "[M+H-H2O]+"}},
    {"sildenafil", "C22H30N6O4S", {"[M+H]+", "[M+2H]2+"}},
    {"atorvastatin", "C33H35FN2O5", {"[M+H]+", "[M-H]-"}},
    {"POPC", "C42H82NO8P", {"[M+H]+", "[M+Na]+"}},
};

// The pattern an instrument would report: M+1 and M+2 in percent of M with one decimal,
// and M+3 and M+4 where chlorine or bromine make them strong.
std::vector<masstools::RelativePeak> reported_pattern(const masstools::Composition& counts,
                                                      const masstools::IonType& ion)
{
    // Computed isotope pattern of the whole ion, so the atoms of the adduct count as well.
    const masstools::IonPatternResult computed = masstools::ion_pattern(rows(), counts, ion);
    EXPECT_EQ(computed.error, masstools::PatternScoreError::none);
    // The halogen check uses the ion's atoms, so [M+Cl]- counts as chlorinated even when M itself
    // has no Cl.
    const auto atoms = *masstools::ion_atoms(rows(), counts, ion);
    const bool halogens = atoms.counts[masstools::row_index(masstools::CompRow::Cl)] > 0 ||
                          atoms.counts[masstools::row_index(masstools::CompRow::Br)] > 0;
    std::vector<masstools::RelativePeak> reported;
    // Offsets 1 to 2, or 1 to 4 with Cl or Br; an offset missing from the computed peaks is
    // reported as 0.0, and percents are rounded to one decimal, so 4.56 becomes 4.6.
    for (int k = 1; k <= (halogens ? 4 : 2); ++k) {
        double percent = 0.0;
        for (const auto& p : computed.peaks)
            if (p.offset == k)
                percent = p.percent;
        reported.push_back({k, std::round(percent * 10) / 10});
    }
    return reported;
}

// For each compound and ion: exact m/z, a 5 ppm search, every candidate scored against the truth's
// reported pattern, sorted by score, and a check of whether the truth comes first.
TEST(RealCompounds, TrueFormulaListedAndRankedByItsPattern)
{
    masstools::SearchRequest settings;
    ASSERT_TRUE(set_ranges_from_text("C:0-50 H:0-100 N:0-6 O:0-12 F:0-3 P:0-1 S:0-2 L:0-3 B:0-2", settings));
    const masstools::Tolerance ppm5{5.0, masstools::ToleranceUnit::ppm};
    int cases = 0, first = 0;
    std::size_t candidates = 0;
    // This alphabet is built from the test's ranges and hides the rows() helper inside the loop,
    // while reported_pattern still uses the helper's default-range alphabet.
    const masstools::Alphabet rows = masstools::rows_alphabet(settings.ranges);
    for (const Compound& compound : COMPOUNDS) {
        const masstools::Composition truth = counts_of(compound.formula);
        for (const char* name : compound.ions) {
            const masstools::IonType ion = ion_of(name);
            const double mz = masstools::ion_mz(ion, masstools::formula_mass(truth, 0.0));
            std::vector<masstools::IonMatch> matches = ion_matches(settings, ion, mz, ppm5);
            const auto measured = reported_pattern(truth, ion);
            for (auto& m : matches)
                m.score = masstools::pattern_score(rows, m.counts, ion, measured).score;
            masstools::order_matches(matches, masstools::CandidateOrder::score);
            ++cases;
            candidates += matches.size();
            // The score stays −1.0 when the truth is not among the matches, which the assertion
            // below reports as not listed.
            double truth_score = -1.0;
            for (const auto& m : matches)
                if (m.counts == row_counts(truth))
                    truth_score = m.score;
            ASSERT_GE(truth_score, 0.0) << compound.name << " " << name << " not listed";
            // First only when every other candidate scores lower.
            const bool ranked_first =
                matches[0].counts == row_counts(truth) && (matches.size() == 1 || matches[1].score < truth_score);
            first += ranked_first;
            // Misses are printed with the formula that won, to show which candidates beat the
            // truth.
            if (!ranked_first)
                std::printf("  %s %s: %s scores %.4f, %s %.4f\n", compound.name, name, compound.formula, truth_score,
                            formula_of(matches[0].counts).c_str(), matches[0].score);
        }
    }
    std::printf("  ranked first in %d of %d cases (%.1f %%), %.1f candidates per search\n", first, cases,
                100.0 * first / cases, static_cast<double>(candidates) / cases);
    // Keeps the table itself honest: at least 30 compounds, and the first one measured as at least
    // two ions.
    EXPECT_GE(static_cast<int>(COMPOUNDS->ions.size()), 2);
    EXPECT_GE(std::size(COMPOUNDS), 30u);
    // At least 90 % ranked first, in integers: with 99 cases, 90 firsts pass (900 ≥ 891) and 89
    // fail (890 < 891).
    EXPECT_GE(first * 10, cases * 9);
}

}  // namespace
