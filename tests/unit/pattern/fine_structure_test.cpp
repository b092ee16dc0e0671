// Fine isotope structure against the plain enumeration of every isotopologue, against the
// nominal pattern, and on molecules too large to enumerate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "masstools/fine_structure.h"
#include "masstools/ion_pattern.h"
#include "masstools/formula_parser.h"
#include "masstools/isotope_masses.h"
#include "masstools/pattern.h"

namespace {

using namespace masstools;

// One function-local static ElementTable, built on the first call and then shared by every test in
// this file.
const ElementTable& builtin_table()
{
    static const ElementTable table;
    return table;
}

// A parse error is recorded with the text. The formula is still returned, so the calling test
// keeps running.
Formula parsed(const char* text)
{
    const ParseResult r = parse_formula(text, builtin_table());
    EXPECT_EQ(r.error, ParseError::none) << text;
    return r.formula;
}

// The label is built the way isotope_label prints it, so it can be compared directly against
// isotope_label.
struct Expected {
    std::string label;
    double mass;
    double probability;
};

// The definition of right: every atom takes every isotope in turn, and the isotopologues
// with the same isotope counts are summed. Exponential, so for small formulas only.
std::vector<Expected> brute_force(const Formula& formula)
{
    // One Kind per distinct element. It holds the exact masses, the abundances normalised to sum
    // 1, the nominal numbers, and principal, the index of the most abundant isotope, which labels
    // omit.
    struct Kind {
        std::string symbol;
        std::vector<double> mass, abundance;
        std::vector<int> number;
        std::size_t principal = 0;
    };
    std::vector<Kind> kinds;
    // atoms has one entry per atom, holding the index into kinds. refs runs parallel to kinds.
    std::vector<std::size_t> atoms;  // kind of each atom
    std::vector<ElementRef> refs;
    for (const FormulaTerm& term : formula.terms) {
        // Repeated terms of one element, as in C2H5OH, share one Kind.
        auto at = std::find(refs.begin(), refs.end(), term.element);
        if (at == refs.end()) {
            refs.push_back(term.element);
            const Element e = builtin_table().element_by_ref(term.element);
            Kind kind;
            int z = term.element;
            std::string symbol(e.symbol);
            // For "[13C]", skipping "[" and digits leaves "C]", and pop_back drops "]". The loop
            // then searches the built-in elements for its atomic number; it has no bound, so the
            // symbol must be built in.
            if (term.element < 0) {  // "[13C]": the symbol without brackets and digits
                symbol = symbol.substr(symbol.find_first_not_of("[0123456789"));
                symbol.pop_back();
                for (z = 1; builtin_elements()[static_cast<std::size_t>(z - 1)].symbol != symbol; ++z) {
                }
            }
            kind.symbol = symbol;
            // Dividing by the sum means the table's abundances need not sum to 1.
            double total = 0.0;
            for (const Isotope& i : e.isotopes)
                total += i.abundance;
            for (const Isotope& i : e.isotopes) {
                // The exact mass is looked up by nominal mass number among the isotope masses of
                // element z.
                for (const IsotopeMass& m : builtin_isotope_masses(z))
                    if (m.nominal == i.mass)
                        kind.mass.push_back(m.mass);
                kind.number.push_back(i.mass);
                kind.abundance.push_back(i.abundance / total);
            }
            // A strict > keeps the first isotope on ties.
            for (std::size_t i = 0; i < kind.abundance.size(); ++i)
                if (kind.abundance[i] > kind.abundance[kind.principal])
                    kind.principal = i;
            kinds.push_back(kind);
            at = refs.end() - 1;
        }
        for (int n = 0; n < term.count; ++n)
            atoms.push_back(static_cast<std::size_t>(at - refs.begin()));
    }
    // counts per kind and isotope -> (mass, probability)
    std::map<std::vector<int>, std::pair<double, double>> found;
    // choice works like an odometer: one isotope index per atom. CCl4 takes 2 * 2^4 = 32 passes.
    std::vector<std::size_t> choice(atoms.size(), 0);
    while (true) {
        // counts lays out each kind's isotopes consecutively, in kind order. offset finds an
        // atom's block.
        std::vector<int> counts;
        for (const Kind& k : kinds)
            counts.resize(counts.size() + k.mass.size(), 0);
        double mass = 0.0, p = 1.0;
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            std::size_t offset = 0;
            for (std::size_t k = 0; k < atoms[a]; ++k)
                offset += kinds[k].mass.size();
            ++counts[offset + choice[a]];
            mass += kinds[atoms[a]].mass[choice[a]];
            p *= kinds[atoms[a]].abundance[choice[a]];
        }
        auto& entry = found[counts];
        // Every isotopologue with the same counts has the same mass, so the mass is overwritten
        // and the probabilities are summed.
        entry.first = mass;
        entry.second += p;
        std::size_t a = 0;
        // Advance the first atom. On wrap, reset it and carry to the next one. A carry past the
        // last atom means every combination has been visited.
        while (a < atoms.size() && ++choice[a] == kinds[atoms[a]].mass.size())
            choice[a++] = 0;
        if (a == atoms.size())
            break;
    }
    std::vector<Expected> sticks;
    for (const auto& [counts, mp] : found) {
        std::string label;
        std::size_t offset = 0;
        for (const Kind& k : kinds) {
            for (std::size_t i = 0; i < k.mass.size(); ++i) {
                const int n = counts[offset + i];
                // The principal isotope and isotopes with a count of 0 are left out, so the
                // all-principal isotopologue gets the empty label. Two 13C atoms print as "13C2".
                if (i == k.principal || n == 0)
                    continue;
                label += (label.empty() ? "" : " ") + std::to_string(k.number[i]) + k.symbol +
                         (n > 1 ? std::to_string(n) : "");
            }
            offset += k.mass.size();
        }
        sticks.push_back(Expected{label, mp.first, mp.second});
    }
    return sticks;
}

