// The size of a search before it runs: the steps of its walk, the candidates it may hand
// over and the memory it may keep, from the same counts on a grid of masses that plan its
// tables. Cheap (milliseconds at most), so that a search that could not finish in
// reasonable time or memory is refused before it starts rather than after hours.
// estimate_search (composition_search.h) and estimate_formula_search (formula_search.h)
// compute it.
#pragma once

#include <string>
#include <vector>

namespace masstools {

// A search estimated to run longer than this on one core is refused unless forced.
inline constexpr double MAX_SEARCH_SECONDS = 60.0;
// A search estimated to keep more than this is refused unless forced (bytes).
inline constexpr double MAX_SEARCH_BYTES = 1073741824.0;

struct SearchEstimate {
    double steps = 0.0;       // loop steps of the walk (and table entries it builds)
    double seconds = 0.0;     // on one core
    double candidates = 0.0;  // compositions in the window before the rules: at most what a sink gets
    double bytes = 0.0;       // tables the search builds, and candidates held where a caller holds them
    // The elements whose ranges drive the size, in the order of the rows or the alphabet;
    // none for a classic search of milliseconds, which is not weighed further.
    std::vector<std::string> drivers;
    // Some driver got its range from the mass (an element list entry without one).
    bool default_ranges = false;

    bool within_limits() const { return seconds <= MAX_SEARCH_SECONDS && bytes <= MAX_SEARCH_BYTES; }
};

}  // namespace masstools
