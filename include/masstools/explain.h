// Why a given formula is, or is not, among a search's candidates: the plausibility rules
// one by one (first_failed_rule, rule_name: formula_rules.h), a reader for the finder's formula text, and the first thing that excludes it.
#pragma once

#include <cstddef>
#include <string_view>

#include "masstools/comp_elements.h"
#include "masstools/composition_search.h"
#include "masstools/formula_rules.h"
#include "masstools/ion_types.h"

namespace masstools {

enum class CompositionError {
    none,
    empty,
    unknown_element,  // not one of the finder's rows
    bad_count,        // above MAX_ATOM_COUNT, alone or summed over repeats
    bad_syntax,       // a character that starts no element
};

struct CompositionResult {
    CompositionError error = CompositionError::none;
    std::size_t position = 0;  // of the character at fault
    Composition counts{};
};

// A formula in the finder's symbols (C, 13C, H, D, N, 15N, O, F, Na, Si, P, S, Cl, Br),
// written "C6H12O6", as the finder prints it ("C6.H12.O6.") or mixed. A label is written
// [13C], [15N], [2H] or D anywhere, or 13C / 15N / 2H at the start or after a dot. A
// missing count is 1; an element written twice adds up. Blanks at either end are ignored.
CompositionResult parse_composition(std::string_view text);

// The first reason a search drops a composition, in the order the search applies them.
enum class Exclusion {
    listed,            // it would be a candidate
    outside_range,     // a count outside its row's range
    outside_window,    // the ion's m/z outside the window
    rule,              // a plausibility rule
    negative_rdb,
    half_rdb,          // an odd-electron count: RDB x.5
    ion_not_formable,  // M lacks atoms that the ion loses
};

// For messages: "listed", "outside the ranges", "outside the window", "plausibility rule",
// "negative RDB", "half-value RDB", "ion cannot be formed".
std::string_view exclusion_text(Exclusion exclusion);

struct Explanation {
    Exclusion exclusion = Exclusion::listed;
    // Each check on its own, whatever came first:
    int outside_row = -1;                            // first row, in row order, outside its range
    PlausibilityRule rule = PlausibilityRule::none;  // first failed rule
    bool formable = true;
    double neutral_mass = 0.0;  // M, u
    double mz = 0.0;            // the ion's m/z
    double error_mmu = 0.0;     // measured - mz
    double error_ppm = 0.0;
    float rdb = 0.0f;  // of M
    MassWindow window;
};

struct ExplainResult {
    WindowError error = WindowError::none;
    Explanation explanation;  // valid only without an error
};

// What a search of measured_mz as ion, with the ranges of settings and the tolerance,
// makes of counts (taken as M). The finder's classic search with charge q is the ion
// molecule_ion(q) at settings.measured with the mmu tolerance of settings.
ExplainResult explain(const Composition& counts, const SearchRequest& settings, const IonType& ion,
                      double measured_mz, Tolerance tolerance);

}  // namespace masstools
