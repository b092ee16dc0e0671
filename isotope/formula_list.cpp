/*
 * Turns one formula, or a stream of them, into report rows. report parses against the run's
 * element table, then computes either the nominal pattern (of the formula or of its ion) or, for
 * fine, centroid and profile records, the exact result, and hands it to the matching printer call;
 * any failure becomes one line on err instead. report_list feeds report each cleaned line of a
 * stream, tagging messages with the line number, and stops once the output check has failed.
 */
#include "formula_list.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "masstools/formula_parser.h"
#include "masstools/ion_formula.h"

namespace isotope {

namespace {

// Control bytes of a quoted formula would break the message over lines; they show as '?'.
std::string printable(std::string_view text)
{
    std::string shown(text);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
            c = '?';
    return shown;
}

}  // namespace

bool FormulaList::report(const std::string& formula, const std::string& where, bool header) const
{
    const char* problem = nullptr;  // follows the quoted formula
    // Without the extra-element dialogue, D can only mean deuterium.
    const masstools::ParseResult parsed = masstools::parse_formula(formula, table, masstools::BareD::deuterium);
    masstools::PatternResult result;
    ExactResult exact;
    std::string shown = formula;
    if (parsed.error == masstools::ParseError::too_long) {
        problem = "has more than 49 terms";
    } else if (parsed.error == masstools::ParseError::bad_formula) {
        problem = "is a bad formula";
    } else if (settings.records != Records::nominal) {
        exact = compute_exact(parsed.formula, table, settings);
        // problem points into exact, which lives until the function returns, so the message below
        // can still print it.
        if (!exact.problem.empty())
            problem = exact.problem.c_str();
    } else if (settings.ion) {
        // The record names the ion's formula, whose pattern it is.
        const masstools::IonFormula ion = masstools::ion_formula(parsed.formula, *settings.ion);
        // The ion's problem is kept in exact.problem so that the c_str taken from it outlives this
        // block.
        exact.problem = masstools::ion_formula_problem(ion.error, *settings.ion);
        if (!exact.problem.empty()) {
            problem = exact.problem.c_str();
        } else {
            shown = masstools::formula_text(ion.formula, table);
            result = masstools::compute_pattern(ion.formula, table, allocator);
        }
    } else {
        result = masstools::compute_pattern(parsed.formula, table, allocator);
    }
    // Exact runs report their failures through exact.problem, so result.error is looked at only
    // for nominal records.
    if (problem == nullptr && settings.records == Records::nominal && result.error != masstools::PatternError::none)
        problem = "has a pattern too large for the memory";
    if (problem != nullptr) {
        std::fprintf(err, "%s: %s%s'%s' %s%s\n", program, where.c_str(), where.empty() ? "" : ": ",
                     printable(formula).c_str(), problem, where.empty() ? "." : "; line skipped.");
        return false;
    }
    if (header)
        printer.header(settings.records);
    switch (settings.records) {
    case Records::nominal: printer.pattern(shown, result.pattern); break;
    // Exact records name the formula as typed; only the nominal ion path prints the ion's formula
    // through shown.
    case Records::fine: printer.fine(formula, exact.pattern); break;
    case Records::centroids: printer.centroids(formula, exact.pattern); break;
    case Records::profile: printer.profile(formula, exact.pattern); break;
    }
    return true;
}

int FormulaList::report_list(std::FILE* in) const
{
    printer.header(settings.records);
    char* buffer = nullptr;
    std::size_t capacity = 0;
    long line_number = 0;
    bool skipped = false;
    for (ssize_t n; (n = getline(&buffer, &capacity, in)) >= 0;) {
        ++line_number;
        std::string formula(buffer, static_cast<std::size_t>(n));
        // Spaces are removed everywhere, not just at the ends: "C6 H6" becomes C6H6.
        std::erase_if(formula, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
        if (formula.empty() || (line_number == 1 && formula == "formula"))
            continue;
        if (!report(formula, "standard input line " + std::to_string(line_number)))
            skipped = true;
        if (check.failed())  // nobody reads the rest
            break;
    }
    std::free(buffer);
    // getline returns -1 both at end of input and on a read error; ferror tells the two apart.
    if (std::ferror(in) != 0) {
        std::fputs("Error: Cannot read standard input.\n", err);
        return 1;
    }
    return skipped ? 1 : 0;
}

}  // namespace isotope
