// The exact runs through the whole program: what isotope prints must be what an
// independent count of the isotopologues gives, and agree with the nominal pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "isotope_driver.h"
#include "masstools/element_tables.h"
#include "masstools/isotope_masses.h"
#include "memory_streams.h"

namespace {

// Exit status of one run, with everything it wrote to its output and error streams.
struct Outcome {
    int status;
    std::string out, err;
};

// args is taken by value so that data() gives writable char pointers that stay valid through the
// call; "isotope" is put in front as argv[0], and argv ends with a null pointer. Input is empty,
// so only the operands steer the run.
Outcome run(std::vector<std::string> args)
{
    args.insert(args.begin(), "isotope");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    MemoryInput in("");
    MemoryOutput out, err;
    const int status = isotope::isotope_main(static_cast<int>(args.size()), argv.data(), in.file, out.file, err.file);
    return Outcome{status, out.text(), err.text()};
}

// Splits on line ends, then on tabs. A line without a tab gives one field, a trailing tab gives a
// last empty field ("a\t" gives {"a", ""}), and empty text gives no rows.
std::vector<std::vector<std::string>> tsv_rows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// Exact mass and summed probability of one distinct isotopic composition.
struct Isotopologue {
    double mass = 0.0;
    double probability = 0.0;
};

// Every atom takes every isotope in turn; those with the same label are one isotopologue.
// Built-in elements written once each, so the label is the element order of the formula.
std::map<std::string, Isotopologue> every_isotopologue(const std::vector<std::pair<std::string, int>>& formula)
{
    // A default table holds the built-in elements only.
    const masstools::ElementTable table;
    struct Atom {
        std::string symbol;
        std::vector<int> number;
        std::vector<double> mass, abundance;
        std::size_t principal = 0;
    };
    std::vector<Atom> atoms;
    for (const auto& [symbol, count] : formula) {
        const masstools::ElementRef ref = table.find_element(symbol);
        const masstools::Element element = table.element_by_ref(ref);
        Atom atom{symbol, {}, {}, {}, 0};
        // Abundances are divided by their total so each atom's probabilities add up to 1;
        // percentages 60 and 40 become 0.6 and 0.4.
        double total = 0.0;
        for (const masstools::Isotope& i : element.isotopes)
            total += i.abundance;
        for (const masstools::Isotope& i : element.isotopes) {
            atom.number.push_back(i.mass);
            atom.abundance.push_back(i.abundance / total);
            // Pairs the mass number with its exact mass by matching the nominal value in the
            // built-in mass list.
            for (const masstools::IsotopeMass& m : masstools::builtin_isotope_masses(ref))
                if (m.nominal == i.mass)
                    atom.mass.push_back(m.mass);
            // Strict > keeps the earlier isotope on a tie. The most abundant isotope is left out
            // of labels, so any other isotope counts as heavy, even a lighter one.
            if (atom.abundance.back() > atom.abundance[atom.principal])
                atom.principal = atom.abundance.size() - 1;
        }
        // One Atom per atom, so C2 gives two entries. Because each element is written once, atoms
        // of one element sit next to each other, which the first-atom index below relies on.
        for (int n = 0; n < count; ++n)
            atoms.push_back(atom);
    }
    std::map<std::string, Isotopologue> found;
    // choice works as an odometer over every atom's isotope index. Two atoms with 2 and 3 isotopes
    // give 6 combinations, each visited once.
    std::vector<std::size_t> choice(atoms.size(), 0);
    for (;;) {
        // std::map orders keys by first-atom index, then by mass number, so labels follow the
        // formula's element order.
        std::map<std::pair<std::size_t, int>, int> heavy;  // (first atom of the element, mass number)
        double mass = 0.0, p = 1.0;
        std::size_t first = 0;
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            if (a > 0 && atoms[a].symbol != atoms[a - 1].symbol)
                first = a;
            if (choice[a] != atoms[a].principal)
                ++heavy[{first, atoms[a].number[choice[a]]}];
            mass += atoms[a].mass[choice[a]];
            p *= atoms[a].abundance[choice[a]];
        }
        std::string label;
        // Key (0, 13) seen once and (1, 2) seen twice give "13C 2H2". A choice of only principal
        // isotopes gives the empty label.
        for (const auto& [key, n] : heavy)
            label += (label.empty() ? "" : " ") + std::to_string(key.second) + atoms[key.first].symbol +
                     (n > 1 ? std::to_string(n) : "");
        // Every ordering with one label has the same composition, so the mass is simply
        // overwritten, while probabilities add up: one heavy atom among two of an element comes
        // from two orderings.
        found[label].mass = mass;
        found[label].probability += p;
        // Steps choice[0]; when an index wraps it is reset and the carry moves to the next atom. A
        // carry past the last atom means every combination has been seen.
        std::size_t a = 0;
        while (a < atoms.size() && ++choice[a] == atoms[a].mass.size())
            choice[a++] = 0;
        if (a == atoms.size())
            break;
    }
    return found;
}

