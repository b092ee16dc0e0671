/*
 * Parses a text of element symbols and decimal counts, such as C6H12O6, into formula terms. A
 * four-state machine holds one symbol and stores it as a term when the next capital letter or the
 * end of the text arrives. Symbols are looked up in the element table, CR and LF are skipped
 * anywhere, and repeated elements become separate terms in text order. The first bad character
 * ends the parse with its error. A text that parses is still refused when it has too many terms or
 * its heaviest-isotope mass would exceed a signed 32-bit value.
 */
#include "reference_formula.h"

#include <climits>

namespace {

using namespace masstools;

// one_letter holds a capital not yet looked up. two_letters holds a symbol already found in the
// table. count gathers the digits of the held term.
enum class ParseState { start, one_letter, count, two_letters };

// The classes of the default locale, spelled out so bytes above 127 are always "other".
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The pattern window reaches the sum of count x heaviest isotope mass, which must stay a
// signed 32-bit mass. Checked term by term, so the 64-bit sum cannot overflow either.
bool masses_fit(const Formula& f, const ElementTable& table)
{
    // The running sum is at most INT32_MAX before each add, and one int32 count times an int32
    // mass stays below about 4.6e18. So the 64-bit sum stays within range.
    std::int64_t heaviest = 0;
    for (const FormulaTerm& term : f.terms) {
        heaviest += std::int64_t{term.count} * table.last_isotope(term.element).mass;
        if (heaviest > INT32_MAX)
            return false;
    }
    return true;
}

}  // namespace

ParseResult parse_formula_classic(std::string_view text, const ElementTable& table)
{
    ParseResult result;
    Formula& f = result.formula;
    ParseState state = ParseState::start;
    char symbol[3] = "";
    ElementRef ref = NO_ELEMENT;
    std::int32_t count = 0;
    auto fail = [&](ParseError error) {
        result.error = error;
        return result;
    };
    // The held term is complete: store it and hold c as the next one-letter symbol.
    // False at the 50th term.
    auto hold_next = [&](std::int32_t atoms, char c) {
        f.terms.push_back(FormulaTerm{ref, atoms});
        symbol[0] = c;
        symbol[1] = '\0';
        state = ParseState::one_letter;
        return f.terms.size() <= MAX_FORMULA_TERMS;
    };

    for (const char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        switch (state) {
        case ParseState::start:
            if (!is_upper(c))
                return fail(ParseError::bad_formula);
            symbol[0] = c;
            symbol[1] = '\0';
            state = ParseState::one_letter;
            break;
        case ParseState::one_letter:
            if (is_digit(c)) {
                // A lowercase letter extends the symbol rather than ending it, so "Co" is only
                // ever looked up as Co, never as C followed by o.
                if ((ref = table.find_element(symbol)) == NO_ELEMENT)
                    return fail(ParseError::bad_formula);
                // Leading zeros are accepted: "C0" gives a term of 0 atoms and "C007" a term of 7.
                count = c - '0';
                state = ParseState::count;
            } else if (is_lower(c)) {
                symbol[1] = c;
                symbol[2] = '\0';
                if ((ref = table.find_element(symbol)) == NO_ELEMENT)
                    return fail(ParseError::bad_formula);
                state = ParseState::two_letters;
            } else if (is_upper(c)) {
                if ((ref = table.find_element(symbol)) == NO_ELEMENT)
                    return fail(ParseError::bad_formula);
                if (!hold_next(1, c))
                    return fail(ParseError::too_long);
            } else {
                return fail(ParseError::bad_formula);
            }
            break;
        case ParseState::count:
            if (is_digit(c)) {
                // count * 10 + d fits exactly when count <= (INT32_MAX - d) / 10. At count
                // 214748364 a following 7 is accepted, giving INT32_MAX, while an 8 is refused.
                if (count > (INT32_MAX - (c - '0')) / 10)
                    return fail(ParseError::bad_formula);
                count = count * 10 + (c - '0');
            } else if (is_upper(c)) {
                if (!hold_next(count, c))
                    return fail(ParseError::too_long);
            } else {
                return fail(ParseError::bad_formula);
            }
            break;
        case ParseState::two_letters:
            if (is_digit(c)) {
                count = c - '0';
                state = ParseState::count;
            } else if (is_upper(c)) {
                if (!hold_next(1, c))
                    return fail(ParseError::too_long);
            } else {
                return fail(ParseError::bad_formula);
            }
            break;
        }
    }

    // An empty text, or one holding only CR and LF, is refused.
    if (state == ParseState::start)
        return fail(ParseError::bad_formula);
    if (state != ParseState::count)
        count = 1;
    // The last symbol is looked up here because one_letter defers its lookup; in the other states
    // this repeats a lookup that already succeeded.
    if ((ref = table.find_element(symbol)) == NO_ELEMENT)
        return fail(ParseError::bad_formula);
    f.terms.push_back(FormulaTerm{ref, count});
    if (f.terms.size() > MAX_FORMULA_TERMS)
        return fail(ParseError::too_long);
    if (!masses_fit(f, table))
        return fail(ParseError::bad_formula);
    return result;
}
