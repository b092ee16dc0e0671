// Exact isotope masses, copied from NIST's Atomic Weights and Isotopic Compositions
// (relative atomic masses of the 2016 Atomic Mass Evaluation), apart from the library's
// generated table, so that a changed digit fails a named row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "masstools/comp_elements.h"
#include "masstools/element_tables.h"
#include "masstools/isotope_masses.h"

namespace {

struct Pinned {
    int atomic_number;
    std::int32_t nominal;
    double mass;
};

constexpr Pinned PINNED[] = {
    {1, 1, 1.00782503223},   {1, 2, 2.01410177812},  {6, 12, 12.0},           {6, 13, 13.00335483507},
    {7, 15, 15.00010889888}, {8, 18, 17.99915961286}, {16, 34, 33.967867004}, {17, 37, 36.965902602},
    {19, 39, 38.9637064864}, {26, 54, 53.93960899},  {26, 56, 55.93493633},   {34, 80, 79.9165218},
    {35, 81, 80.9162897},    {53, 127, 126.9044719}, {50, 120, 119.90220163}, {92, 238, 238.0507884},
    {94, 244, 244.0642053},
};

TEST(IsotopeMasses, PinnedSample)
{
    for (const Pinned& p : PINNED) {
        SCOPED_TRACE(testing::Message() << "Z=" << p.atomic_number << " A=" << p.nominal);
        bool seen = false;
        for (const masstools::IsotopeMass& m : masstools::builtin_isotope_masses(p.atomic_number))
            if (m.nominal == p.nominal) {
                EXPECT_EQ(m.mass, p.mass);
                seen = true;
            }
        EXPECT_TRUE(seen);
        // The lookup by symbol that constant tables use reads the same entry.
        EXPECT_EQ(masstools::isotope_mass(masstools::builtin_symbol(p.atomic_number), p.nominal), p.mass);
    }
}

// The exact table lists the abundance table's isotopes, one for one, each within half a
// unit of its mass number.
TEST(IsotopeMasses, SameIsotopesAsTheAbundanceTable)
{
    const auto elements = masstools::builtin_elements();
    for (int z = 1; z <= masstools::BUILTIN_ELEMENT_COUNT; ++z) {
        SCOPED_TRACE(testing::Message() << "Z=" << z);
        const auto isotopes = elements[static_cast<std::size_t>(z - 1)].isotopes;
        const auto masses = masstools::builtin_isotope_masses(z);
        ASSERT_EQ(masses.size(), isotopes.size());
        for (std::size_t i = 0; i < masses.size(); ++i) {
            EXPECT_EQ(masses[i].nominal, isotopes[i].mass);
            EXPECT_LT(std::abs(masses[i].mass - masses[i].nominal), 0.5);
        }
    }
    EXPECT_TRUE(masstools::builtin_isotope_masses(0).empty());
    EXPECT_TRUE(masstools::builtin_isotope_masses(95).empty());
}

// The monoisotopic mass is the most abundant isotope's, not the lightest's.
TEST(IsotopeMasses, MonoisotopicIsTheMostAbundant)
{
    const struct {
        int z;
        double mass;
    } cases[] = {{26, 55.93493633}, {34, 79.9165218}, {5, 11.00930536}, {3, 7.0160034366}, {53, 126.9044719},
                 {0, 0.0}, {95, 0.0}};
    for (const auto& c : cases)
        EXPECT_EQ(masstools::monoisotopic_mass(c.z), c.mass) << "Z=" << c.z;
}

// The finder's rows keep the masses the classic output has always been computed with (an
// older evaluation); each stays within 1e-6 u of the table's, so a mistyped digit fails.
TEST(IsotopeMasses, FinderRowsAgree)
{
    using masstools::COMP_ELEMENTS;
    using masstools::CompRow;
    using masstools::row_index;
    const struct {
        CompRow row;
        int z;
        std::int32_t nominal;
    } rows[] = {{CompRow::C, 6, 12},   {CompRow::C13, 6, 13}, {CompRow::H, 1, 1},    {CompRow::D, 1, 2},
                {CompRow::N, 7, 14},   {CompRow::N15, 7, 15}, {CompRow::O, 8, 16},   {CompRow::F, 9, 19},
                {CompRow::Na, 11, 23}, {CompRow::Si, 14, 28}, {CompRow::P, 15, 31},  {CompRow::S, 16, 32},
                {CompRow::Cl, 17, 35}, {CompRow::Br, 35, 79}};
    for (const auto& r : rows)
        for (const masstools::IsotopeMass& m : masstools::builtin_isotope_masses(r.z))
            if (m.nominal == r.nominal) {
                EXPECT_NEAR(m.mass, COMP_ELEMENTS[row_index(r.row)].mass, 1e-6) << COMP_ELEMENTS[row_index(r.row)].symbol;
            }
}

}  // namespace

namespace {

// One table of symbols: lookups by symbol, by atomic number, and of an isotope that is not
// natural or of no element.
TEST(IsotopeMasses, LookupBySymbol)
{
    const struct {
        const char* symbol;
        int z;
        std::int32_t nominal;
        double mass;
    } cases[] = {
        {"H", 1, 3, 0.0},   {"Fe", 26, 55, 0.0}, {"Co", 27, 59, 58.93319429}, {"CO", 0, 59, 0.0},
        {"D", 0, 2, 0.0},   {"", 0, 1, 0.0},     {"Pu", 94, 244, 244.0642053}, {"Plu", 0, 244, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(masstools::builtin_atomic_number(c.symbol), c.z) << c.symbol;
        EXPECT_EQ(masstools::isotope_mass(c.symbol, c.nominal), c.mass) << c.symbol << c.nominal;
        if (c.z > 0) {
            EXPECT_EQ(masstools::builtin_symbol(c.z), c.symbol);
        }
    }
    EXPECT_EQ(masstools::builtin_symbol(0), "");
    EXPECT_EQ(masstools::builtin_symbol(95), "");
    static_assert(masstools::isotope_mass("K", 39) == 38.9637064864);
}

}  // namespace