TEST(ExactRun, FineSticksAreEveryIsotopologue)
{
    struct Case {
        const char* formula;
        std::vector<std::pair<std::string, int>> atoms;
    } cases[] = {
        {"CH4O", {{"C", 1}, {"H", 4}, {"O", 1}}},
        {"C2H5Cl", {{"C", 2}, {"H", 5}, {"Cl", 1}}},
        {"H2S", {{"H", 2}, {"S", 1}}},
        {"SiO2", {{"Si", 1}, {"O", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // --threshold=0 keeps every stick, so the rows must match the complete enumeration.
        const Outcome o = run({"--fine", "--threshold=0", "--format=tsv", c.formula});
        ASSERT_EQ(o.status, 0) << o.err;
        const auto rows = tsv_rows(o.out);
        const std::map<std::string, Isotopologue> expected = every_isotopologue(c.atoms);
        // One header row plus exactly one row per label.
        ASSERT_EQ(rows.size(), expected.size() + 1);
        EXPECT_EQ(rows[0], (std::vector<std::string>{"formula", "mz", "percent", "fraction", "nominal", "isotopes",
                                                     "not_shown"}));
        double previous = 0.0;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            ASSERT_EQ(rows[r].size(), 7u);
            // Column 5 must be spelt exactly as every_isotopologue builds its labels.
            const auto it = expected.find(rows[r][5]);
            ASSERT_NE(it, expected.end()) << rows[r][5];
            const double mass = std::strtod(rows[r][1].c_str(), nullptr);
            const double fraction = std::strtod(rows[r][3].c_str(), nullptr);
            EXPECT_NEAR(mass, it->second.mass, 1e-9) << rows[r][5];
            // The tolerance is relative: 1e-12 of the expected probability.
            EXPECT_NEAR(fraction, it->second.probability, it->second.probability * 1e-12) << rows[r][5];
            // Sticks come out in strictly increasing m/z.
            EXPECT_GT(mass, previous);
            previous = mass;
        }
        // With nothing cut by the threshold, the not_shown column of the first row stays near
        // zero.
        EXPECT_LT(std::strtod(rows[1][6].c_str(), nullptr), 1e-12);
    }
}

// The sticks summed per nominal mass are the bar chart of -f, to its four decimals.
TEST(ExactRun, FineSticksAddUpToTheNominalPattern)
{
    for (const char* formula : {"C6H6", "Cl2", "C8H10N4O2", "C2H5Br", "SnCl2"}) {
        SCOPED_TRACE(formula);
        const Outcome fine = run({"--fine", "--threshold=0", "--format=tsv", formula});
        ASSERT_EQ(fine.status, 0) << fine.err;
        std::map<long, double> per_mass;
        const auto rows = tsv_rows(fine.out);
        for (std::size_t r = 1; r < rows.size(); ++r)
            per_mass[std::strtol(rows[r][4].c_str(), nullptr, 10)] += std::strtod(rows[r][3].c_str(), nullptr);

        const Outcome chart = run({"-f", formula});
        ASSERT_EQ(chart.status, 0);
        std::istringstream lines(chart.out);
        int peaks = 0;
        // The chart ends at its first empty line. Each line starts with the mass, and characters 5
        // to 12 hold the fraction as %8.4f. A mass missing from per_mass reads as 0 and is
        // compared as "  0.0000".
        for (std::string line; std::getline(lines, line) && !line.empty(); ++peaks) {
            const long mass = std::strtol(line.c_str(), nullptr, 10);
            char summed[16];
            std::snprintf(summed, sizeof summed, "%8.4f", per_mass[mass]);
            EXPECT_EQ(line.substr(5, 8), summed) << "mass " << mass;
        }
        // At least two lines, so a one-peak chart cannot pass.
        EXPECT_GT(peaks, 1);
    }
}

// A protein of 5.8 kDa: every centroid is one nominal mass's worth at R = 100000, the
// centroids add up to the nominal pattern, and their number stays that of the masses.
TEST(ExactRun, CentroidsOfALargeMolecule)
{
    const char* formula = "C254H377N65O75S6";
    // Centroided at R = 100000 and nominal, both read back from tsv.
    const Outcome resolved = run({"--resolution=100000", "--format=tsv", formula});
    ASSERT_EQ(resolved.status, 0) << resolved.err;
    const auto rows = tsv_rows(resolved.out);
    const Outcome nominal = run({"--format=tsv", formula});
    const auto peaks = tsv_rows(nominal.out);
    std::map<long, double> nominal_fraction;
    for (std::size_t r = 1; r < peaks.size(); ++r)
        nominal_fraction[std::strtol(peaks[r][1].c_str(), nullptr, 10)] = std::strtod(peaks[r][3].c_str(), nullptr);

    // Row counts include the header.
    ASSERT_GT(rows.size(), 10u);
    ASSERT_LT(rows.size(), 60u);
    double total = 0.0, previous = 0.0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const double mz = std::strtod(rows[r][1].c_str(), nullptr);
        const double fraction = std::strtod(rows[r][3].c_str(), nullptr);
        // The mass defect of this formula puts each peak about 2.7 u above its nominal mass.
        const long mass = std::lround(mz - 2.7);
        ASSERT_TRUE(nominal_fraction.count(mass)) << mz;
        EXPECT_NEAR(fraction, nominal_fraction[mass], 2e-4) << mz;
        // Neighbouring centroids lie at least 0.9 apart, so no nominal mass is split into two
        // peaks.
        EXPECT_GT(mz, previous + 0.9);
        previous = mz;
        total += fraction;
    }
    // This output keeps its not_shown figure in column 4 of the first row.
    const double not_shown = std::strtod(rows[1][4].c_str(), nullptr);
    // The shown fractions and the part not shown account for the whole probability.
    EXPECT_NEAR(total + not_shown, 1.0, 1e-12);
    EXPECT_LT(not_shown, 1e-4);
}

}  // namespace
