// The exact arithmetic between a neutral molecule M and its ion: the ion's atoms over a
// search alphabet, and its m/z.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "masstools/formula_alphabet.h"
#include "masstools/ion_notation.h"
#include "masstools/ion_table.h"

namespace masstools {

// The atoms of the ion of molecule counts (counts[i] of alphabet[i]; the finder's rows are
// rows_alphabet): n times M plus added less removed, as entries with their counts, the
// alphabet's first in order, then any element the ion adds that the alphabet lacks. None
// when M lacks an atom the ion loses, or a count leaves the int range.
struct AlphabetAtoms {
    Alphabet elements;  // ranges unused
    std::vector<int> counts;
};
std::optional<AlphabetAtoms> ion_atoms(std::span<const AlphabetEntry> alphabet, std::span<const int> counts,
                                       const IonType& ion);

// ion_atoms(alphabet, counts, ion).has_value() and ion_mz(ion, M), to the bit, with what
// does not depend on the candidate worked out once: a search filters millions of them.
class AlphabetIon {
public:
    AlphabetIon(std::span<const AlphabetEntry> alphabet, const IonType& ion);
    bool formable(std::span<const int> counts) const;
    double mz(double neutral_mass) const;

private:
    std::vector<std::int64_t> change_;  // added - removed, per alphabet entry
    bool others_formable_ = true;       // the elements the ion adds that the alphabet lacks
    int multiplier_ = 1;
    int charge_ = 0;
    double added_less_removed_ = 0.0;
};

// m/z of the ion of a molecule of neutral mass M:
// (n M + added - removed - z ELECTRON_MASS) / |z|, where a positive charge z has lost z
// electrons; without a charge, the mass itself.
double ion_mz(const IonType& ion, double neutral_mass);

// The neutral mass M whose ion has this m/z; ion_mz's inverse, increasing in mz.
double neutral_mass_of(const IonType& ion, double mz);

}  // namespace masstools
