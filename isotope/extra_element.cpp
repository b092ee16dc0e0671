#include "extra_element.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "masstools/formula_parser.h"

namespace isotope {

namespace {

using masstools::ElementTable;
using masstools::Isotope;

// The definition being entered; the element joins the table only when accepted.
struct Definition {
    char symbol[3];
    std::vector<Isotope> isotopes;
};

// Room for 79 characters and the terminator: longer lines arrive in pieces.
constexpr int LINE_SIZE = 80;
// Heavier masses need the user's confirmation.
constexpr long CONFIRMED_MASS = 300;
// Masses are summed into signed 32-bit pattern masses.
constexpr long MAX_MASS = INT32_MAX;

enum ListEnd { ACCEPT, ENTER_MORE, START_OVER, INPUT_ENDED };

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

bool read_line(char (&line)[LINE_SIZE], std::FILE* in)
{
    return std::fgets(line, LINE_SIZE, in) != nullptr;
}

// Only the first character of an answer counts.
bool is_yes(const char* answer)
{
    return answer[0] == 'y' || answer[0] == 'Y';
}

// Asks until the user gives a well-formed symbol that no element has yet.
bool ask_symbol(const ElementTable& table, char (&symbol)[3], std::FILE* in, std::FILE* out)
{
    char line[LINE_SIZE];
    for (;;) {
        std::fputs("Enter symbol for element: ", out);
        if (!read_line(line, in))
            return false;
        for (char* p = line; *p != '\0'; ++p)
            if (*p == '\r' || *p == '\n')
                *p = ' ';
        masstools::remove_spaces(line);
        if (std::strlen(line) > 2)
            line[2] = '\0';
        if (!is_upper(line[0]) || (line[1] != '\0' && !is_lower(line[1]))) {
            std::fputs("Bad symbol\n\n", out);
        } else if (table.find_element(line) != masstools::NO_ELEMENT) {
            std::fputs("This symbol is already in use.\n\n", out);
        } else {
            std::memcpy(symbol, line, 3);
            return true;
        }
    }
}

// Handles one "mass percentage" line: refuses it with a message or adds the isotope.
// False only when the input ends at the confirmation question.
bool take_pair(const char* line, Definition& element, float& sum, std::FILE* in, std::FILE* out)
{
    char* percentage_text = nullptr;
    const long mass = std::strtol(line, &percentage_text, 10);
    if (mass < 1) {
        std::fputs("Negative or zero mass. Re-enter line.", out);
        return true;
    }
    if (mass > MAX_MASS) {
        std::fputs("Mass > 2147483647 is too large. Re-enter line.", out);
        return true;
    }
    if (mass > CONFIRMED_MASS) {
        char answer[LINE_SIZE];
        std::fputs("Mass > 300. Type Y to confirm, or N to re-enter line. ", out);
        if (!read_line(answer, in))
            return false;
        if (!is_yes(answer))
            return true;
    }
    const float percentage = static_cast<float>(std::atof(percentage_text));
    const float abundance = static_cast<float>(percentage / 100.0);
    // NaN fails the first test; a percentage too small for a non-zero abundance would
    // give an isotope that can never contribute.
    if (!(percentage > 0.0f) || percentage > 100.0f || abundance == 0.0f) {
        std::fputs("Impossible percentage. Re-enter line\n", out);
        return true;
    }
    element.isotopes.push_back(Isotope{static_cast<std::int32_t>(mass), abundance});
    sum += percentage;
    return true;
}

// After an empty pair line: accept a sum near 100, otherwise ask the user.
ListEnd end_of_list(const Definition& element, float sum, std::FILE* in, std::FILE* out)
{
    if (sum > 99.5f && sum < 100.5f)
        return ACCEPT;
    const bool too_small = sum <= 99.5f;
    std::fprintf(out, too_small ? "Sum of isotope percentages is %.1f, press Y if ok, N to enter more:"
                                : "Sum of isotope percentages is %.1f, press Y if ok, N to start over:",
                 static_cast<double>(sum));
    char answer[LINE_SIZE];
    if (!read_line(answer, in))
        return INPUT_ENDED;
    if (!is_yes(answer))
        return too_small ? ENTER_MORE : START_OVER;
    if (element.isotopes.empty()) {
        std::fputs("At least one isotope is needed.\n", out);
        return ENTER_MORE;
    }
    return ACCEPT;
}

// A dropped list leaves nothing behind.
void start_list(Definition& element, float& sum)
{
    element.isotopes.clear();
    sum = 0.0f;
}

}  // namespace

bool define_extra_element(ElementTable& table, std::FILE* in, std::FILE* out)
{
    Definition element{};
    if (!ask_symbol(table, element.symbol, in, out))
        return false;
    std::fputs("\nEnter mass - percent abundance pairs, one pair per line, with space between.\n", out);
    std::fputs("Enter an empty line to finish.\n", out);

    float sum = 0.0f;
    start_list(element, sum);
    char line[LINE_SIZE];
    for (;;) {
        std::fputs(">", out);
        if (!read_line(line, in))
            return false;
        if (std::strlen(line) > 1) {
            if (!take_pair(line, element, sum, in, out))
                return false;
            continue;
        }
        switch (end_of_list(element, sum, in, out)) {
        case ACCEPT:
            // The dialogue only lets through what the table takes.
            return table.add_extra_element(element.symbol, std::move(element.isotopes)) ==
                   masstools::ElementError::none;
        case ENTER_MORE:
            break;
        case START_OVER:
            start_list(element, sum);
            break;
        case INPUT_ENDED:
            return false;
        }
    }
}

}  // namespace isotope
