/*
 * Parses the ion notations: single types such as [M+H]+, plain atom lists, comma lists that mix
 * known names with written types, and tab-separated ion tables. Each goes through read_formula,
 * which adds element tokens into wide counts, so a total is checked against MAX_ION_ATOMS before
 * it is narrowed. Errors carry a position into the text, and for tables a line number as well. The
 * list parsers clear the ions gathered so far when any item fails.
 */
#include "masstools/ion_notation.h"

#include <cstdlib>
#include <utility>

#include "core/text_scan.h"

namespace masstools {

namespace {

using detail::is_digit;
using detail::is_upper;
using detail::is_lower;
using detail::is_blank;
using detail::trimmed;

// Digits from pos on; a long run stops growing well above every limit of the notation.
bool read_number(std::string_view text, std::size_t& pos, long long& value)
{
    return detail::read_digits(text, pos, value, 999'999'999'999LL);
}

IonParseError fault(IonError error, std::size_t position)
{
    // The third field is the line number, which only parse_ion_table sets.
    return IonParseError{error, position, 0};
}

// Counts wide enough that a sum is checked against its limit before it is narrowed.
using WideCounts = std::array<long long, ION_ELEMENT_COUNT>;

// Reads element tokens ([13C], Na, H2 ...) from pos on into counts, each count times
// factor, until a character that starts none. Leaves pos after the last token.
IonParseError read_formula(std::string_view text, std::size_t& pos, long long factor, WideCounts& counts, int& tokens)
{
    tokens = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        std::string symbol;
        if (text[pos] == '[') {
            ++pos;
            // A bracket holds an optional mass number and a symbol; anything else before the ']'
            // is reported as unknown_element at the bracket.
            while (pos < text.size() && is_digit(text[pos]))
                symbol += text[pos++];
            if (pos < text.size() && is_upper(text[pos]))
                symbol += text[pos++];
            if (pos < text.size() && is_lower(text[pos]))
                symbol += text[pos++];
            if (pos >= text.size() || text[pos] != ']')
                return fault(IonError::unknown_element, start);
            ++pos;
        } else if (is_upper(text[pos])) {
            symbol += text[pos++];
            if (pos < text.size() && is_lower(text[pos]))
                symbol += text[pos++];
        } else {
            // A character that starts no token ends the formula and is left for the caller, for
            // example '+', '-' or ']'.
            break;
        }
        const int element = find_ion_element(symbol);
        // A label needs its brackets: "13C" unbracketed is a count and carbon.
        const bool label = ION_ELEMENTS[static_cast<std::size_t>(element < 0 ? 0 : element)].natural.empty();
        // D is the one label allowed without brackets, and a natural element may not be bracketed,
        // so "[Na]" fails.
        if (element < 0 || (label && text[start] != '[' && symbol != "D") || (!label && text[start] == '['))
            return fault(IonError::unknown_element, start);
        long long count = 1;
        const std::size_t count_start = pos;
        // A written count of 0, as in "H0", is rejected; when no digits follow, the count stays 1.
        if (read_number(text, pos, count) && count == 0)
            return fault(IonError::bad_count, count_start);
        long long& total = counts[static_cast<std::size_t>(element)];
        // factor is the term's leading number, so a factor of 2 with a token count of 3 adds 6.
        total += count * factor;
        if (total > MAX_ION_ATOMS)
            return fault(IonError::bad_count, count_start == pos ? start : count_start);
        ++tokens;
    }
    return {};
}

ElementCounts narrowed(const WideCounts& counts)
{
    ElementCounts out{};
    for (std::size_t i = 0; i < counts.size(); ++i)
        out[i] = static_cast<int>(counts[i]);
    return out;
}

bool has_name(const std::vector<IonType>& ions, std::string_view name)
{
    for (const IonType& ion : ions)
        if (ion.name == name)
            return true;
    return false;
}

// A table's charge field: "1", "+1", "-1", "2+", "2-", "+" or "-".
bool read_table_charge(std::string_view field, int& charge)
{
    std::size_t pos = 0;
    int sign = 0;
    if (pos < field.size() && (field[pos] == '+' || field[pos] == '-'))
        sign = field[pos++] == '+' ? 1 : -1;
    long long value = 1;
    const bool digits = read_number(field, pos, value);
    if (sign == 0 && pos < field.size() && (field[pos] == '+' || field[pos] == '-'))
        sign = field[pos++] == '+' ? 1 : -1;
    // A sign may come before or after the digits, but only once; "+" or "-" alone means 1. "++"
    // fails because the second '+' is left over.
    if (pos != field.size() || (!digits && sign == 0) || (!digits && field.size() != 1))
        return false;
    if (value < 1 || value > MAX_ION_CHARGE)
        return false;
    charge = static_cast<int>(value) * (sign == 0 ? 1 : sign);
    return true;
}

}  // namespace

IonType molecule_ion(int charge)
{
    IonType ion;
    ion.charge = charge;
    ion.name = "[M]";
    // A charge of -2 gives "[M]2-", 1 gives "[M]+" and 0 gives "[M]".
    const int size = std::abs(charge);
    if (size > 1)
        ion.name += std::to_string(size);
    if (charge != 0)
        ion.name += charge > 0 ? "+" : "-";
    return ion;
}

AtomsResult parse_atoms(std::string_view text)
{
    AtomsResult result;
    WideCounts counts{};
    std::size_t pos = 0;
    int tokens = 0;
    result.error = read_formula(text, pos, 1, counts, tokens);
    // The whole text must be tokens; a stray character is reported as bad_term at its position.
    if (result.error.error == IonError::none && pos != text.size())
        result.error = fault(IonError::bad_term, pos);
    if (result.error.error == IonError::none)
        result.counts = narrowed(counts);
    return result;
}

IonTypeResult parse_ion_type(std::string_view text)
{
    IonTypeResult result;
    auto fail = [&](IonError error, std::size_t position) {
        result.error = fault(error, position);
        return result;
    };
    if (text.empty())
        return fail(IonError::empty, 0);
    std::size_t pos = 0;
    if (text[pos] != '[')
        return fail(IonError::missing_bracket, pos);
    ++pos;
    long long multiplier = 1;
    const std::size_t multiplier_at = pos;
    // The multiplier is optional: "[2M+H]+" gives 2, and without digits it stays 1.
    if (read_number(text, pos, multiplier) && (multiplier < 1 || multiplier > MAX_ION_MULTIPLIER))
        return fail(IonError::bad_multiplier, multiplier_at);
    if (pos >= text.size() || text[pos] != 'M')
        return fail(IonError::missing_molecule, pos);
    ++pos;

    WideCounts added{}, removed{};
    // Each '+' or '-' term may start with a factor and must hold at least one token, so "[M+]+"
    // fails with bad_term.
    while (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        auto& counts = text[pos] == '+' ? added : removed;
        ++pos;
        long long factor = 1;
        const std::size_t factor_at = pos;
        if (read_number(text, pos, factor) && (factor < 1 || factor > MAX_ION_ATOMS))
            return fail(IonError::bad_count, factor_at);
        int tokens = 0;
        const IonParseError error = read_formula(text, pos, factor, counts, tokens);
        if (error.error != IonError::none) {
            result.error = error;
            return result;
        }
        if (tokens == 0)
            return fail(IonError::bad_term, pos);
    }
    // Running out of text inside the bracket is missing_bracket; any other character there is
    // bad_term.
    if (pos >= text.size())
        return fail(IonError::missing_bracket, pos);
    if (text[pos] != ']')
        return fail(IonError::bad_term, pos);
    ++pos;

    if (pos >= text.size())
        return fail(IonError::missing_charge, pos);
    const std::size_t charge_at = pos;
    long long size = 0;
    int sign = 0;
    // The charge is either digits and one sign, as in "2+", or a run of one sign counted, where
    // "++" is 2. Anything after that, as in "+-" or "2++", is trailing_text.
    if (read_number(text, pos, size)) {
        if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-'))
            return fail(IonError::bad_charge, charge_at);
        sign = text[pos++] == '+' ? 1 : -1;
    } else {
        const char mark = text[pos];
        if (mark != '+' && mark != '-')
            return fail(IonError::bad_charge, charge_at);
        sign = mark == '+' ? 1 : -1;
        for (; pos < text.size() && text[pos] == mark; ++pos)
            ++size;
    }
    if (size < 1 || size > MAX_ION_CHARGE)
        return fail(IonError::bad_charge, charge_at);
    if (pos != text.size())
        return fail(IonError::trailing_text, pos);

    // The name is the text exactly as written, so two spellings of the same ion count as different
    // names in the duplicate check.
    result.ion.name = std::string(text);
    result.ion.charge = static_cast<int>(size) * sign;
    result.ion.multiplier = static_cast<int>(multiplier);
    result.ion.added = narrowed(added);
    result.ion.removed = narrowed(removed);
    return result;
}

IonListResult parse_ion_list(std::string_view text, std::span<const IonType> known)
{
    IonListResult result;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::size_t offset = 0;
        // Items are split at commas and trimmed; item_at maps an item back to its place in the
        // full text.
        const std::string_view item = trimmed(text.substr(start, end - start), offset);
        const std::size_t item_at = start + offset;
        const IonType* named = nullptr;
        // Known names must match the trimmed item exactly; if several share a name, the last one
        // wins.
        for (const IonType& ion : known)
            if (ion.name == item)
                named = &ion;
        IonType ion;
        if (named != nullptr) {
            ion = *named;
        } else {
            IonTypeResult parsed = parse_ion_type(item);
            if (parsed.error.error != IonError::none) {
                result.error = parsed.error;
                // parse_ion_type reports positions within the item, so item_at shifts them into
                // the whole text.
                result.error.position += item_at;
                result.ions.clear();
                return result;
            }
            ion = std::move(parsed.ion);
        }
        // Duplicates are judged by name, which also catches a known name repeated.
        if (has_name(result.ions, ion.name)) {
            result.error = fault(IonError::duplicate, item_at);
            result.ions.clear();
            return result;
        }
        result.ions.push_back(std::move(ion));
        // An empty text, or a trailing comma, gives an empty item, which fails in parse_ion_type
        // as empty.
        if (end == text.size())
            return result;
        start = end + 1;
    }
}

