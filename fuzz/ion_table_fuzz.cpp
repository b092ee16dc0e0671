// Tab-separated ion tables: a read table holds ion types within their limits, names unique;
// a refused one names a line of the text and a position inside it, and keeps nothing.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "masstools/ion_search.h"
#include "masstools/ion_types.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const masstools::IonListResult table = masstools::parse_ion_table(text);
    if (table.error.error != masstools::IonError::none) {
        // A refused table keeps no ion types, and the line it names counts from 1.
        require(table.ions.empty() && table.error.line >= 1 && table.error.position <= size);
        // The text has one more line than it has line feeds. Text without a line feed is one line,
        // and a trailing line feed adds an empty last line, which the error may still name.
        std::size_t lines = 1;
        for (const char c : text)
            lines += c == '\n';
        require(table.error.line <= lines);
        return 0;
    }
    std::set<std::string> names;
    for (const masstools::IonType& ion : table.ions) {
        // insert returns false for a name it already holds, so a repeated name fails the run.
        require(!ion.name.empty() && ion.name.find('\t') == std::string::npos && names.insert(ion.name).second);
        require(ion.charge != 0 && std::abs(ion.charge) <= masstools::MAX_ION_CHARGE);
        require(ion.multiplier >= 1 && ion.multiplier <= masstools::MAX_ION_MULTIPLIER);
        for (std::size_t i = 0; i < ion.added.size(); ++i)
            require(ion.added[i] >= 0 && ion.added[i] <= masstools::MAX_ION_ATOMS && ion.removed[i] >= 0 &&
                  ion.removed[i] <= masstools::MAX_ION_ATOMS);
        // Every ion type that was read must give a search window at m/z 300 with a 5 ppm
        // tolerance.
        const masstools::IonSearchPlan plan =
            masstools::plan_ion_search({}, ion, 300.0, {5.0, masstools::ToleranceUnit::ppm});
        require(plan.error == masstools::WindowError::none);
    }
    // A list may name the table's ion types.
    std::string list;
    // Only names with no comma and no blank or tab at either end are joined, separated by commas.
    for (const masstools::IonType& ion : table.ions)
        if (ion.name.find(',') == std::string::npos && ion.name.find_first_of(" \t") != 0 &&
            ion.name.find_last_of(" \t") != ion.name.size() - 1)
            list += (list.empty() ? "" : ",") + ion.name;
    if (!list.empty()) {
        // Given table.ions, the list parser can resolve these table names, and it must accept
        // every one of them.
        const masstools::IonListResult named = masstools::parse_ion_list(list, table.ions);
        require(named.error.error == masstools::IonError::none);
    }
    return 0;
}
