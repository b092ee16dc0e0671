#include "masstools/formula_text.h"

#include <charconv>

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