// These are small enough to enumerate. They include labelled isotopes, a repeated element (C2H5OH)
// and many-isotope elements (Sn, Fe).
const char* const SMALL_FORMULAS[] = {
    "H2O", "CH4", "C2H6O", "CCl4", "C6H5Br", "H2S", "FeC5O5", "SnCl2", "[13C]2C4H12", "C2H5OH", "[15N]H3", "Li2B4O7",
};

TEST(FineStructure, EqualsEveryIsotopologueAboveTheThreshold)
{
    for (const char* text : SMALL_FORMULAS)
        for (const double threshold : {1e-4, 1e-9, 1.0}) {
            SCOPED_TRACE(std::string(text) + " threshold " + std::to_string(threshold));
            const Formula formula = parsed(text);
            std::vector<Expected> all = brute_force(formula);
            double highest = 0.0;
            for (const Expected& e : all)
                highest = std::max(highest, e.probability);
            // The cut is strict: a stick exactly at threshold * highest is kept.
            std::erase_if(all, [&](const Expected& e) { return e.probability < threshold * highest; });
            // Both sides are compared in ascending mass order, which is the order fine_structure
            // returns.
            std::sort(all.begin(), all.end(), [](const Expected& a, const Expected& b) { return a.mass < b.mass; });

            FineOptions options;
            options.threshold = threshold;
            const FineStructure fine = fine_structure(formula, builtin_table(), options);
            ASSERT_EQ(fine.error, FineError::none);
            EXPECT_NEAR(fine.highest, highest, highest * 1e-12);
            ASSERT_EQ(fine.sticks.size(), all.size());
            double total = 0.0;
            for (std::size_t i = 0; i < all.size(); ++i) {
                EXPECT_NEAR(fine.sticks[i].mass, all[i].mass, 1e-9) << i;
                EXPECT_NEAR(fine.sticks[i].probability, all[i].probability, all[i].probability * 1e-12) << i;
                EXPECT_EQ(isotope_label(fine, i), all[i].label) << i;
                total += fine.sticks[i].probability;
            }
            // Coverage is the summed probability of the sticks kept.
            EXPECT_DOUBLE_EQ(fine.coverage, total);
        }
}

TEST(FineStructure, CoverageKeepsTheMostProbableSticks)
{
    for (const char* text : SMALL_FORMULAS)
        for (const double coverage : {0.5, 0.99, 0.999999}) {
            SCOPED_TRACE(std::string(text) + " coverage " + std::to_string(coverage));
            std::vector<Expected> all = brute_force(parsed(text));
            std::sort(all.begin(), all.end(),
                      [](const Expected& a, const Expected& b) { return a.probability > b.probability; });
            // Taking sticks from the most probable down, needed counts how many it takes to reach
            // the coverage.
            std::size_t needed = 0;
            for (double sum = 0.0; sum < coverage && needed < all.size();)
                sum += all[needed++].probability;

            FineOptions options;
            options.coverage = coverage;
            const FineStructure fine = fine_structure(parsed(text), builtin_table(), options);
            ASSERT_EQ(fine.error, FineError::none);
            EXPECT_EQ(fine.sticks.size(), needed);
            EXPECT_GE(fine.coverage, coverage);
            // Nothing left out is more probable than the weakest stick kept.
            double weakest = 1.0;
            for (const FineStick& s : fine.sticks)
                weakest = std::min(weakest, s.probability);
            if (needed < all.size()) {
                // A stick left out may tie the weakest kept one only within rounding.
                EXPECT_LE(all[needed].probability, weakest * (1 + 1e-12));
            }
        }
}

