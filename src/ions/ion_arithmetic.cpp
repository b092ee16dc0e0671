/*
 * Applies an ion type to a neutral formula. ion_change folds the ion's added and removed atoms
 * into a change for each alphabet entry, plus a list of elements outside the alphabet. ion_atoms
 * and AlphabetIon::formable use that change to check that every ion count stays between 0 and
 * INT32_MAX. ion_mz, AlphabetIon::mz and neutral_mass_of convert between neutral mass and m/z
 * through one shared expression. AlphabetIon computes the change once, so formable can be called
 * for each candidate without recomputing it.
 */
#include "masstools/ion_arithmetic.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace masstools {

namespace {

// What the ion adds less what it removes, per alphabet entry, then per element it adds
// beyond the alphabet, in the order ion_atoms lists them.
struct IonChange {
    // entries runs parallel to the alphabet; others and of_others run parallel to each other.
    std::vector<std::int64_t> entries;
    std::vector<FormulaElement> others;
    std::vector<std::int64_t> of_others;
};

IonChange ion_change(std::span<const AlphabetEntry> alphabet, const IonType& ion)
{
    IonChange c{std::vector<std::int64_t>(alphabet.size(), 0), {}, {}};
    for (std::size_t k = 0; k < ION_ELEMENTS.size(); ++k) {
        // Widening before the subtraction keeps the difference from overflowing int.
        const std::int64_t change = std::int64_t{ion.added[k]} - ion.removed[k];
        if (change == 0)
            continue;
        const FormulaElement entry = ion_element_entry(k);
        std::size_t at = 0;
        while (at < alphabet.size() && !same_element(alphabet[at].element, entry))
            ++at;
        if (at < alphabet.size()) {
            c.entries[at] += change;
            continue;
        }
        at = 0;
        // An element outside the alphabet is stored once, and later changes to it are summed, so
        // others follows the order of ION_ELEMENTS.
        while (at < c.others.size() && !same_element(c.others[at], entry))
            ++at;
        if (at == c.others.size()) {
            c.others.push_back(entry);
            c.of_others.push_back(0);
        }
        c.of_others[at] += change;
    }
    return c;
}

bool fits_count(std::int64_t n)
{
    return n >= 0 && n <= INT32_MAX;
}

// One expression for ion_mz and AlphabetIon::mz, so that both give the same bits.
double mz_of(int multiplier, double added_less_removed, int charge, double neutral_mass)
{
    // For [M+2H]2+ the mass gains two hydrogens less two electron masses and is then halved; a
    // charge of 0 leaves the mass undivided.
    const double ion_mass = multiplier * neutral_mass + added_less_removed - charge * ELECTRON_MASS;
    return charge == 0 ? ion_mass : ion_mass / std::abs(charge);
}

}  // namespace

std::optional<AlphabetAtoms> ion_atoms(std::span<const AlphabetEntry> alphabet, std::span<const int> counts,
                                       const IonType& ion)
{
    const IonChange change = ion_change(alphabet, ion);
    AlphabetAtoms atoms;
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        // Computed in 64 bits: a count of 3 with multiplier 2, when the ion removes one atom,
        // gives 5.
        const std::int64_t n = std::int64_t{counts[i]} * ion.multiplier + change.entries[i];
        if (!fits_count(n))
            return std::nullopt;
        atoms.elements.push_back(alphabet[i]);
        atoms.counts.push_back(static_cast<int>(n));
    }
    for (std::size_t i = 0; i < change.others.size(); ++i) {
        if (!fits_count(change.of_others[i]))
            return std::nullopt;
        // Elements outside the alphabet are appended with a {0, 0} range, after all alphabet
        // entries.
        atoms.elements.push_back(AlphabetEntry{change.others[i], {0, 0}});
        atoms.counts.push_back(static_cast<int>(change.of_others[i]));
    }
    return atoms;
}

double ion_mz(const IonType& ion, double neutral_mass)
{
    return mz_of(ion.multiplier, atoms_mass(ion.added) - atoms_mass(ion.removed), ion.charge, neutral_mass);
}

AlphabetIon::AlphabetIon(std::span<const AlphabetEntry> alphabet, const IonType& ion)
    : multiplier_(ion.multiplier),
      charge_(ion.charge),
      added_less_removed_(atoms_mass(ion.added) - atoms_mass(ion.removed))
{
    IonChange change = ion_change(alphabet, ion);
    change_ = std::move(change.entries);
    // A failing count outside the alphabet does not depend on the molecule, so it makes every
    // formula unformable.
    for (const std::int64_t n : change.of_others)
        others_formable_ = others_formable_ && fits_count(n);
}

bool AlphabetIon::formable(std::span<const int> counts) const
{
    if (!others_formable_)
        return false;
    for (std::size_t i = 0; i < change_.size(); ++i) {
        if (!fits_count(std::int64_t{counts[i]} * multiplier_ + change_[i]))
            return false;
    }
    return true;
}

double AlphabetIon::mz(double neutral_mass) const
{
    return mz_of(multiplier_, added_less_removed_, charge_, neutral_mass);
}

double neutral_mass_of(const IonType& ion, double mz)
{
    // This inverts mz_of: it undoes the division by |charge|, adds back the electrons, removes the
    // ion's atoms and divides by the multiplier.
    const double ion_mass = ion.charge == 0 ? mz : mz * std::abs(ion.charge);
    return (ion_mass + ion.charge * ELECTRON_MASS - (atoms_mass(ion.added) - atoms_mass(ion.removed))) /
           ion.multiplier;
}

}  // namespace masstools
