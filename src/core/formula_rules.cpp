#include "masstools/formula_rules.h"

#include <cmath>

namespace masstools {

double formula_mass(const Composition& counts, double charge)
{
    double mass = 0.0;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        mass += counts[i] * COMP_ELEMENTS[i].mass;
    return mass - charge * ELECTRON_MASS;
}

float formula_rdb(const Composition& counts)
{
    float x = 2.0f;
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        x += static_cast<float>(counts[i]) * COMP_ELEMENTS[i].rdb_factor;
    return x * 0.5f;
}

namespace {

// Ratios are single-precision quotients against single-precision limits, so that a ratio
// exactly at its limit (C5H1, C5O6) passes. Without carbon a ratio is infinite.
bool ratio_above(float part, float c, float limit)
{
    return c == 0.0f || part / c > limit;
}

float count_of(const Composition& counts, CompRow row)
{
    return static_cast<float>(counts[row_index(row)]);
}

}  // namespace

bool plausible(const Composition& counts)
{
    const float c = count_of(counts, CompRow::C);
    const float h = count_of(counts, CompRow::H);
    const float n = count_of(counts, CompRow::N);
    const float o = count_of(counts, CompRow::O);
    const float p = count_of(counts, CompRow::P);
    const float s = count_of(counts, CompRow::S);

    if (c != 0.0f && h > 0.0f && (h / c < 0.2f || h / c > 3.0f))
        return false;
    if (n > 0.0f && ratio_above(n, c, 2.0f))
        return false;
    if (o > 0.0f && ratio_above(o, c, 1.2f))
        return false;
    if (p > 0.0f && ratio_above(p, c, 0.32f))
        return false;
    if (s > 0.0f && ratio_above(s, c, 0.65f))
        return false;

    if (n > 10 && o > 20 && p > 4 && s > 1)
        return false;
    if (n > 3 && o > 3 && p > 3 && n > 11 && o > 22 && p > 6)
        return false;
    if (o > 14 && p > 3 && s > 3)
        return false;
    if (p > 3 && s > 3 && n > 4)
        return false;
    if (n > 6 && o > 6 && s > 6 && n > 19 && o > 14 && s > 8)
        return false;
    return true;
}

bool acceptable_rdb(float rdb)
{
    return !(rdb < 0.0f) && std::fmod(rdb, 1.0f) != 0.5f;
}

}  // namespace masstools
