// The isotope choices of one element's atoms (a multinomial distribution), most probable
// first: what the fine structure and the centroided pattern are built from. Internal to
// the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "masstools/element_tables.h"
#include "masstools/fine_structure.h"
#include "masstools/formula_parser.h"

namespace masstools::detail {

// One element of a formula, its terms merged, its isotopes of abundance 0 left out.
struct ElementAtoms {
    ElementRef ref = NO_ELEMENT;
    std::string symbol;  // what an isotope label is written with: "C" (also for [13C])
    std::int64_t atoms = 0;
    std::vector<double> mass;  // exact, u
    std::vector<std::int32_t> mass_number;
    std::vector<double> log_p;  // of the abundances normalised to a total of 1
    int principal = 0;          // the most abundant isotope
};

// The elements of formula in order of first appearance; terms of count 0 are skipped.
// FineError::empty_formula without atoms, too_large past the limit of one element's atoms.
FineError formula_elements(const Formula& formula, const ElementTable& table, std::vector<ElementAtoms>& elements);

struct Marginal {
    std::size_t isotopes = 0;
    std::vector<std::int32_t> counts;  // configurations x isotopes
    std::vector<double> log_p;         // descending
    std::vector<double> mass;
    std::vector<std::int64_t> nominal;
    double mode_log_p = 0.0;  // the most probable configuration's
    std::size_t size() const { return log_p.size(); }
};

// The mode's log-probability.
double mode_log_p(const ElementAtoms& element);

// Every configuration with log_p >= floor_log_p, most probable first, or false when there
// would be more than limit.
bool marginal(const ElementAtoms& element, double floor_log_p, std::size_t limit, Marginal& out);

}  // namespace masstools::detail
