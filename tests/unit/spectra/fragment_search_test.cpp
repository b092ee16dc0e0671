// The fragment walk against enumerating every formula: each formula in a peak's window
// with an RDB of at least -0.5 that some candidate's ion holds is found once, with
// exactly the candidates that hold it, over alphabets of one element up to seven.
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "masstools/comp_elements.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_rule_sets.h"
#include "spectra/fragment_match.h"

namespace {

using namespace masstools;
using namespace masstools::detail;

using Found = std::map<std::vector<int>, std::set<std::size_t>>;

CandidateIons random_ions(const std::string& elements, int most, std::size_t count, std::mt19937& random)
{
    CandidateIons ions;
    ions.alphabet = resolve_element_list(parse_element_list(elements).elements, 0.0);
    for (AlphabetEntry& entry : ions.alphabet) entry.range = {0, 0};
    std::uniform_int_distribution<int> atoms(0, most);
    for (std::size_t c = 0; c < count; ++c) {
        double mass = 0.0;
        for (AlphabetEntry& entry : ions.alphabet) {
            // Heavier elements fewer, as in real candidates.
            const int n = entry.element.mass > 20.0 ? atoms(random) / 3 : atoms(random);
            ions.counts.push_back(n);
            entry.range.max = std::max(entry.range.max, n);
            mass += n * entry.element.mass;
        }
        ions.mz.push_back(mass - ELECTRON_MASS);
        ions.error.push_back(0.0);
    }
    return ions;
}

// Every formula up to the alphabet's ranges, tried one by one.
Found enumerate(const CandidateIons& ions, double lower, double upper)
{
    Found found;
    const std::size_t width = ions.alphabet.size();
    std::vector<int> counts(width, 0);
    while (true) {
        double mass = 0.0;
        for (std::size_t e = 0; e < width; ++e) mass += counts[e] * ions.alphabet[e].element.mass;
        if (mass >= lower && mass <= upper && twice_rdb(ions.alphabet, counts) >= -1) {
            std::set<std::size_t> holders;
            for (std::size_t c = 0; c < ions.size(); ++c) {
                bool holds = true;
                for (std::size_t e = 0; e < width; ++e) holds = holds && counts[e] <= ions.of(c)[e];
                if (holds) holders.insert(c);
            }
            if (!holders.empty()) found[counts] = holders;
        }
        std::size_t e = 0;
        while (e < width && ++counts[e] > ions.alphabet[e].range.max) counts[e++] = 0;
        if (e == width) return found;
    }
}

TEST(FragmentSearch, FindsWhatEnumeratingFinds)
{
    struct Case {
        const char* elements;
        int most;  // atoms of a light element in a candidate, at most
        std::size_t candidates;
    } cases[] = {
        {"C", 30, 5},                 // one element: the walk is its tail alone
        {"C H", 20, 40},              // two: the tail alone, pairs
        {"C H O", 12, 70},            // one level before the tail
        {"C H N O P S Cl", 9, 150},   // more than two 64-candidate words
        {"C H N O F Si Br", 8, 300},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elements);
        const CandidateIons ions = random_ions(c.elements, c.most, c.candidates, random);
        FragmentSearch search(ions, +1, std::size_t{1} << 40);
        std::uniform_real_distribution<double> mz(12.0, 200.0), offset(-0.015, 0.015);
        std::uniform_int_distribution<std::size_t> pick(0, ions.size() - 1);
        std::size_t formulas = 0;
        for (int p = 0; p < 40; ++p) {
            FragmentPeak peak;
            peak.mz = mz(random);
            if (p % 2 == 0) {
                // Half the peaks near a part of a candidate, so that each case finds some.
                double part = 0.0;
                const std::size_t c = pick(random);
                for (std::size_t e = 0; e < ions.alphabet.size(); ++e)
                    part += std::uniform_int_distribution<int>(0, ions.of(c)[e])(random) * ions.alphabet[e].element.mass;
                peak.mz = part - ELECTRON_MASS + offset(random);
            }
            peak.tolerance = 0.02;  // wide, so that most peaks have several formulas
            FragmentFormulas into;
            Found walked;
            const bool whole = search.peak(peak, into, [&](std::size_t f, const CandidateWords& holders) {
                std::set<std::size_t>& set = walked[std::vector<int>(into.formula(f).begin(), into.formula(f).end())];
                EXPECT_TRUE(set.empty()) << "a formula found twice";
                for (const auto& [w, word] : holders)
                    for (int bit = 0; bit < 64; ++bit)
                        if (word >> bit & 1) set.insert(search.candidate(std::size_t{w} * 64 + static_cast<std::size_t>(bit)));
                EXPECT_NEAR(into.mz[f], peak.mz, peak.tolerance);
            });
            EXPECT_TRUE(whole);
            const double atoms = peak.mz + ELECTRON_MASS;
            EXPECT_EQ(walked, enumerate(ions, atoms - peak.tolerance, atoms + peak.tolerance)) << "peak " << peak.mz;
            formulas += walked.size();
        }
        EXPECT_GT(formulas, 0u);
    }
}

TEST(FragmentSearch, SaysWhenItsBudgetRanOut)
{
    std::mt19937 random(3);
    const CandidateIons ions = random_ions("C H N O S", 20, 200, random);
    FragmentPeak peak;
    peak.mz = 250.0;
    peak.tolerance = 0.05;
    FragmentFormulas into;
    auto ignore = [](std::size_t, const CandidateWords&) {};
    EXPECT_FALSE(FragmentSearch(ions, +1, 10).peak(peak, into, ignore));
    EXPECT_TRUE(FragmentSearch(ions, +1, std::size_t{1} << 40).peak(peak, into, ignore));
}

}  // namespace
