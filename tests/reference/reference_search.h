// The literal composition walk that the library's search must match candidate for candidate.
#pragma once

#include "masstools/composition_search.h"

// Same candidates, in the same order, and the same summary as masstools::find_compositions.
masstools::SearchResult find_compositions_reference(const masstools::SearchRequest& request,
                                                    masstools::SearchSink& sink);

// Applies ranges written "key:min-max ..." (such as "C:0-5 H:0-12") on top of the default
// ranges of request. False when the text is malformed or names no row.
bool set_ranges_from_text(const char* ranges, masstools::SearchRequest& request);
