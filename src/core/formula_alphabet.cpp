#include "masstools/formula_alphabet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "masstools/element_tables.h"
#include "masstools/isotope_masses.h"
#include "core/text_scan.h"

namespace masstools {

namespace {

using detail::is_list_separator;
using detail::is_lower;
using detail::is_upper;
using detail::read_digits;

// Valences, by atomic number. The finder's rows keep the valences their RDB has always
// used (C 4, H 1, N 3, O 2, F 1, Na 1, Si 4, P 5, S 6, Cl 1, Br 1). The rest of the main
// groups follow the same pattern: the group valence (alkali 1, alkaline earths 2, group 13
// 3, group 14 4, As Sb Bi 5 as P, Se Te Po 6 as S), halogens 1 as in organic compounds,
// noble gases 0. The maximal valence of P and S is what SENIOR's checks customarily take,
// so that a sulfone or a phosphate passes; its heavier homologues follow for the same
// reason. Transition metals, lanthanides and actinides take their most common oxidation
// state in compounds (Fe 2, Cu 2, Ag 1, Pt 2, lanthanides 3, U 6).
constexpr std::array<std::int8_t, BUILTIN_ELEMENT_COUNT + 1> VALENCES = {
    0,                                                  // none
    1, 0,                                               // H He
    1, 2, 3, 4, 3, 2, 1, 0,                             // Li Be B C N O F Ne
    1, 2, 3, 4, 5, 6, 1, 0,                             // Na Mg Al Si P S Cl Ar
    1, 2,                                               // K Ca
    3, 4, 5, 3, 2, 2, 2, 2, 2, 2,                       // Sc Ti V Cr Mn Fe Co Ni Cu Zn
    3, 4, 5, 6, 1, 0,                                   // Ga Ge As Se Br Kr
    1, 2,                                               // Rb Sr
    3, 4, 5, 6, 7, 3, 3, 2, 1, 2,                       // Y Zr Nb Mo Tc Ru Rh Pd Ag Cd
    3, 4, 5, 6, 1, 0,                                   // In Sn Sb Te I Xe
    1, 2,                                               // Cs Ba
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,        // La .. Lu
    4, 5, 6, 7, 4, 3, 2, 1, 2,                          // Hf Ta W Re Os Ir Pt Au Hg
    3, 4, 5, 6, 1, 0,                                   // Tl Pb Bi Po At Rn
    1, 2,                                               // Fr Ra
    3, 4, 5, 6, 5, 4,                                   // Ac Th Pa U Np Pu
};

// Reads an element symbol at pos: an uppercase letter and at most one lowercase letter.
std::string_view read_symbol(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    if (pos < text.size() && is_upper(text[pos])) {
        ++pos;
        if (pos < text.size() && is_lower(text[pos]))
            ++pos;
    }
    return text.substr(start, pos - start);
}

enum class Number { none, ok, too_large };

// Reads digits at pos into value (at most MAX_ATOM_COUNT, else too_large with every digit
// consumed).
Number read_count(std::string_view text, std::size_t& pos, int& value)
{
    long long v = 0;
    if (!read_digits(text, pos, v, MAX_ATOM_COUNT))
        return Number::none;
    if (v > MAX_ATOM_COUNT)
        return Number::too_large;
    value = static_cast<int>(v);
    return Number::ok;
}

// The CHNOPS, F, Cl, Br, Si rows by band: < 500, < 1000, < 2000 u.
struct BandRow {
    int atomic_number;
    int max[3];
};

constexpr BandRow BAND_ROWS[] = {
    {6, {39, 78, 156}},  {1, {72, 126, 236}}, {7, {20, 25, 32}},  {8, {20, 27, 63}}, {15, {9, 9, 9}},
    {16, {10, 14, 14}},  {9, {16, 34, 48}},   {17, {10, 12, 12}}, {35, {5, 8, 10}},  {14, {8, 14, 15}},
};
constexpr double BAND_UPPER[] = {500.0, 1000.0, 2000.0};

}  // namespace

std::optional<FormulaElement> make_formula_element(int atomic_number, int mass_number)
{
    if (atomic_number < 1 || atomic_number > BUILTIN_ELEMENT_COUNT)
        return std::nullopt;
    FormulaElement e;
    e.atomic_number = atomic_number;
    e.mass_number = mass_number;
    e.valence = VALENCES[static_cast<std::size_t>(atomic_number)];
    if (mass_number == 0) {
        e.mass = monoisotopic_mass(atomic_number);
        if (e.mass == 0.0)
            return std::nullopt;
        return e;
    }
    for (const IsotopeMass& m : builtin_isotope_masses(atomic_number))
        if (m.nominal == mass_number) {
            e.mass = m.mass;
            return e;
        }
    return std::nullopt;
}

std::string element_text(const FormulaElement& element)
{
    if (element.mass_number == 0)
        return std::string(builtin_symbol(element.atomic_number));
    if (element.atomic_number == 1 && element.mass_number == 2)
        return "D";
    // Appended piece by piece: "[" + std::to_string(...) makes g++ 12 warn of an overlap
    // (-Wrestrict) that cannot happen.
    std::string text = "[";
    text += std::to_string(element.mass_number);
    text += builtin_symbol(element.atomic_number);
    text += ']';
    return text;
}

bool same_element(const FormulaElement& a, const FormulaElement& b)
{
    return a.atomic_number == b.atomic_number && a.mass_number == b.mass_number;
}

int builtin_valence(int atomic_number)
{
    if (atomic_number < 1 || atomic_number > BUILTIN_ELEMENT_COUNT)
        return 0;
    return VALENCES[static_cast<std::size_t>(atomic_number)];
}

ElementListResult parse_element_list(std::string_view text)
{
    ElementListResult result;
    auto fail = [&](ElementListError error, std::size_t start, std::size_t end) {
        result.error = error;
        result.position = start;
        result.text = std::string(text.substr(start, std::max(end, start + 1) - start));
        if (error == ElementListError::empty_list)
            result.text.clear();
        result.elements.clear();
        return result;
    };
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && is_list_separator(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        const std::size_t start = pos;
        int atomic_number = 0;
        int mass_number = 0;
        if (text[pos] == '[') {
            ++pos;
            int a = 0;
            if (read_count(text, pos, a) != Number::ok || a == 0)
                return fail(ElementListError::bad_syntax, start, pos);
            const std::string_view symbol = read_symbol(text, pos);
            if (symbol.empty() || pos >= text.size() || text[pos] != ']')
                return fail(ElementListError::bad_syntax, start, pos);
            ++pos;
            atomic_number = builtin_atomic_number(symbol);
            if (atomic_number == 0)
                return fail(ElementListError::unknown_element, start, pos);
            mass_number = a;
        } else {
            const std::string_view symbol = read_symbol(text, pos);
            if (symbol.empty())
                return fail(ElementListError::bad_syntax, start, pos);
            if (symbol == "D") {
                atomic_number = 1;
                mass_number = 2;
            } else {
                atomic_number = builtin_atomic_number(symbol);
                if (atomic_number == 0)
                    return fail(ElementListError::unknown_element, start, pos);
            }
        }
        const std::optional<FormulaElement> element = make_formula_element(atomic_number, mass_number);
        if (!element)
            return fail(mass_number == 0 ? ElementListError::unknown_element : ElementListError::unknown_isotope,
                        start, pos);

        ElementSpec spec{*element, std::nullopt};
        if (pos < text.size() && text[pos] == '-')
            return fail(ElementListError::negative_range, start, pos + 1);
        int lo = 0;
        Number n = read_count(text, pos, lo);
        if (n == Number::too_large)
            return fail(ElementListError::count_too_large, start, pos);
        if (n == Number::ok) {
            int hi = lo;
            if (pos < text.size() && text[pos] == '-') {
                ++pos;
                if (pos < text.size() && text[pos] == '-')
                    return fail(ElementListError::negative_range, start, pos + 1);
                n = read_count(text, pos, hi);
                if (n == Number::too_large)
                    return fail(ElementListError::count_too_large, start, pos);
                if (n == Number::none)
                    return fail(ElementListError::bad_syntax, start, pos);
            }
            if (lo > hi)
                return fail(ElementListError::reversed_range, start, pos);
            spec.range = ElementRange{lo, hi};
        }
        if (pos < text.size() && !is_list_separator(text[pos]) && !is_upper(text[pos]) && text[pos] != '[')
            return fail(ElementListError::bad_syntax, start, pos + 1);
        for (const ElementSpec& seen : result.elements)
            if (same_element(seen.element, spec.element))
                return fail(ElementListError::repeated_element, start, pos);
        result.elements.push_back(spec);
    }
    if (result.elements.empty())
        return fail(ElementListError::empty_list, 0, 0);
    return result;
}

ValenceListResult parse_valence_overrides(std::string_view text)
{
    ValenceListResult result;
    auto fail = [&](ValenceError error, std::size_t start, std::size_t end) {
        result.error = error;
        result.position = start;
        result.text = start < text.size() ? std::string(text.substr(start, std::max(end, start + 1) - start)) : "";
        result.overrides.clear();
        return result;
    };
    std::size_t pos = 0;
    while (true) {
        while (pos < text.size() && is_list_separator(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        const std::size_t start = pos;
        const std::string_view symbol = read_symbol(text, pos);
        if (symbol.empty() || pos >= text.size() || text[pos] != ':')
            return fail(ValenceError::bad_syntax, start, pos + 1);
        const int z = builtin_atomic_number(symbol);
        if (z == 0)
            return fail(ValenceError::unknown_element, start, pos);
        ++pos;
        int valence = 0;
        const Number n = read_count(text, pos, valence);
        if (n == Number::none)
            return fail(ValenceError::bad_syntax, start, pos + 1);
        if (n == Number::too_large || valence > MAX_VALENCE)
            return fail(ValenceError::valence_out_of_range, start, pos);
        if (pos < text.size() && !is_list_separator(text[pos]))
            return fail(ValenceError::bad_syntax, start, pos + 1);
        for (const ValenceOverride& seen : result.overrides)
            if (seen.atomic_number == z)
                return fail(ValenceError::repeated_element, start, pos);
        result.overrides.push_back(ValenceOverride{z, valence});
    }
    if (result.overrides.empty())
        return fail(ValenceError::empty_list, 0, 0);
    return result;
}

namespace {

void apply_to(FormulaElement& element, std::span<const ValenceOverride> overrides)
{
    for (const ValenceOverride& o : overrides)
        if (o.atomic_number == element.atomic_number)
            element.valence = o.valence;
}

}  // namespace

void apply_valences(std::vector<ElementSpec>& elements, std::span<const ValenceOverride> overrides)
{
    for (ElementSpec& e : elements)
        apply_to(e.element, overrides);
}

void apply_valences(Alphabet& alphabet, std::span<const ValenceOverride> overrides)
{
    for (AlphabetEntry& e : alphabet)
        apply_to(e.element, overrides);
}

int default_max_count(const FormulaElement& element, double neutral_mass)
{
    if (!(neutral_mass > 0.0) || !(element.mass > 0.0))
        return 0;
    const BandRow* const row = std::find_if(std::begin(BAND_ROWS), std::end(BAND_ROWS), [&](const BandRow& r) {
        return r.atomic_number == element.atomic_number;
    });
    // A metal or another element without a row is rarely in a compound more than once:
    // mass / element mass would let a search fill a formula with iron.
    if (row == std::end(BAND_ROWS))
        return 1;
    for (std::size_t band = 0; band < std::size(BAND_UPPER); ++band)
        if (neutral_mass < BAND_UPPER[band])
            return row->max[band];
    const double fit = std::floor(neutral_mass / element.mass);
    return fit >= MAX_ATOM_COUNT ? MAX_ATOM_COUNT : static_cast<int>(fit);
}

Alphabet resolve_element_list(std::span<const ElementSpec> elements, double neutral_mass)
{
    Alphabet alphabet;
    alphabet.reserve(elements.size());
    for (const ElementSpec& e : elements)
        alphabet.push_back(AlphabetEntry{e.element, e.range ? *e.range : ElementRange{0, default_max_count(e.element, neutral_mass)}});
    return alphabet;
}

Alphabet rows_alphabet(const ElementRanges& ranges)
{
    // The rows' symbols as make_formula_element takes them: atomic number and mass number.
    constexpr int ROW_ELEMENT[COMP_ELEMENT_COUNT][2] = {{6, 0},  {6, 13}, {1, 0},  {1, 2},  {7, 0},
                                                         {7, 15}, {8, 0},  {9, 0},  {11, 0}, {14, 0},
                                                         {15, 0}, {16, 0}, {17, 0}, {35, 0}};
    Alphabet alphabet;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i) {
        FormulaElement e = *make_formula_element(ROW_ELEMENT[i][0], ROW_ELEMENT[i][1]);
        e.mass = COMP_ELEMENTS[i].mass;
        e.valence = COMP_ELEMENTS[i].valence;
        alphabet.push_back(AlphabetEntry{e, ranges[i]});
    }
    return alphabet;
}

bool is_rows_alphabet(std::span<const AlphabetEntry> alphabet)
{
    static const Alphabet rows = rows_alphabet(default_ranges());
    if (alphabet.size() != rows.size())
        return false;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!same_element(alphabet[i].element, rows[i].element) || alphabet[i].element.mass != rows[i].element.mass)
            return false;
    return true;
}

std::vector<std::string> entry_names(std::span<const AlphabetEntry> alphabet)
{
    const bool rows = is_rows_alphabet(alphabet);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        names.push_back(rows ? std::string(COMP_ELEMENTS[i].symbol) : element_text(alphabet[i].element));
    return names;
}

namespace {

// Hill position: carbon and hydrogen first when carbon is present, then symbols
// alphabetically; within an element, itself first, then its labels by mass number.
struct HillKey {
    int group;  // 0 carbon, 1 hydrogen, 2 the rest
    std::string_view symbol;
    int mass_number;

