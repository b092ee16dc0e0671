// Elements and their natural isotopes: the 94 built-in ones, and those a user defines,
// held together in a table value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masstools/isotope_masses.h"

namespace masstools {

struct Isotope {
    std::int32_t mass;  // nominal mass, u
    float abundance;    // fraction of 1, used as stored (not normalised)
};

// Isotopes are in ascending mass order: the first is the lightest, the last the heaviest.
struct Element {
    std::string_view symbol;
    std::span<const Isotope> isotopes;
};

// 0 names no element, 1..94 a built-in element (1 is H), 100 + i the i-th extra element,
// a negative ref a labelled atom (see find_label).
using ElementRef = std::int32_t;
inline constexpr ElementRef NO_ELEMENT = 0;
inline constexpr ElementRef EXTRA_REF_BASE = 100;

// The built-in elements in atomic-number order: element number k + 1 at position k.
std::span<const Element> builtin_elements();

// A labelled atom: one natural isotope of a built-in element taken pure, as in [13C] or
// [15N]: a single mass at abundance 1, named "[<mass><symbol>]". NO_ELEMENT when the
// element is not built in or has no natural isotope of that mass. The same for every table.
ElementRef find_label(std::string_view symbol, std::int32_t mass);

// Deuterium, [2H]: what D names with BareD::deuterium unless an extra element took the symbol.
ElementRef deuterium_label();

enum class ElementError {
    none,
    bad_symbol,     // not an uppercase letter, optionally followed by one lowercase letter
    symbol_in_use,  // a built-in element or an extra element already has it
    no_isotopes,
    bad_isotope,    // a mass below 1, or an abundance not above 0 or above 1
};

// The built-in elements and the extra ones defined on this table. Copies are independent;
// a table may be read from several threads at once while nobody adds to it.
class ElementTable {
public:
    // The element with exactly this symbol (case-sensitive), built-in ones first; NO_ELEMENT if none.
    ElementRef find_element(std::string_view symbol) const;

    // The element that a non-zero ref of this table names (a label's view is valid for the
    // whole run). The view of an extra element stays valid until the next add_extra_element.
    Element element_by_ref(ElementRef ref) const;

    Isotope first_isotope(ElementRef ref) const;
    Isotope last_isotope(ElementRef ref) const;

    // Appends an element; its isotopes are kept sorted by mass (equal masses in the order
    // given). Returns the reason when it is refused; nothing is added then.
    ElementError add_extra_element(std::string_view symbol, std::vector<Isotope> isotopes);

    std::size_t extra_element_count() const { return extras_.size(); }

private:
    struct Extra {
        std::string symbol;
        std::vector<Isotope> isotopes;
    };
    std::vector<Extra> extras_;
};

}  // namespace masstools
