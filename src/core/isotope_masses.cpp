#include "masstools/isotope_masses.h"

#include <array>
#include <cstddef>

#include "masstools/element_tables.h"

namespace masstools {

namespace {

#include "isotope_masses_table.h"

struct Span {
    std::size_t first;
    std::size_t count;
};

// Where each element's isotopes start, from the abundance table's counts: both tables list
// the same isotopes in the same order (a test holds them to it, nominal mass by nominal mass).
std::array<Span, BUILTIN_ELEMENT_COUNT> element_spans()
{
    std::array<Span, BUILTIN_ELEMENT_COUNT> spans{};
    const std::span<const Element> elements = builtin_elements();
    std::size_t next = 0;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        spans[k] = Span{next, elements[k].isotopes.size()};
        next += elements[k].isotopes.size();
    }
    return spans;
}

const std::array<Span, BUILTIN_ELEMENT_COUNT>& spans()
{
    static const std::array<Span, BUILTIN_ELEMENT_COUNT> table = element_spans();
    return table;
}

}  // namespace

std::span<const IsotopeMass> builtin_isotope_masses(int atomic_number)
{
    if (atomic_number < 1 || atomic_number > BUILTIN_ELEMENT_COUNT)
        return {};
    const Span s = spans()[static_cast<std::size_t>(atomic_number - 1)];
    if (s.first + s.count > std::size(BUILTIN_ISOTOPE_MASSES))
        return {};
    return std::span<const IsotopeMass>(BUILTIN_ISOTOPE_MASSES + s.first, s.count);
}

double monoisotopic_mass(int atomic_number)
{
    const std::span<const IsotopeMass> masses = builtin_isotope_masses(atomic_number);
    if (masses.empty())
        return 0.0;
    const std::span<const Isotope> isotopes = builtin_elements()[static_cast<std::size_t>(atomic_number - 1)].isotopes;
    std::size_t best = 0;
    for (std::size_t i = 1; i < isotopes.size(); ++i)
        if (isotopes[i].abundance > isotopes[best].abundance)
            best = i;
    return masses[best].mass;
}

}  // namespace masstools