IonListResult parse_ion_table(std::string_view text)
{
    IonListResult result;
    std::size_t line_number = 0;
    auto fail = [&](IonError error, std::size_t position) {
        result.error = IonParseError{error, position, line_number};
        result.ions.clear();
        return result;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        ++line_number;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        // start moves past the newline before any skip, so the loop always goes on to the next
        // line.
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::size_t lead = 0;
        while (lead < line.size() && is_blank(line[lead]))
            ++lead;
        // Blank lines and lines whose first non-blank is '#' are skipped, but they still count
        // toward line_number.
        if (lead == line.size() || line[lead] == '#')
            continue;

        std::string_view fields[5];
        std::size_t field_at[5] = {};
        std::size_t count = 0;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            const std::size_t stop = tab == std::string_view::npos ? line.size() : tab;
            // A sixth field is reported at its start; too few fields are reported at the end of
            // the line.
            if (count == 5)
                return fail(IonError::bad_fields, from);
            field_at[count] = from;
            fields[count++] = line.substr(from, stop - from);
            if (tab == std::string_view::npos)
                break;
            from = tab + 1;
        }
        if (count < 4)
            return fail(IonError::bad_fields, line.size());
        // Each field is trimmed, and field_at moves to its first non-blank, so error positions
        // point within the line.
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t offset = 0;
            fields[i] = trimmed(fields[i], offset);
            field_at[i] += offset;
        }

        IonType ion;
        ion.name = std::string(fields[0]);
        if (ion.name.empty())
            return fail(IonError::bad_fields, field_at[0]);
        if (!read_table_charge(fields[1], ion.charge))
            return fail(IonError::bad_charge, field_at[1]);
        std::size_t pos = 0;
        long long multiplier = 0;
        if (!read_number(fields[2], pos, multiplier) || pos != fields[2].size() || multiplier < 1 ||
            multiplier > MAX_ION_MULTIPLIER)
            return fail(IonError::bad_multiplier, field_at[2]);
        ion.multiplier = static_cast<int>(multiplier);
        // The fourth field holds added atoms and an optional fifth holds removed ones; an empty
        // field parses as no atoms.
        for (std::size_t i = 3; i < count; ++i) {
            const AtomsResult atoms = parse_atoms(fields[i]);
            if (atoms.error.error != IonError::none)
                return fail(atoms.error.error, field_at[i] + atoms.error.position);
            (i == 3 ? ion.added : ion.removed) = atoms.counts;
        }
        if (has_name(result.ions, ion.name))
            return fail(IonError::duplicate, field_at[0]);
        result.ions.push_back(std::move(ion));
    }
    return result;
}

}  // namespace masstools
