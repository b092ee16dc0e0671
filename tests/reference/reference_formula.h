// The formula grammar as it was before labelled atoms: element symbols and counts only. The
// parser must read every text this one accepts into the same terms, and refuse what this
// one refuses unless the text uses the new notation.
#pragma once

#include "masstools/formula_parser.h"

masstools::ParseResult parse_formula_classic(std::string_view text, const masstools::ElementTable& table);
