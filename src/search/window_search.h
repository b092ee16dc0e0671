// The classic walk and its estimate over a window given as such (the request's measured
// mass and tolerance unused): the search door hands it the neutral window it was given.
// Internal to the library.
#pragma once

#include "masstools/composition_search.h"
#include "masstools/tolerance.h"

namespace masstools::detail {

// find_compositions(request, sink, options) with the window in place of the request's
// measured +- tolerance; refused as not_finite for a window or charge not finite.
SearchResult find_compositions_in(const SearchRequest& request, MassWindow window, SearchSink& sink,
                                  const SearchOptions& options);

// estimate_search(request) over the window; the ranges must have passed check_request.
SearchEstimate estimate_search_in(const SearchRequest& request, MassWindow window);

}  // namespace masstools::detail