TEST(FineStructure, LabelsOfKnownSticks)
{
    const struct {
        const char* formula;
        const char* label;
        // Exact-mass differences. 54Fe is negative, being lighter than the principal 56Fe. In
        // multi-isotope labels the elements follow their order in the formula.
        double mass_difference;  // from the monoisotopic stick, u (the masses pinned in data/)
    } cases[] = {
        {"C15H20O3S", "", 0.0},
        {"C15H20O3S", "13C2", 2 * (13.00335483507 - 12.0)},
        {"C15H20O3S", "34S", 33.967867004 - 31.9720711744},
        {"C15H20O3S", "13C 18O", 13.00335483507 - 12.0 + 17.99915961286 - 15.99491461957},
        {"C15H20O3S", "13C 2H", 2.01410177812 - 1.00782503223 + 13.00335483507 - 12.0},
        {"C6H5Br", "81Br", 80.9162897 - 78.9183376},
        {"FeC5O5", "54Fe", 53.9396090 - 55.9349363},
    };
    for (const auto& c : cases) {
        FineOptions options;
        options.threshold = 1e-9;
        const FineStructure fine = fine_structure(parsed(c.formula), builtin_table(), options);
        ASSERT_EQ(fine.error, FineError::none);
        // -1 means not found. The assert below catches a label that never appeared.
        double mono = -1.0, mass = -1.0;
        for (std::size_t i = 0; i < fine.sticks.size(); ++i) {
            const std::string label = isotope_label(fine, i);
            if (label.empty())
                mono = fine.sticks[i].mass;
            if (label == c.label)
                mass = fine.sticks[i].mass;
        }
        ASSERT_GE(mass, 0.0) << c.formula << " " << c.label;
        EXPECT_NEAR(mass - mono, c.mass_difference, 1e-5) << c.formula << " " << c.label;
    }
}

// The fine sticks summed per nominal mass print as the isotope program prints the nominal
// pattern (percent of the strongest, single precision, two decimals).
TEST(FineStructure, SummedPerNominalMassIsTheNominalPattern)
{
    const char* const formulas[] = {"C6H5Br", "CCl4", "SnCl2", "C15H20O3S", "C60", "C100H150N30O30S5", "FeC5O5",
                                    "C12H22O11", "Cl10", "[13C]6C6H22O11"};
    for (const char* text : formulas) {
        SCOPED_TRACE(text);
        const Formula formula = parsed(text);
        FineOptions options;
        options.threshold = 1e-12;
        const FineStructure fine = fine_structure(formula, builtin_table(), options);
        ASSERT_EQ(fine.error, FineError::none);
        std::map<std::int64_t, double> summed;
        double top = 0.0;
        for (const FineStick& s : fine.sticks)
            top = std::max(top, summed[s.nominal] += s.probability);
        const PatternResult nominal = compute_pattern(formula, builtin_table());
        ASSERT_EQ(nominal.error, PatternError::none);
        for (const Peak& peak : nominal.pattern.peaks) {
            char expected[32], got[32];
            // Both sides are narrowed to float and printed with two decimals, so they match at the
            // nominal pattern's own precision.
            std::snprintf(expected, sizeof expected, "%8.2f", static_cast<double>(static_cast<float>(peak.intensity * 100.0)));
            std::snprintf(got, sizeof got, "%8.2f", static_cast<double>(static_cast<float>(summed[peak.mass] / top * 100.0)));
            EXPECT_STREQ(got, expected) << "mass " << peak.mass;
            // Each matched mass is erased, so what remains in summed is only what the nominal
            // pattern lacks.
            summed.erase(peak.mass);
        }
        // The nominal fold drops what falls below its floor on the way; it would print 0.00.
        for (const auto& [mass, p] : summed)
            EXPECT_LT(p / top * 100.0, 0.005) << "mass " << mass << " missing from the nominal pattern";
    }
}

TEST(FineStructure, LargeMoleculesStayWithinTheirCoverage)
{
    const struct {
        const char* formula;
        double threshold;
        double coverage;
    } cases[] = {
        {"C254H377N65O75S6", 1e-4, 0.0},
        {"C254H377N65O75S6", 1e-9, 0.0},
        {"C254H377N65O75S6", 0.0, 0.999},
        {"C2540H3770N650O750S60", 1e-3, 0.0},
        {"C2540H3770N650O750S60", 0.0, 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " " + std::to_string(c.threshold) + " " + std::to_string(c.coverage));
        FineOptions options;
        // A threshold of 0 in the table means the default is kept. Coverage 0 selects the
        // threshold branch checked below.
        if (c.threshold > 0.0)
            options.threshold = c.threshold;
        options.coverage = c.coverage;
        const FineStructure fine = fine_structure(parsed(c.formula), builtin_table(), options);
        ASSERT_EQ(fine.error, FineError::none);
        double total = 0.0, strongest = 0.0;
        for (const FineStick& s : fine.sticks) {
            ASSERT_TRUE(std::isfinite(s.probability) && s.probability > 0.0);
            total += s.probability;
            strongest = std::max(strongest, s.probability);
        }
        // The reported coverage must equal the sum of the sticks it returned.
        EXPECT_NEAR(total, fine.coverage, 1e-12);
        EXPECT_LE(fine.coverage, 1.0 + 1e-9);
        EXPECT_NEAR(strongest, fine.highest, fine.highest * 1e-9);
        if (c.coverage > 0.0)
            EXPECT_GE(fine.coverage, c.coverage);
        else  // what a threshold leaves out is a small part of the whole
            EXPECT_GT(fine.coverage, 1.0 - 1e4 * c.threshold);
        EXPECT_TRUE(std::is_sorted(fine.sticks.begin(), fine.sticks.end(),
                                   [](const FineStick& a, const FineStick& b) { return a.mass < b.mass; }));
    }
}

