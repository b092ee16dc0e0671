// Ion types in the usual notation ([M+H]+, [M+Na]+, [M-H2O+H]+, [2M+H]+, [M+2H]2+ ...), read
// from text or from a tab-separated table.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/ion_table.h"

namespace masstools {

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

}  // namespace masstools
