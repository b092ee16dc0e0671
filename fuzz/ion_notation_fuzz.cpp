// Ion type notation and comma-separated lists of it: a read ion type is within its limits,
// reads back from its own name to the same value, and its m/z arithmetic inverts; a
// refused one names a position inside the text and keeps nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "masstools/ion_types.h"
#include "fuzz_support.h"

namespace {

void check_ion(const masstools::IonType& ion)
{
    require(ion.charge != 0 && std::abs(ion.charge) <= masstools::MAX_ION_CHARGE);
    require(ion.multiplier >= 1 && ion.multiplier <= masstools::MAX_ION_MULTIPLIER);
    for (std::size_t i = 0; i < ion.added.size(); ++i)
        require(ion.added[i] >= 0 && ion.added[i] <= masstools::MAX_ION_ATOMS && ion.removed[i] >= 0 &&
              ion.removed[i] <= masstools::MAX_ION_ATOMS);
    const masstools::IonTypeResult again = masstools::parse_ion_type(ion.name);
    require(again.error.error == masstools::IonError::none && again.ion == ion);
    for (const double m : {0.0, 180.06, 5000.0}) {
        const double back = masstools::neutral_mass_of(ion, masstools::ion_mz(ion, m));
        require(std::isfinite(back) && std::fabs(back - m) <= 1e-9 * (1e7 + std::fabs(m)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const masstools::IonTypeResult one = masstools::parse_ion_type(text);
    if (one.error.error == masstools::IonError::none) {
        require(one.ion.name == text);
        check_ion(one.ion);
    } else {
        require(one.error.position <= size && one.error.line == 0);
    }

    const masstools::IonListResult list = masstools::parse_ion_list(text);
    if (list.error.error == masstools::IonError::none) {
        require(!list.ions.empty());
        for (const masstools::IonType& ion : list.ions)
            check_ion(ion);
    } else {
        require(list.error.position <= size && list.ions.empty());
    }
    return 0;
}
