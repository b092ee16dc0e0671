// OpenMS's real mass decomposer over the alphabet, ranges and window of
//   emfind-count --elements='C H N O P S F Cl Br I' --rules=none --rdb=any --ppm=5 -m 600
// printing the number of compositions, so that the two programs can be timed side by side
// as whole processes. The elements, their masses and ranges and the window are the
// library's own, so the count must be emfind-count's; the decomposer's candidates are
// checked on the mass summed as find_formulas sums it. Built only where OpenMS is found;
// the library never uses it.
//
//   openms_decomposer [MZ [PRECISION]]   (default 600 and 1e-5 u)
#include <OpenMS/CHEMISTRY/MASSDECOMPOSITION/IMS/RealMassDecomposer.h>
#include <OpenMS/CHEMISTRY/MASSDECOMPOSITION/IMS/Weights.h>

#include <cstdio>
#include <cstdlib>

#include "masstools/formula_alphabet.h"
#include "masstools/ion_search.h"

int main(int argc, char** argv)
{
    using namespace masstools;
    const double mz = argc > 1 ? std::strtod(argv[1], nullptr) : 600.0;
    const double precision = argc > 2 ? std::strtod(argv[2], nullptr) : 1e-5;
    const IonType ion = molecule_ion(0);
    const IonSearchPlan plan = plan_ion_search(SearchRequest{}, ion, mz, Tolerance{5.0, ToleranceUnit::ppm});
    const double half = plan.search.neutral.tolerance_mmu / 1000;
    const double centre = plan.search.neutral.measured;
    const Alphabet alphabet =
        resolve_element_list(parse_element_list("C H N O P S F Cl Br I").elements, centre + half);

    OpenMS::ims::Weights::alphabet_masses_type masses;
    OpenMS::ims::RealMassDecomposer::constraints_type ranges;
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        masses.push_back(alphabet[i].element.mass);
        ranges[static_cast<unsigned>(i)] = {static_cast<unsigned>(alphabet[i].range.min),
                                            static_cast<unsigned>(alphabet[i].range.max)};
    }
    OpenMS::ims::RealMassDecomposer decomposer(OpenMS::ims::Weights(masses, precision));
    // A little wider than the window; the exact sum decides.
    const auto found = decomposer.getDecompositions(centre, half + 1e-6, ranges);
    unsigned long long count = 0;
    for (const auto& counts : found) {
        double mass = 0.0;
        for (std::size_t i = 0; i < alphabet.size(); ++i)
            mass += counts[i] * alphabet[i].element.mass;
        count += plan.search.window.contains(ion_mz(ion, mass));
    }
    std::printf("%llu compositions (%zu from the decomposer)\n", count, found.size());
    return 0;
}
