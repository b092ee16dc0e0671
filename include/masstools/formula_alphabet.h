// The elements a formula search may use: any built-in element or labelled isotope, with
// its exact mass, its valence and an atom-count range; the text notations that name them
// (element lists such as "C0-60 H0-120 N O0-20 [13C]0-2", valence overrides such as
// "S:2,P:3"), the ranges an element gets when none is given, and the Hill text of a count
// vector over such an alphabet.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/comp_elements.h"

namespace masstools {

// One element of a search alphabet. mass_number 0 is the element itself, at its
// monoisotopic mass; otherwise the pure isotope of that mass number (a label: [13C], D).
struct FormulaElement {
    int atomic_number = 0;  // 1..BUILTIN_ELEMENT_COUNT
    int mass_number = 0;
    double mass = 0.0;  // u
    int valence = 0;    // a label's is its element's
};

// The element, or the label, of a built-in element; nullopt when it does not exist (no such
// element, no natural isotope of that mass number, or an element without natural isotopes).
std::optional<FormulaElement> make_formula_element(int atomic_number, int mass_number = 0);

// How the element is written: "C", "Fe", "[13C]", "D" for [2H].
std::string element_text(const FormulaElement& element);

// Whether two entries name the same atoms (D and [2H] do; C and [12C] do not).
bool same_element(const FormulaElement& a, const FormulaElement& b);

// The usual valence of built-in element z (1..94), as the RDB and the valence rules use it;
// 0 outside.
int builtin_valence(int atomic_number);

// An alphabet entry with its range in atoms.
struct AlphabetEntry {
    FormulaElement element;
    ElementRange range{0, 0};
};

using Alphabet = std::vector<AlphabetEntry>;

// ---- element lists ----

enum class ElementListError {
    none,
    empty_list,
    bad_syntax,        // not a symbol, a label in brackets, a range, a blank or a comma
    unknown_element,   // no built-in element of that symbol
    unknown_isotope,   // a label of an isotope that does not occur in nature
    negative_range,    // a bound written with a minus sign
    reversed_range,    // a-b with a above b
    count_too_large,   // a bound above MAX_ATOM_COUNT
    repeated_element,  // the same element or label twice (D and [2H] are one)
};

// One element as written: its range, or none, in which case the mass band decides it
// (resolve_element_list).
struct ElementSpec {
    FormulaElement element;
    std::optional<ElementRange> range;
};

struct ElementListResult {
    ElementListError error = ElementListError::none;
    std::size_t position = 0;  // of the offending entry in the text
    std::string text;          // that entry as written
    std::vector<ElementSpec> elements;  // empty on an error
};

// Reads a list such as "C0-60 H0-120 N0-10 O0-20 P0-2 S0-3 Cl0-4 I0-4 Fe0-1 [13C]0-2 D".
// Entries: a symbol of a built-in element, or a label [<mass number><symbol>] of one of its
// natural isotopes (D stands for [2H]), then optionally a range "a-b" or a single count
// "a", which means exactly a atoms (as in a formula: Fe1 is one iron). Entries are separated
// by blanks, commas or nothing at all ("CHNOPS" is six elements, "Co" cobalt). The order
// given is kept.
ElementListResult parse_element_list(std::string_view text);


// ---- valence overrides ----

enum class ValenceError {
    none,
    empty_list,
    bad_syntax,        // not "Symbol:valence" entries separated by commas or blanks
    unknown_element,
    valence_out_of_range,  // above MAX_VALENCE
    repeated_element,
};

inline constexpr int MAX_VALENCE = 8;

struct ValenceOverride {
    int atomic_number;
    int valence;
};

struct ValenceListResult {
    ValenceError error = ValenceError::none;
    std::size_t position = 0;
    std::string text;
    std::vector<ValenceOverride> overrides;  // empty on an error
};

// Reads "S:2,P:3": element symbols (no labels: a label takes its element's valence) and
// valences 0..MAX_VALENCE, separated by commas or blanks.
ValenceListResult parse_valence_overrides(std::string_view text);


// Sets the valence of every entry (labels included) whose element an override names.
void apply_valences(std::vector<ElementSpec>& elements, std::span<const ValenceOverride> overrides);
void apply_valences(Alphabet& alphabet, std::span<const ValenceOverride> overrides);

// ---- ranges by mass band ----

// The highest count an element without a range gets in a search for a neutral mass. For
// C, H, N, O, P, S, F, Cl, Br and Si below 2000 u: the largest count met in known compounds
// of that mass band (< 500, < 1000, < 2000 u); a label takes its element's. For these
// elements from 2000 u on: as many atoms as fit into the mass, floor(mass / element mass),
// at most MAX_ATOM_COUNT. Every other element (metals, I, B ...) and its labels: 1, at any
// mass. Pass the upper end of the window.
int default_max_count(const FormulaElement& element, double neutral_mass);

// The alphabet of a parsed list for a neutral mass: the given ranges, and 0 to
// default_max_count for the rest. Order kept.
Alphabet resolve_element_list(std::span<const ElementSpec> elements, double neutral_mass);

// ---- the finder's rows ----

// The finder's rows as an alphabet: their masses, valences and the given ranges.
Alphabet rows_alphabet(const ElementRanges& ranges);

// Whether alphabet holds the finder's rows as rows_alphabet builds them, whatever their
// ranges and valences: their elements in row order with their documented masses, which an
// element list never takes (its masses are the isotope table's).
bool is_rows_alphabet(std::span<const AlphabetEntry> alphabet);

// How records name the entries: the rows by their symbols ("13C"), the elements of any
// other alphabet as written ("[13C]").
std::vector<std::string> entry_names(std::span<const AlphabetEntry> alphabet);

// ---- text ----

// Hill order, as hill_formula writes the finder's rows: with carbon (C or any carbon label)
// C first, then its labels, then H and its labels (D before other hydrogen labels), then the
// remaining elements alphabetically by symbol, each followed by its labels in ascending mass
// number; without carbon, everything alphabetically. Count 1 is not written; zeros are left
// out. counts[i] belongs to alphabet[i]. parse_formula(text, table, BareD::deuterium) reads it back.
std::string hill_text(std::span<const AlphabetEntry> alphabet, std::span<const int> counts);

// hill_text's order of one alphabet worked out once, for the many formulas a search lists.
class HillWriter {
public:
    explicit HillWriter(std::span<const AlphabetEntry> alphabet);
    void append(std::string& text, std::span<const int> counts) const;
    std::string text(std::span<const int> counts) const;

private:
    std::vector<std::size_t> with_carbon_, without_carbon_;  // entries in Hill order
    std::vector<std::string> names_;                         // as written
    std::vector<std::size_t> carbon_;                        // entries of carbon or its labels
};

}  // namespace masstools
