/*
 * Reads formula text such as "C6H12O6" into element-count terms with a four-state machine: START
 * wants a capital, ONE_LETTER and TWO_LETTERS hold a symbol, and COUNT collects digits. A term is
 * stored when the next capital or the end arrives, each symbol is checked with find_element, and
 * failures print a message to out and return PARSE_BAD or PARSE_TOO_LONG. Terms go after those
 * already in f and are not merged, so "CC" gives two C terms. A last check rejects formulas whose
 * heaviest mass would not fit in 32 bits.
 */
#include "formula_parser.h"

#include <climits>
#include <cstring>

Formula formula;

namespace {

enum ParseState { START, ONE_LETTER, COUNT, TWO_LETTERS };

// The classes of the default locale, spelled out so bytes above 127 are always "other".
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

ParseResult bad_formula(std::FILE* out)
{
    std::fputs("Bad formula\n\n", out);
    return PARSE_BAD;
}

// The pattern window reaches the sum of count x heaviest isotope mass, which must stay a
// signed 32-bit mass. Checked term by term, so the 64-bit sum cannot overflow either.
bool masses_fit(const Formula& f)
{
    std::int64_t heaviest = 0;
    for (int i = 0; i < f.term_count; ++i) {
        // A count of 1000000 of an element whose heaviest isotope is 3000 gives 3e9, above
        // INT32_MAX, so the formula is rejected.
        heaviest += std::int64_t{f.terms[i].count} * last_isotope(f.terms[i].element).mass;
        if (heaviest > INT32_MAX)
            return false;
    }
    return true;
}

}  // namespace

bool append_term(Formula& f, ElementRef element, std::int32_t count, std::FILE* out)
{
    f.terms[f.term_count] = FormulaTerm{element, count};
    ++f.term_count;
    if (f.term_count > MAX_FORMULA_TERMS) {
        std::fputs("Formula too long\n", out);
        return false;
    }
    return true;
}

ParseResult parse_formula(const char* text, Formula& f, std::FILE* out)
{
    ParseState state = START;
    char symbol[3] = "";
    ElementRef ref = NO_ELEMENT;
    std::int32_t count = 0;
    // The held term is complete: store it and hold c as the next one-letter symbol.
    auto hold_next = [&](std::int32_t atoms, char c) {
        if (!append_term(f, ref, atoms, out))
            return false;
        symbol[0] = c;
        symbol[1] = '\0';
        state = ONE_LETTER;
        return true;
    };

    for (const char* p = text; *p != '\0'; ++p) {
        const char c = *p;
        // CR and LF are skipped anywhere, so a line read with fgets needs no trimming; spaces are
        // not skipped and make the formula bad.
        if (c == '\r' || c == '\n')
            continue;
        switch (state) {
        case START:
            if (!is_upper(c))
                return bad_formula(out);
            symbol[0] = c;
            symbol[1] = '\0';
            state = ONE_LETTER;
            break;
        case ONE_LETTER:
            if (is_digit(c)) {
                if ((ref = find_element(symbol)) == NO_ELEMENT)
                    return bad_formula(out);
                count = c - '0';
                state = COUNT;
            } else if (is_lower(c)) {
                symbol[1] = c;
                symbol[2] = '\0';
                if ((ref = find_element(symbol)) == NO_ELEMENT)
                    return bad_formula(out);
                state = TWO_LETTERS;
            } else if (is_upper(c)) {
                if ((ref = find_element(symbol)) == NO_ELEMENT)
                    return bad_formula(out);
                if (!hold_next(1, c))
                    return PARSE_TOO_LONG;
            } else {
                return bad_formula(out);
            }
            break;
        case COUNT:
            if (is_digit(c)) {
                // Overflow test before multiplying: with count 214748364, digit 7 passes and gives
                // INT32_MAX, while digit 8 fails because (INT32_MAX - 8) / 10 is 214748363.
                if (count > (INT32_MAX - (c - '0')) / 10)
                    return bad_formula(out);
                count = count * 10 + (c - '0');
            } else if (is_upper(c)) {
                if (!hold_next(count, c))
                    return PARSE_TOO_LONG;
            } else {
                return bad_formula(out);
            }
            break;
        // A lowercase letter here is bad, so symbols have at most two letters.
        case TWO_LETTERS:
            if (is_digit(c)) {
                count = c - '0';
                state = COUNT;
            } else if (is_upper(c)) {
                if (!hold_next(1, c))
                    return PARSE_TOO_LONG;
            } else {
                return bad_formula(out);
            }
            break;
        }
    }

    // Reached for text that is empty or holds only CR and LF.
    if (state == START)
        return bad_formula(out);
    // A symbol with no digits counts once; a trailing "0" leaves a term with a count of 0.
    if (state != COUNT)
        count = 1;
    if ((ref = find_element(symbol)) == NO_ELEMENT)
        return bad_formula(out);
    if (!append_term(f, ref, count, out))
        return PARSE_TOO_LONG;
    return masses_fit(f) ? PARSE_OK : bad_formula(out);
}

// Compacts in place, writing behind the read pointer; only ' ' is dropped, not tabs: "C6 H6"
// becomes "C6H6".
void remove_spaces(char* text)
{
    char* kept = text;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p != ' ')
            *kept++ = *p;
    *kept = '\0';
}
