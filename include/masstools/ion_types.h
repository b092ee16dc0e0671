// Ion types: their notation, the elements they may add or remove, and the exact arithmetic
// between a neutral molecule M and the m/z of its ion, with the tolerances of a measured m/z.
#pragma once

#include "masstools/ion_arithmetic.h"
#include "masstools/ion_notation.h"
#include "masstools/ion_table.h"
#include "masstools/tolerance.h"
