// Measured pattern lists: a read list has ascending, distinct offsets other than M within
// the limit and finite intensities of at least 0, and scores any candidate in [0, 1]; a
// refused one names a position inside the text and keeps nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "masstools/formula_alphabet.h"
#include "masstools/ion_pattern.h"
#include "masstools/ion_types.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const masstools::PatternListResult list = masstools::parse_pattern_list(text);
    if (list.error != masstools::PatternListError::none) {
        require(list.peaks.empty() && list.position <= size);
        return 0;
    }
    require(!list.peaks.empty());
    for (std::size_t i = 0; i < list.peaks.size(); ++i) {
        const masstools::RelativePeak& p = list.peaks[i];
        require(p.offset != 0 && std::abs(p.offset) <= masstools::MAX_PATTERN_OFFSET);
        require(std::isfinite(p.percent) && p.percent >= 0.0);
        require(i == 0 || list.peaks[i - 1].offset < p.offset);
    }
    // C8H10BrLiN4O2: lithium puts a peak below M, bromine strong ones above.
    static const masstools::IonPatternResult computed = [] {
        const masstools::Alphabet alphabet =
            masstools::resolve_element_list(masstools::parse_element_list("C H Br Li N O").elements, 0.0);
        const int counts[] = {8, 10, 1, 1, 4, 2};
        return masstools::ion_pattern(alphabet, counts, masstools::molecule_ion(0));
    }();
    const double score = masstools::pattern_score(computed.peaks, list.peaks);
    require(score >= 0.0 && score <= 1.0);
    return 0;
}