    bool operator<(const HillKey& o) const
    {
        if (group != o.group)
            return group < o.group;
        if (symbol != o.symbol)
            return symbol < o.symbol;
        return mass_number < o.mass_number;
    }
};

}  // namespace

HillWriter::HillWriter(std::span<const AlphabetEntry> alphabet)
{
    auto order = [&](bool carbon) {
        std::vector<std::pair<HillKey, std::size_t>> keyed;
        for (std::size_t i = 0; i < alphabet.size(); ++i) {
            const FormulaElement& e = alphabet[i].element;
            int group = 2;
            if (carbon && e.atomic_number == 6)
                group = 0;
            else if (carbon && e.atomic_number == 1)
                group = 1;
            keyed.push_back({HillKey{group, builtin_symbol(e.atomic_number), e.mass_number}, i});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<std::size_t> entries;
        for (const auto& k : keyed)
            entries.push_back(k.second);
        return entries;
    };
    with_carbon_ = order(true);
    without_carbon_ = order(false);
    for (const AlphabetEntry& e : alphabet) {
        names_.push_back(element_text(e.element));
        if (e.element.atomic_number == 6)
            carbon_.push_back(names_.size() - 1);
    }
}

void HillWriter::append(std::string& text, std::span<const int> counts) const
{
    bool carbon = false;
    for (const std::size_t i : carbon_)
        carbon = carbon || (i < counts.size() && counts[i] > 0);
    for (const std::size_t i : carbon ? with_carbon_ : without_carbon_) {
        if (i >= counts.size() || counts[i] <= 0)
            continue;
        text += names_[i];
        if (counts[i] != 1) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, counts[i]).ptr;
            text.append(digits, end);
        }
    }
}

std::string HillWriter::text(std::span<const int> counts) const
{
    std::string text;
    append(text, counts);
    return text;
}

std::string hill_text(std::span<const AlphabetEntry> alphabet, std::span<const int> counts)
{
    return HillWriter(alphabet).text(counts);
}

}  // namespace masstools
