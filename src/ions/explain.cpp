/*
 * Reads compositions written in the finder's element rows and tells whether a given composition
 * would be listed for a measured m/z. parse_composition accepts terms joined by dots, where
 * leading digits are a mass number, and adds up repeated symbols per row. explain builds the
 * window through mass_window, then computes the ion's m/z, deviations, plausibility rule, RDB and
 * formability. It names the first check that fails as the exclusion.
 */
#include "masstools/explain.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "masstools/formula_alphabet.h"
#include "masstools/formula_rules.h"
#include "core/text_scan.h"

namespace masstools {

namespace {

using detail::is_digit;
using detail::is_upper;
using detail::is_lower;

// The row of a symbol as the finder prints it, the labels also as [2H] / 2H; -1 if none.
int find_row(std::string_view symbol)
{
    // Only 2H is mapped by hand to the D row; any other symbol must equal some row's symbol
    // exactly, and the first match wins.
    if (symbol == "2H")
        return static_cast<int>(row_index(CompRow::D));
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        if (COMP_ELEMENTS[i].symbol == symbol)
            return static_cast<int>(i);
    return -1;
}

bool is_label(int row)
{
    return row == static_cast<int>(row_index(CompRow::C13)) || row == static_cast<int>(row_index(CompRow::N15)) ||
           row == static_cast<int>(row_index(CompRow::D));
}

}  // namespace

std::string_view exclusion_text(Exclusion exclusion)
{
    switch (exclusion) {
    case Exclusion::listed: return "listed";
    case Exclusion::outside_range: return "outside the ranges";
    case Exclusion::outside_window: return "outside the window";
    case Exclusion::rule: return "plausibility rule";
    case Exclusion::negative_rdb: return "negative RDB";
    case Exclusion::half_rdb: return "half-value RDB";
    case Exclusion::ion_not_formable: return "ion cannot be formed";
    }
    // Reached only for a value outside the named enumerators.
    return "unknown exclusion";
}

CompositionResult parse_composition(std::string_view text)
{
    CompositionResult result;
    // fail clears the counts, so a failed parse never returns partial totals, and records where
    // reading stopped.
    auto fail = [&](CompositionError error, std::size_t position) {
        result.error = error;
        result.position = position;
        result.counts = Composition{};
        return result;
    };
    std::size_t pos = 0, end = text.size();
    // Only blanks are trimmed at the front, but line ends are also trimmed at the back, so a text
    // ending in a newline still parses.
    while (pos < end && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (end > pos && blank(text[end - 1]))
        --end;
    if (pos == end)
        return fail(CompositionError::empty, pos);

    std::int64_t totals[COMP_ELEMENT_COUNT] = {};
    bool term_start = true;  // at the start or after a dot, where digits are a mass number
    while (pos < end) {
        const std::size_t start = pos;
        std::string symbol;
        const bool bracketed = text[pos] == '[';
        if (bracketed)
            ++pos;
        // Digits before a symbol are read only inside brackets or at a term start; anywhere else
        // they are the previous symbol's count.
        if (bracketed || term_start)
            while (pos < end && is_digit(text[pos]))
                symbol += text[pos++];
        // In "2H3" the term start reads "2", then H, giving the symbol 2H, which is the D row,
        // with a count of 3.
        if (pos >= end || !is_upper(text[pos]))
            return fail(CompositionError::bad_syntax, pos);
        symbol += text[pos++];
        if (pos < end && is_lower(text[pos]))
            symbol += text[pos++];
        if (bracketed) {
            if (pos >= end || text[pos] != ']')
                return fail(CompositionError::bad_syntax, pos);
            ++pos;
        }
        const int row = find_row(symbol);
        // A mass number names a label only: "12C" or "[Na]" is no row of the finder.
        const bool numbered = is_digit(symbol[0]);
        if (row < 0 || (numbered && !is_label(row)) || (bracketed && !is_label(row)))
            return fail(CompositionError::unknown_element, start);
        std::int64_t count = 1;
        if (pos < end && is_digit(text[pos])) {
            const std::size_t count_at = pos;
            count = 0;
            // The check sits inside the loop, so the count stops at the first digit that takes it
            // past MAX_ATOM_COUNT, before it can overflow.
            for (; pos < end && is_digit(text[pos]); ++pos) {
                count = count * 10 + (text[pos] - '0');
                if (count > MAX_ATOM_COUNT)
                    return fail(CompositionError::bad_count, count_at);
            }
        }
        std::int64_t& total = totals[row];
        // Repeated symbols add up: "CH3.CH3" gives 2 C and 6 H. The sum is checked again because
        // each term can be within the limit on its own.
        total += count;
        if (total > MAX_ATOM_COUNT)
            return fail(CompositionError::bad_count, start);
        // Only a dot joins terms; a blank between terms fails the upper-case test above.
        term_start = false;
        if (pos < end && text[pos] == '.') {
            ++pos;
            term_start = true;
        }
    }
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        result.counts[i] = static_cast<int>(totals[i]);
    return result;
}

ExplainResult explain(const Composition& counts, const SearchRequest& settings, const IonType& ion,
                      double measured_mz, Tolerance tolerance)
{
    ExplainResult result;
    const WindowResult window = mass_window(measured_mz, tolerance);
    if (window.error != WindowError::none) {
        result.error = window.error;
        return result;
    }
    Explanation& e = result.explanation;
    e.window = window.window;
    // Only the first row outside its range is recorded, because the loop stops once outside_row is
    // set.
    for (std::size_t i = 0; i < counts.size() && e.outside_row < 0; ++i)
        if (counts[i] < settings.ranges[i].min || counts[i] > settings.ranges[i].max)
            e.outside_row = static_cast<int>(i);
    e.neutral_mass = formula_mass(counts, 0.0);
    e.mz = ion_mz(ion, e.neutral_mass);
    // Both deviations are measured less calculated, so a positive error means the measured m/z is
    // the higher one.
    e.error_mmu = deviation_mmu(measured_mz, e.mz);
    e.error_ppm = deviation_ppm(measured_mz, e.mz);
    e.rule = first_failed_rule(counts);
    e.rdb = formula_rdb(counts);
    e.formable = AlphabetIon(rows_alphabet(settings.ranges), ion).formable(counts);

    // The chain follows the search's order of checks, so exclusion names only the first failure;
    // when every check passes it keeps the value Explanation gave it.
    if (e.outside_row >= 0)
        e.exclusion = Exclusion::outside_range;
    else if (!e.window.contains(e.mz))
        e.exclusion = Exclusion::outside_window;
    else if (e.rule != PlausibilityRule::none)
        e.exclusion = Exclusion::rule;
    else if (e.rdb < 0.0f)
        e.exclusion = Exclusion::negative_rdb;
    else if (!acceptable_rdb(e.rdb))
        e.exclusion = Exclusion::half_rdb;
    else if (!e.formable)
        e.exclusion = Exclusion::ion_not_formable;
    return result;
}

}  // namespace masstools
