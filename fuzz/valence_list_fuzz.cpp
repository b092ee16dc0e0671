// Valence overrides ("S:2,P:3"): a read list names each element once with a valence up to
// MAX_VALENCE and reads back from its own text; a refused one names a position inside the
// text and keeps nothing.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "masstools/element_tables.h"
#include "masstools/formula_alphabet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const masstools::ValenceListResult r = masstools::parse_valence_overrides(text);
    if (r.error != masstools::ValenceError::none) {
        require(r.overrides.empty() && r.position <= size);
        return 0;
    }
    require(!r.overrides.empty());
    std::string again;
    for (std::size_t i = 0; i < r.overrides.size(); ++i) {
        const masstools::ValenceOverride& o = r.overrides[i];
        require(o.atomic_number >= 1 && o.atomic_number <= masstools::BUILTIN_ELEMENT_COUNT);
        require(o.valence >= 0 && o.valence <= masstools::MAX_VALENCE);
        for (std::size_t j = 0; j < i; ++j)
            require(r.overrides[j].atomic_number != o.atomic_number);
        again += std::string(masstools::builtin_elements()[static_cast<std::size_t>(o.atomic_number - 1)].symbol) + ":" +
                 std::to_string(o.valence) + ",";
    }
    const masstools::ValenceListResult back = masstools::parse_valence_overrides(again);
    require(back.error == masstools::ValenceError::none && back.overrides.size() == r.overrides.size());
    for (std::size_t i = 0; i < r.overrides.size(); ++i)
        require(back.overrides[i].atomic_number == r.overrides[i].atomic_number &&
                back.overrides[i].valence == r.overrides[i].valence);
    return 0;
}
