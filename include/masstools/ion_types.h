// Ion types in the usual notation ([M+H]+, [M+Na]+, [M-H2O+H]+, [2M+H]+, [M+2H]2+ ...), read
// from text or from a tab-separated table, and the exact arithmetic between a neutral
// molecule M and the m/z of its ion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/formula_alphabet.h"
#include "masstools/isotope_masses.h"

namespace masstools {

// An element an ion type may add or remove.
struct IonElement {
    std::string_view symbol;   // as written: "Na", "D"; a label "13C" is written [13C]
    double mass;               // exact mass of the monoisotopic isotope, u
    int mass_number;           // that isotope's nominal mass
    std::string_view natural;  // the element whose natural isotopes make its pattern;
                               // empty for a label, which is one isotope only
};

inline constexpr int ION_ELEMENT_COUNT = 26;

// A natural element an adduct brings, at the exact mass of its isotope `mass_number` from the
// isotope table (isotope_masses.h); a symbol or mass number without an entry there does not
// compile.
consteval IonElement adduct_element(std::string_view symbol, int mass_number)
{
    const double mass = isotope_mass(symbol, mass_number);
    if (!(mass > 0.0))
        throw "no such isotope in the isotope table";
    return IonElement{symbol, mass, mass_number, symbol};
}

// The first COMP_ELEMENT_COUNT entries are the finder's rows in row order with the rows'
// own masses, so a molecule's counts carry over unchanged and its mass agrees to the bit.
// Beyond them, the cations and anions that adducts commonly bring, at the isotope table's
// masses, so that [M+K]+ and a formula holding K use the same potassium.
inline constexpr std::array<IonElement, ION_ELEMENT_COUNT> ION_ELEMENTS = {{
    {"C", COMP_ELEMENTS[0].mass, 12, "C"},
    {"13C", COMP_ELEMENTS[1].mass, 13, ""},
    {"H", COMP_ELEMENTS[2].mass, 1, "H"},
    {"D", COMP_ELEMENTS[3].mass, 2, ""},
    {"N", COMP_ELEMENTS[4].mass, 14, "N"},
    {"15N", COMP_ELEMENTS[5].mass, 15, ""},
    {"O", COMP_ELEMENTS[6].mass, 16, "O"},
    {"F", COMP_ELEMENTS[7].mass, 19, "F"},
    {"Na", COMP_ELEMENTS[8].mass, 23, "Na"},
    {"Si", COMP_ELEMENTS[9].mass, 28, "Si"},
    {"P", COMP_ELEMENTS[10].mass, 31, "P"},
    {"S", COMP_ELEMENTS[11].mass, 32, "S"},
    {"Cl", COMP_ELEMENTS[12].mass, 35, "Cl"},
    {"Br", COMP_ELEMENTS[13].mass, 79, "Br"},
    adduct_element("Li", 7),   adduct_element("B", 11),   adduct_element("Mg", 24), adduct_element("K", 39),
    adduct_element("Ca", 40),  adduct_element("Fe", 56),  adduct_element("Cu", 63), adduct_element("Zn", 64),
    adduct_element("Rb", 85),  adduct_element("Ag", 107), adduct_element("I", 127), adduct_element("Cs", 133),
}};

namespace detail {

constexpr bool ion_elements_start_with_finder_rows()
{
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        if (ION_ELEMENTS[i].symbol != COMP_ELEMENTS[i].symbol || ION_ELEMENTS[i].mass != COMP_ELEMENTS[i].mass)
            return false;
    return true;
}

}  // namespace detail

static_assert(detail::ion_elements_start_with_finder_rows(), "the first entries must be the finder's rows in order");

// Atom counts, one per ION_ELEMENTS entry.
using ElementCounts = std::array<int, ION_ELEMENT_COUNT>;

// The entry with this symbol ("13C", "15N" and "2H" name the labels), or -1.
int find_ion_element(std::string_view symbol);

// Sum of count times mass, in table order.
double atoms_mass(const ElementCounts& counts);

// n molecules M, plus the added atoms, less the removed ones, with the charge's electrons.
struct IonType {
    std::string name;  // as written, e.g. "[M+H-H2O]+"
    int charge = 1;    // 0 only for the bare molecule of molecule_ion(0)
    int multiplier = 1;
    ElementCounts added{};
    ElementCounts removed{};
    bool operator==(const IonType&) const = default;
};

inline constexpr int MAX_ION_CHARGE = 100;
inline constexpr int MAX_ION_MULTIPLIER = 100;
// Per element of an ion type's added or removed formula.
inline constexpr int MAX_ION_ATOMS = 100000;

// The ion types every user expects, in the notation parse_ion_type reads.
inline constexpr std::array<std::string_view, 15> COMMON_ION_TYPES = {
    "[M]+",     "[M]-",         "[M+H]+",   "[M+Na]+",   "[M+K]+",   "[M+NH4]+",   "[M-H]-",  "[M+Cl]-",
    "[M+HCOO]-", "[M+CH3COO]-", "[M+2H]2+", "[M+2Na]2+", "[M-2H]2-", "[M+H-H2O]+", "[2M+H]+",
};

// M alone with the charge's electrons: "[M]" (charge 0, the neutral molecule), "[M]+",
// "[M]-", "[M]2+"... The finder's classic search with charge 0, +1 or -1 is this ion.
IonType molecule_ion(int charge);

enum class IonError {
    none,
    empty,             // nothing but blanks
    missing_bracket,   // no '[' at the start, or no ']' closing the molecule part
    missing_molecule,  // no M after the multiplier
    bad_multiplier,    // 0 or above MAX_ION_MULTIPLIER
    bad_term,          // a sign not followed by a formula, or a character that starts none
    unknown_element,
    bad_count,         // a count of 0, or above MAX_ION_ATOMS in total
    missing_charge,    // nothing after ']'
    bad_charge,        // 0, above MAX_ION_CHARGE, or not a charge
    trailing_text,     // more text after the charge
    duplicate,         // a list or table names the same ion type twice
    bad_fields,        // a table line without 4 or 5 tab-separated fields, or no name
};

// What the text could not be read for. position: offset in the text (in a table, in the
// line) of the character at fault. line: 1-based line of a table, 0 elsewhere.
struct IonParseError {
    IonError error = IonError::none;
    std::size_t position = 0;
    std::size_t line = 0;
};

struct IonTypeResult {
    IonParseError error;
    IonType ion;  // valid only without an error
};

// Reads one ion type: '[' [n] 'M' then terms (+|-)[k]formula, ']' then the charge as
// "+", "2+", "++" (or "-", "2-", "--"). A formula is element symbols of ION_ELEMENTS with
// optional counts; a label is written [13C], [15N] or [2H] (the same as D).
IonTypeResult parse_ion_type(std::string_view text);

struct AtomsResult {
    IonParseError error;
    ElementCounts counts{};
};

// A formula as in an ion type's terms ("CH3COO", "[13C]H3"). Empty text is no atoms.
AtomsResult parse_atoms(std::string_view text);

struct IonListResult {
    IonParseError error;  // position within the whole text
    std::vector<IonType> ions;
};

// Comma-separated ion types, blanks around each allowed. An item that equals the name of
// one of known is that ion type; any other is read as notation.
IonListResult parse_ion_list(std::string_view text, std::span<const IonType> known = {});

// A table of ion types, one per line: name, charge, multiplier, added formula, removed
// formula, separated by tabs (the removed formula and its tab may be left out, a formula
// may be empty). Charge: "1", "+1", "-1", "2+", "2-", "+" or "-". Blank lines and lines
// starting with '#' are skipped; a line may end in CR LF.
IonListResult parse_ion_table(std::string_view text);

// The atoms of the ion of molecule counts: n times M plus added less removed. None when M
// lacks an atom the ion loses, or a count leaves the int range.
std::optional<ElementCounts> ion_atoms(const Composition& molecule, const IonType& ion);

// The same over a search alphabet (counts[i] of alphabet[i]): the ion's atoms as entries
// with their counts, the alphabet's first in order, then any element the ion adds that the
// alphabet lacks. None when M lacks an atom the ion loses.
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

// The alphabet entry an ION_ELEMENTS entry names: 13C, 15N and D as labels.
FormulaElement ion_element_entry(std::size_t ion_element);

// m/z of the ion of a molecule of neutral mass M:
// (n M + added - removed - z ELECTRON_MASS) / |z|, where a positive charge z has lost z
// electrons; without a charge, the mass itself.
double ion_mz(const IonType& ion, double neutral_mass);

// The neutral mass M whose ion has this m/z; ion_mz's inverse, increasing in mz.
double neutral_mass_of(const IonType& ion, double mz);

enum class ToleranceUnit { mmu, ppm };

struct Tolerance {
    double value = 5.0;
    ToleranceUnit unit = ToleranceUnit::mmu;
};

// A closed interval; empty when lower > upper (a negative mmu tolerance, as the finder
// has always allowed).
struct MassWindow {
    double lower = 0.0;
    double upper = 0.0;
    bool contains(double mass) const { return mass >= lower && mass <= upper; }
};

enum class WindowError {
    none,
    not_finite,    // the measured mass or the tolerance is NaN or infinite
    negative_ppm,  // a ppm tolerance below 0
};

struct WindowResult {
    WindowError error = WindowError::none;
    MassWindow window;
};

// measured +- value mmu, computed as the search computes its window; or measured +- value
// ppm of the measured mass: measured -+ |measured| * value * 1e-6.
WindowResult mass_window(double measured, Tolerance tolerance);

// measured - calculated: in mmu, and in ppm of the measured mass (not finite for 0).
double deviation_mmu(double measured, double calculated);
double deviation_ppm(double measured, double calculated);

}  // namespace masstools
