#include "masstools/formula_text.h"

#include <charconv>
#include <iterator>

namespace masstools {

namespace {

// How each row is written, in the order the rows appear without carbon.
struct HillRow {
    CompRow row;
    std::string_view text;
};

constexpr HillRow ALPHABETICAL[] = {
    {CompRow::Br, "Br"}, {CompRow::C, "C"},     {CompRow::C13, "[13C]"}, {CompRow::Cl, "Cl"},
    {CompRow::F, "F"},   {CompRow::H, "H"},     {CompRow::D, "D"},       {CompRow::N, "N"},
    {CompRow::N15, "[15N]"}, {CompRow::Na, "Na"}, {CompRow::O, "O"},     {CompRow::P, "P"},
    {CompRow::S, "S"},   {CompRow::Si, "Si"},
};
// With carbon, these come first in this order, and the rest keep the alphabetical one.
constexpr HillRow CARBON_FIRST[] = {
    {CompRow::C, "C"}, {CompRow::C13, "[13C]"}, {CompRow::H, "H"}, {CompRow::D, "D"}};

// The text of a row: its symbol, a label's in brackets.
constexpr bool written_as_row(const HillRow& r)
{
    const std::string_view symbol = COMP_ELEMENTS[row_index(r.row)].symbol;
    const bool label = symbol[0] >= '0' && symbol[0] <= '9';
    return label ? r.text.size() == symbol.size() + 2 && r.text.substr(1, symbol.size()) == symbol
                 : r.text == symbol || (r.row == CompRow::D && r.text == "D");
}

// The element a row's atoms are, for the order: a label sorts with its element.
constexpr std::string_view element_of(CompRow row)
{
    switch (row) {
    case CompRow::C13: return "C";
    case CompRow::D: return "H";
    case CompRow::N15: return "N";
    default: return COMP_ELEMENTS[row_index(row)].symbol;
    }
}

// Every row once, written as itself, in alphabetical order of its element.
constexpr bool hill_order_holds()
{
    for (int row = 0; row < COMP_ELEMENT_COUNT; ++row) {
        int seen = 0;
        for (const HillRow& r : ALPHABETICAL)
            seen += static_cast<int>(r.row) == row;
        if (seen != 1)
            return false;
    }
    for (std::size_t i = 0; i < std::size(ALPHABETICAL); ++i) {
        if (!written_as_row(ALPHABETICAL[i]))
            return false;
        if (i > 0 && element_of(ALPHABETICAL[i].row) < element_of(ALPHABETICAL[i - 1].row))
            return false;
    }
    for (const HillRow& r : CARBON_FIRST)
        if (!written_as_row(r))
            return false;
    return true;
}
static_assert(hill_order_holds());

void append_term(std::string& text, std::string_view symbol, int count)
{
    text += symbol;
    if (count != 1) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
        text.append(digits, end);
    }
}

bool carbon_first(CompRow row)
{
    return row == CompRow::C || row == CompRow::C13 || row == CompRow::H || row == CompRow::D;
}

}  // namespace

std::string hill_formula(const Composition& counts)
{
    auto count_of = [&](CompRow row) { return counts[row_index(row)]; };
    const bool carbon = count_of(CompRow::C) > 0 || count_of(CompRow::C13) > 0;
    std::string text;
    if (carbon)
        for (const HillRow& r : CARBON_FIRST)
            if (count_of(r.row) > 0)
                append_term(text, r.text, count_of(r.row));
    for (const HillRow& r : ALPHABETICAL)
        if (count_of(r.row) > 0 && !(carbon && carbon_first(r.row)))
            append_term(text, r.text, count_of(r.row));
    return text;
}

}  // namespace masstools
