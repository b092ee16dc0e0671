/*
 * Computes the exact isotope pattern of a molecule, first replacing it with its ion formula when
 * an ion type is set. Fine records go to fine_structure, with the threshold and coverage mapped
 * into its options. Other records go to centroid_pattern, whose sticks may then be broadened into
 * a profile. Each failure leaves a text in result.problem and ends the computation early.
 */
#include "masstools/exact_pattern.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "masstools/ion_formula.h"

namespace masstools {

namespace {

// Each message completes a sentence about the formula, as in "has no atoms"; bad_option and none
// fall through to the general text.
std::string not_shown_message(FineError error)
{
    switch (error) {
    case FineError::empty_formula: return "has no atoms";
    case FineError::too_large: return "has more atoms of one element than the limit";
    case FineError::too_many_sticks:
        return "has more isotopologues above the threshold than the limit; raise --threshold or lower --coverage";
    case FineError::bad_option:
    case FineError::none: break;
    }
    return "cannot be computed with these options";
}

}  // namespace

ExactResult compute_exact(const Formula& molecule, const ElementTable& table,
                          const ExactSettings& settings)
{
    ExactResult result;
    ExactPattern& exact = result.pattern;
    // The copy lets the ion formula replace it without changing the caller's molecule.
    Formula formula = molecule;
    if (settings.ion) {
        IonFormula ion = ion_formula(molecule, *settings.ion);
        result.problem = ion_formula_problem(ion.error, *settings.ion);
        if (!result.problem.empty())
            return result;
        formula = std::move(ion.formula);
        exact.ion = settings.ion->name;
    }
    exact.charge = settings.charge;
    exact.model = settings.model;

    if (settings.records == ExactRecords::fine) {
        FineOptions options;
        // A threshold of 0 or a coverage of 1 asks for every isotopologue.
        options.threshold = settings.threshold_percent > 0.0 ? settings.threshold_percent / 100.0 : DBL_MIN;
        options.coverage = settings.coverage >= 1.0 ? std::nextafter(1.0, 0.0) : settings.coverage;
        exact.fine = fine_structure(formula, table, options);
        if (exact.fine.error != FineError::none)
            result.problem = not_shown_message(exact.fine.error);
        // The fine branch returns here on success and on error alike, so only centroid patterns
        // ever get a profile.
        return result;
    }
    CentroidOptions options;
    options.threshold_percent = settings.threshold_percent;
    options.charge = settings.charge;
    exact.resolved = centroid_pattern(formula, table, settings.model, options);
    if (exact.resolved.error != FineError::none) {
        result.problem = not_shown_message(exact.resolved.error);
        return result;
    }
    if (settings.with_profile)
        exact.profile = profile(exact.resolved.sticks, settings.model);
    return result;
}

}  // namespace masstools
