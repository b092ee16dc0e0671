#include "composition_search.h"

#include <cmath>
#include <cstdint>
#include <ctime>

#include "comp_elements.h"
#include "formula_rules.h"
#include "search_report.h"

namespace {

// Loops from the outermost in; H is innermost so that a mass above the window ends it.
constexpr int NESTING[COMP_ELEMENT_COUNT] = {ROW_BR, ROW_CL, ROW_S,  ROW_P,   ROW_SI, ROW_NA, ROW_F,
                                             ROW_O,  ROW_15N, ROW_N, ROW_13C, ROW_C,  ROW_D,  ROW_H};
// After its inner loop, a loop stops once this element's loop was left at its first value:
// the lightest remaining choice already lay above the window. -1: no test.
constexpr int WATCHED[COMP_ELEMENT_COUNT] = {ROW_CL, ROW_S, ROW_P, ROW_SI, ROW_F, -1, ROW_O,
                                             ROW_N,  -1,    ROW_C, -1,     ROW_H, -1, -1};

struct Walk {
    std::FILE* out;
    double measured;
    double lower;
    double upper;
    double last_mass;
    std::uint64_t found;
    std::uint64_t evaluated;
};

void walk_innermost(Walk& w)
{
    CompElement& x = comp_elements[NESTING[COMP_ELEMENT_COUNT - 1]];
    x.start_mark = x.min - 1;
    for (x.count = x.min; x.count <= x.max; ++x.count) {
        const double mass = formula_mass();
        w.last_mass = mass;
        ++w.evaluated;
        if (mass > w.upper)
            break;
        if (mass < w.lower || !plausible())
            continue;
        const float rdb = formula_rdb();
        const float frac = std::fmod(rdb, 1.0f);
        if (rdb < 0.0f || frac == 0.5f)
            continue;
        ++w.found;
        if constexpr (LIST_CANDIDATES)
            print_candidate(w.out, w.measured, mass, rdb);
    }
}

void walk(Walk& w, int level)
{
    if (level == COMP_ELEMENT_COUNT - 1) {
        walk_innermost(w);
        return;
    }
    CompElement& x = comp_elements[NESTING[level]];
    const int watched = WATCHED[level];
    x.start_mark = x.min - 1;
    for (x.count = x.min; x.count <= x.max; ++x.count) {
        walk(w, level + 1);
        if (watched >= 0 && w.last_mass >= w.lower &&
            comp_elements[watched].count == comp_elements[watched].start_mark + 1)
            break;
    }
}

}  // namespace

unsigned long long find_compositions(double measured, std::FILE* out)
{
    const std::time_t start = std::time(nullptr);
    Walk w{out, measured, measured - settings.tolerance * 0.001, measured + settings.tolerance * 0.001, 0.0, 0, 0};
    print_search_header(out, measured);
    walk(w, 0);
    const double seconds = std::difftime(std::time(nullptr), start);
    print_search_summary(out, w.found, w.evaluated, seconds);
    return w.found;
}
