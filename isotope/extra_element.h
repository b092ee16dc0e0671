// The console dialogue that defines an extra element for the rest of the run.
#pragma once

#include <cstdio>

// Asks for a symbol and then mass - percent abundance pairs until the user accepts the list,
// and appends the element to extra_elements with its isotopes sorted by mass. False when the
// input ends first; nothing is defined then.
bool define_extra_element(std::FILE* in, std::FILE* out);