TEST(FineStructure, RefusesWhatItCannotDo)
{
    const struct {
        const char* formula;
        FineOptions options;
        FineError error;
    } cases[] = {
        {"C254H377N65O75S6", {1e-4, 0.0, 100}, FineError::too_many_sticks},
        {"C2540H3770N650O750S60", {1e-12, 0.0, 100000}, FineError::too_many_sticks},
        {"C100000000", {1e-300, 0.0, 1000}, FineError::too_many_sticks},
        {"C2H6O", {0.0, 0.0, 100}, FineError::bad_option},
        {"C2H6O", {1.5, 0.0, 100}, FineError::bad_option},
        {"C2H6O", {1e-4, 1.0, 100}, FineError::bad_option},
        {"C2H6O", {1e-4, -0.5, 100}, FineError::bad_option},
        {"C2H6O", {1e-4, 0.0, 0}, FineError::bad_option},
        {"C0", {}, FineError::empty_formula},
    };
    for (const auto& c : cases) {
        const FineStructure fine = fine_structure(parsed(c.formula), builtin_table(), c.options);
        EXPECT_EQ(fine.error, c.error) << c.formula;
        // On every error, no sticks are returned.
        EXPECT_TRUE(fine.sticks.empty()) << c.formula;
    }
    // Beyond what the parser reads: more atoms of one element than a count holds.
    const Formula huge{{{6, 2000000000}, {6, 2000000000}}};
    EXPECT_EQ(fine_structure(huge, builtin_table()).error, FineError::too_large);
}

TEST(FineStructure, AtomsOfAnIonBecomeAFormula)
{
    // ElementCounts is indexed by find_ion_element. D and 13C are separate entries, matching [2H]
    // and [13C] in the text.
    ElementCounts atoms{};
    atoms[static_cast<std::size_t>(find_ion_element("C"))] = 6;
    atoms[static_cast<std::size_t>(find_ion_element("13C"))] = 1;
    atoms[static_cast<std::size_t>(find_ion_element("H"))] = 12;
    atoms[static_cast<std::size_t>(find_ion_element("D"))] = 2;
    atoms[static_cast<std::size_t>(find_ion_element("15N"))] = 1;
    atoms[static_cast<std::size_t>(find_ion_element("Na"))] = 1;
    const FineStructure from_atoms = fine_structure(atoms_formula(atoms), builtin_table());
    const FineStructure from_text = fine_structure(parsed("C6[13C]H12[2H]2[15N]Na"), builtin_table());
    ASSERT_EQ(from_atoms.error, FineError::none);
    ASSERT_EQ(from_atoms.sticks.size(), from_text.sticks.size());
    for (std::size_t i = 0; i < from_text.sticks.size(); ++i) {
        EXPECT_DOUBLE_EQ(from_atoms.sticks[i].mass, from_text.sticks[i].mass);
        EXPECT_DOUBLE_EQ(from_atoms.sticks[i].probability, from_text.sticks[i].probability);
    }
}

TEST(FineStructure, IonMzCountsTheElectrons)
{
    // Expected m/z is (mass - charge * electron) / |charge| with the electron taken as 0.000549 u.
    // Charge 0 leaves the mass unchanged.
    const struct {
        int charge;
        double mz;
    } cases[] = {
        {0, 100.0}, {1, 100.0 - 0.000549}, {-1, 100.0 + 0.000549}, {2, (100.0 - 2 * 0.000549) / 2}, {-3, (100.0 + 3 * 0.000549) / 3},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(stick_mz(100.0, c.charge), c.mz) << c.charge;
        // stick_mz must agree with ion_mz for the plain molecular ion of each charge.
        EXPECT_DOUBLE_EQ(stick_mz(100.0, c.charge), ion_mz(molecule_ion(c.charge), 100.0)) << c.charge;
    }
}

}  // namespace
