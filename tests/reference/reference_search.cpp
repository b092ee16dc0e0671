// The composition search walked literally: 14 nested loops, one mass evaluation per
// count of the innermost loop. It defines the right output and evaluated count for the
// fast search of the program.
#include "reference_search.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "comp_elements.h"
#include "formula_rules.h"
#include "composition_search.h"
#include "search_report.h"

namespace {

constexpr int H_LEVEL = COMP_ELEMENT_COUNT - 1;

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
    CompElement& x = comp_elements[SEARCH_NESTING[H_LEVEL]];
    x.start_mark = x.min - 1;
    for (x.count = x.min; x.count <= x.max; ++x.count) {
        const double mass = formula_mass();
        w.last_mass = mass;
        ++w.evaluated;
        if (mass > w.upper)
            break;
        if (mass >= w.lower && report_if_accepted(w.out, w.measured, mass))
            ++w.found;
    }
}

void walk(Walk& w, int level)
{
    if (level == H_LEVEL) {
        walk_innermost(w);
        return;
    }
    CompElement& x = comp_elements[SEARCH_NESTING[level]];
    const int watched = SEARCH_WATCHED[level];
    x.start_mark = x.min - 1;
    for (x.count = x.min; x.count <= x.max; ++x.count) {
        walk(w, level + 1);
        if (watched >= 0 && w.last_mass >= w.lower &&
            comp_elements[watched].count == comp_elements[watched].start_mark + 1)
            break;
    }
}

}  // namespace

unsigned long long find_compositions_reference(double measured, std::FILE* out)
{
    const std::time_t start = std::time(nullptr);
    Walk w{out, measured, measured - settings.tolerance * 0.001, measured + settings.tolerance * 0.001, 0.0, 0, 0};
    print_search_header(out, measured);
    walk(w, 0);
    const double seconds = std::difftime(std::time(nullptr), start);
    print_search_summary(out, w.found, w.evaluated, seconds);
    return w.found;
}

bool set_ranges_from_text(const char* ranges)
{
    reset_search_settings();
    for (const char* r = ranges; *r != '\0';) {
        int min = 0, max = 0, used = 0;
        char key = 0;
        if (std::sscanf(r, "%c:%d-%d %n", &key, &min, &max, &used) != 3 || find_comp_element(key) == nullptr)
            return false;
        set_range(*find_comp_element(key), min, max);
        r += used;
    }
    return true;
}
