#include "search/outer_rules.h"

#include "core/rule_check.h"

namespace masstools::detail {

namespace {

constexpr bool outer_row(CompRow row)
{
    for (const CompRow r : LeastCarbon::ROWS)
        if (r == row)
            return true;
    return false;
}

// The cache keys on the N, O, P and S counts alone: every count rule must read only these,
// and every ratio rule but H/C (which the table settles) must be one of theirs.
constexpr bool rules_read_outer_rows()
{
    for (const CountRule& r : COUNT_RULES)
        for (std::size_t k = 0; k < r.size; ++k)
            if (!outer_row(r.limits[k].row))
                return false;
    std::size_t ratios = 0;
    for (const RatioRule& r : RATIO_RULES) {
        if (r.row == CompRow::H)
            continue;
        if (!outer_row(r.row))
            return false;
        ++ratios;
    }
    return ratios == std::size(LeastCarbon::ROWS);
}
static_assert(rules_read_outer_rows());

}  // namespace

// The element count rules, on whole counts: a float holds every count it compares, and
// its bounds are small whole numbers, so the comparisons agree with plausible().
bool count_rules_ok(int n, int o, int p, int s)
{
    const auto count_of = [&](CompRow row) {
        switch (row) {
        case CompRow::N: return n;
        case CompRow::O: return o;
        case CompRow::P: return p;
        case CompRow::S: return s;
        default: return 0;
        }
    };
    return !any_count_rule_fails(count_of);
}

}  // namespace masstools::detail
