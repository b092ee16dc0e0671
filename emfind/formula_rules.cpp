/*
 * Computes mass, RDB and a plausibility verdict from the counts currently stored in the
 * comp_elements rows, so those counts must be set before each call.
 */
#include "formula_rules.h"

#include "comp_elements.h"

double formula_mass()
{
    double mass = 0.0;
    for (const auto& row : comp_elements)
        mass += row.count * row.mass;
    // Each unit of charge removes one electron mass, and a negative charge adds them.
    return mass - settings.charge * ELECTRON_MASS;
}

float formula_rdb()
{
    // Starts at 2, so halving gives 1 plus half the sum.
    float x = 2.0f;
    for (const auto& row : comp_elements)
        x += static_cast<float>(row.count) * row.rdb_factor;
    return x * 0.5f;
}

// Ratios are single-precision quotients against single-precision limits, so that a
// ratio exactly at its limit (C5H1, C5O6) passes. Without carbon a ratio is infinite.
static bool ratio_above(float part, float c, float limit)
{
    // Zero carbon returns true without dividing, so any N, O, P or S without carbon fails.
    return c == 0.0f || part / c > limit;
}

bool plausible()
{
    const float c = static_cast<float>(comp_elements[ROW_C].count);
    const float h = static_cast<float>(comp_elements[ROW_H].count);
    const float n = static_cast<float>(comp_elements[ROW_N].count);
    const float o = static_cast<float>(comp_elements[ROW_O].count);
    const float p = static_cast<float>(comp_elements[ROW_P].count);
    const float s = static_cast<float>(comp_elements[ROW_S].count);

    // H/C is checked only when carbon is present; C5H1 gives 0.2, which is not below 0.2, so it
    // passes.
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

    // The remaining rules reject high counts of several heteroatoms together.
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
