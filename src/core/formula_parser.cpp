#include "masstools/formula_parser.h"

#include <climits>

#include "core/text_scan.h"

namespace masstools {

namespace {

using detail::is_digit;
using detail::is_upper;
using detail::is_lower;

// A term is a symbol (one_letter, then two_letters once read) or a label ([13C], or 13C at
// the start or after a full stop, as emfind prints its rows), then an optional count. A full
// stop may follow any term; after it comes the next term or the end.
enum class ParseState {
    start,
    one_letter,
    count,
    two_letters,  // also a complete label: the term's element is known
    after_stop,
    mass_number,  // digits of a label, inside brackets or before its symbol
    label_symbol, // letters of a label inside brackets, up to ']'
};

// The classes of the default locale, spelled out so bytes above 127 are always "other".

// The pattern window reaches the sum of count x heaviest isotope mass, which must stay a
// signed 32-bit mass. Checked term by term, so the 64-bit sum cannot overflow either.
bool masses_fit(const Formula& f, const ElementTable& table)
{
    std::int64_t heaviest = 0;
    for (const FormulaTerm& term : f.terms) {
        heaviest += std::int64_t{term.count} * table.last_isotope(term.element).mass;
        if (heaviest > INT32_MAX)
            return false;
    }
    return true;
}

}  // namespace

ParseResult parse_formula(std::string_view text, const ElementTable& table, BareD bare_d)
{
    ParseResult result;
    Formula& f = result.formula;
    ParseState state = ParseState::start;
    char symbol[3] = "";
    ElementRef ref = NO_ELEMENT;
    std::int32_t count = 0;
    std::int32_t mass_number = 0;  // of the label being read; 0 for a plain symbol
    bool bracketed = false;
    auto fail = [&](ParseError error) {
        result.error = error;
        return result;
    };
    // The element the held symbol names: a label when a mass number came first.
    auto resolve = [&] {
        if (mass_number != 0)
            ref = find_label(symbol, mass_number);
        else if ((ref = table.find_element(symbol)) == NO_ELEMENT && bare_d == BareD::deuterium && symbol[0] == 'D' &&
                 symbol[1] == '\0')
            ref = deuterium_label();
        return ref != NO_ELEMENT;
    };
    // The held term is complete: store it. False at the 50th term.
    auto store = [&](std::int32_t atoms) {
        f.terms.push_back(FormulaTerm{ref, atoms});
        return f.terms.size() <= MAX_FORMULA_TERMS;
    };
    auto hold_symbol = [&](char c) {
        symbol[0] = c;
        symbol[1] = '\0';
        state = ParseState::one_letter;
    };
    auto start_label = [&](bool in_brackets, std::int32_t digit) {
        mass_number = digit;
        bracketed = in_brackets;
        state = ParseState::mass_number;
    };
    // Whatever may follow a complete term: the next one, or a full stop. False when c
    // cannot follow; error tells whether the store reached the 50th term.
    auto next_term = [&](std::int32_t atoms, char c, ParseError& error) {
        if (!is_upper(c) && c != '.' && c != '[')
            return false;
        if (!store(atoms)) {
            error = ParseError::too_long;
            return false;
        }
        mass_number = 0;
        if (is_upper(c))
            hold_symbol(c);
        else if (c == '.')
            state = ParseState::after_stop;
        else
            start_label(true, 0);
        return true;
    };

    for (const char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        ParseError error = ParseError::bad_formula;
        switch (state) {
        case ParseState::start:
        case ParseState::after_stop:
            if (is_upper(c))
                hold_symbol(c);
            else if (c == '[')
                start_label(true, 0);
            else if (is_digit(c) && c != '0')
                start_label(false, c - '0');
            else
                return fail(ParseError::bad_formula);
            break;
        case ParseState::one_letter:
            if (is_digit(c)) {
                if (!resolve())
                    return fail(ParseError::bad_formula);
                count = c - '0';
                state = ParseState::count;
            } else if (is_lower(c)) {
                symbol[1] = c;
                symbol[2] = '\0';
                if (!resolve())
                    return fail(ParseError::bad_formula);
                state = ParseState::two_letters;
            } else {
                if (!resolve() || !next_term(1, c, error))
                    return fail(error);
            }
            break;
        case ParseState::count:
            if (is_digit(c)) {
                if (count > (INT32_MAX - (c - '0')) / 10)
                    return fail(ParseError::bad_formula);
                count = count * 10 + (c - '0');
            } else if (!next_term(count, c, error)) {
                return fail(error);
            }
            break;
        case ParseState::two_letters:
            if (is_digit(c)) {
                count = c - '0';
                state = ParseState::count;
            } else if (!next_term(1, c, error)) {
                return fail(error);
            }
            break;
        case ParseState::mass_number:
            if (is_digit(c) && (mass_number != 0 || c != '0')) {
                if (mass_number > 99999)  // no isotope is that heavy
                    return fail(ParseError::bad_formula);
                mass_number = mass_number * 10 + (c - '0');
            } else if (is_upper(c) && mass_number != 0) {
                symbol[0] = c;
                symbol[1] = '\0';
                state = bracketed ? ParseState::label_symbol : ParseState::one_letter;
            } else {
                return fail(ParseError::bad_formula);
            }
            break;
        case ParseState::label_symbol:
            if (is_lower(c) && symbol[1] == '\0') {
                symbol[1] = c;
                symbol[2] = '\0';
            } else if (c == ']') {
                if (!resolve())
                    return fail(ParseError::bad_formula);
                state = ParseState::two_letters;
            } else {
                return fail(ParseError::bad_formula);
            }
            break;
        }
    }

    switch (state) {
    case ParseState::start:
    case ParseState::mass_number:
    case ParseState::label_symbol:
        return fail(ParseError::bad_formula);
    case ParseState::after_stop:
        break;  // the last term is stored
    case ParseState::one_letter:
        if (!resolve())
            return fail(ParseError::bad_formula);
        [[fallthrough]];
    case ParseState::two_letters:
        count = 1;
        [[fallthrough]];
    case ParseState::count:
        if (!store(count))
            return fail(ParseError::too_long);
        break;
    }
    if (!masses_fit(f, table))
        return fail(ParseError::bad_formula);
    return result;
}

std::size_t remove_spaces(char* text)
{
    char* kept = text;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p != ' ')
            *kept++ = *p;
    *kept = '\0';
    return static_cast<std::size_t>(kept - text);
}

}  // namespace masstools
