// The whole library: composition search and isotope patterns.
#pragma once

#include "masstools/comp_elements.h"
#include "masstools/composition_search.h"
#include "masstools/element_tables.h"
#include "masstools/formula_parser.h"
#include "masstools/formula_rules.h"
#include "masstools/formula_search.h"  // and formula_alphabet.h, formula_rule_sets.h
#include "masstools/formula_text.h"
#include "masstools/ion_run.h"
#include "masstools/isotope_masses.h"
#include "masstools/messages.h"
#include "masstools/pattern.h"
#include "masstools/peak_list.h"
#include "masstools/search_door.h"
#include "masstools/tolerance.h"
#include "masstools/version.h"
