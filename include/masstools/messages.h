// The words for every refusal of the library, in one place: the programs and the Python
// module quote these texts, each in its own frame ("Option --ion: '...' is not an ion type
// (<text> at character 3).", a Python ValueError, ...). It knows every layer's errors, so it
// sits on top of the library: no part of the library below it includes it; each returns its
// error value and the caller words it here.
#pragma once

#include <string>
#include <string_view>

#include "masstools/composition_search.h"
#include "masstools/explain.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_parser.h"
#include "masstools/formula_search.h"
#include "masstools/ion_run.h"
#include "masstools/ion_types.h"
#include "masstools/pattern.h"
#include "masstools/pattern_score.h"
#include "masstools/peak_list.h"
#include "masstools/resolution.h"

namespace masstools {

std::string_view error_text(SearchError error);        // "mass, tolerance or charge is not a finite number"
std::string_view error_text(FormulaSearchError error);  // "an element mass is not above 0"
std::string_view error_text(WindowError error);        // "mass or tolerance is not a finite number"
std::string_view error_text(IonError error);           // "unknown element"
std::string_view error_text(CompositionError error);   // "not an element of the search"
std::string_view error_text(PatternListError error);   // "a peak given twice"
std::string_view error_text(ParseError error);         // "Bad formula", "Formula too long"
std::string_view error_text(PatternError error);       // "Out of Memory!"
std::string_view error_text(ElementListError error);   // "no such natural isotope"
std::string_view error_text(ValenceError error);       // "not an element:valence pair"
std::string_view error_text(ResolutionError error);    // "not a number"
std::string_view error_text(PeakListError error);      // "a negative intensity"
// The message of a refusal of an ion run; size_text(error.estimate) says more of a search too large.
std::string_view error_text(const IonRunError& error);
// The same as error_text(IonError), e.g. "unknown element".
std::string_view ion_error_text(IonError error);

// A search refused as too large: "search too large (about 2.1e10 compositions to try, some
// 35 minutes on one core); narrow C, H, N or O". The programs add how to run it anyway.
std::string size_text(const SearchEstimate& estimate);

}  // namespace masstools
