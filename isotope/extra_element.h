// The console dialogue that defines an extra element for the rest of the run.
#pragma once

#include <cstdio>

#include "masstools/element_tables.h"

namespace isotope {

// Asks for a symbol and then mass - percent abundance pairs until the user accepts the
// list, and adds the element to table. False when the input ends first; nothing is
// defined then.
bool define_extra_element(masstools::ElementTable& table, std::FILE* in, std::FILE* out);

}  // namespace isotope
