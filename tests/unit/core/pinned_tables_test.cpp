// The values here are copied from the documentation and deliberately kept apart from the
// library's own tables: a changed digit in a mass, an abundance, a factor or a limit must
// fail this file even when every other test shares the product's data.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/element_tables.h"
#include "masstools/formula_rules.h"
#include "masstools/pattern.h"
#include "range_letters.h"

namespace {

using masstools::CompRow;
using masstools::Composition;

// One finder row as the documentation gives it: the row it stands for, symbol, exact mass, RDB
// factor, its letter in emfind::RANGE_LETTERS, and default count range. Entry i is checked against
// COMP_ELEMENTS[i] and range letter i.
struct FinderRow {
    CompRow row;
    const char* symbol;
    double mass;
    // Kept as float so that equality with the library's factor, and with valence less 2, is exact.
    float rdb_factor;
    char key;
    int default_min;
    int default_max;
};

// Row order matters: it is the position in Composition.
constexpr FinderRow FINDER_ROWS[] = {
    {CompRow::C, "C", 12.0, 2, 'C', 0, 41},
    {CompRow::C13, "13C", 13.0033548378, 2, '1', 0, 0},
    {CompRow::H, "H", 1.0078250321, -1, 'H', 0, 72},
    {CompRow::D, "D", 2.014101778, -1, 'D', 0, 0},
    {CompRow::N, "N", 14.0030740052, 1, 'N', 0, 34},
    {CompRow::N15, "15N", 15.0001088984, 1, 'M', 0, 0},
    {CompRow::O, "O", 15.9949146221, 0, 'O', 0, 30},
    {CompRow::F, "F", 18.9984032, -1, 'F', 0, 0},
    {CompRow::Na, "Na", 22.98976967, -1, 'A', 0, 0},
    {CompRow::Si, "Si", 27.9769265327, 2, 'I', 0, 0},
    {CompRow::P, "P", 30.97376151, 3, 'P', 0, 0},
    {CompRow::S, "S", 31.97207069, 4, 'S', 0, 0},
    {CompRow::Cl, "Cl", 34.96885271, -1, 'L', 0, 0},
    {CompRow::Br, "Br", 78.9183376, -1, 'B', 0, 0},
};

// Pinned apart from masstools::ELECTRON_MASS so documented_mass does not reuse the library's
// constant; Constants checks that the two are equal.
constexpr double DOCUMENTED_ELECTRON_MASS = 0.000549;

// An isotope by mass number, with its natural abundance as documented.
struct DocumentedIsotope {
    std::int32_t mass;
    double abundance;  // stored by the library as the nearest float
};

// An element by reference number and symbol, with its isotopes in the listed order, which ascends
// by mass number.
struct DocumentedElement {
    masstools::ElementRef number;
    const char* symbol;
    std::vector<DocumentedIsotope> isotopes;
};

// Thorium has no isotopes in the documentation; ours is 232 at abundance 1.
const std::vector<DocumentedElement>& documented_elements()
{
    // Built once, on first call, as a function-local static. It has one row per element in
    // atomic-number order, and the test asserts that order row by row.
    static const std::vector<DocumentedElement> rows = {
        {1, "H", {{1, 0.99985}, {2, 0.00015}}},
        {2, "He", {{3, 0.000001}, {4, 0.999999}}},
        {3, "Li", {{6, 0.0742}, {7, 0.9258}}},
        {4, "Be", {{9, 1}}},
        {5, "B", {{10, 0.197}, {11, 0.803}}},
        {6, "C", {{12, 0.98892}, {13, 0.01108}}},
        {7, "N", {{14, 0.99635}, {15, 0.00365}}},
        {8, "O", {{16, 0.99759}, {17, 0.00037}, {18, 0.00204}}},
        {9, "F", {{19, 1}}},
        {10, "Ne", {{20, 0.9092}, {21, 0.00257}, {22, 0.0882}}},
        {11, "Na", {{23, 1}}},
        {12, "Mg", {{24, 0.787}, {25, 0.1013}, {26, 0.1117}}},
        {13, "Al", {{27, 1}}},
        {14, "Si", {{28, 0.9221}, {29, 0.047}, {30, 0.0309}}},
        {15, "P", {{31, 1}}},
        {16, "S", {{32, 0.95}, {33, 0.0076}, {34, 0.0422}, {36, 0.00014}}},
        {17, "Cl", {{35, 0.7553}, {37, 0.2447}}},
        {18, "Ar", {{36, 0.00337}, {38, 0.00063}, {40, 0.996}}},
        {19, "K", {{39, 0.9326}, {40, 0.0001}, {41, 0.0673}}},
        {20, "Ca", {{40, 0.9697}, {42, 0.0064}, {43, 0.00145}, {44, 0.0206}, {46, 0.000033},
            {48, 0.0018}}},
        {21, "Sc", {{45, 1}}},
        {22, "Ti", {{46, 0.0793}, {47, 0.0728}, {48, 0.7394}, {49, 0.0551}, {50, 0.0534}}},
        {23, "V", {{50, 0.0025}, {51, 0.9975}}},
        {24, "Cr", {{50, 0.0431}, {52, 0.8376}, {53, 0.0955}, {54, 0.0238}}},
        {25, "Mn", {{55, 1}}},
        {26, "Fe", {{54, 0.0582}, {56, 0.9166}, {57, 0.0219}, {58, 0.0033}}},
        {27, "Co", {{59, 1}}},
        {28, "Ni", {{58, 0.6788}, {60, 0.2623}, {61, 0.0119}, {62, 0.0366}, {64, 0.0108}}},
        {29, "Cu", {{63, 0.6909}, {65, 0.3091}}},
        {30, "Zn", {{64, 0.4889}, {66, 0.2781}, {67, 0.0411}, {68, 0.1857}, {70, 0.0062}}},
        {31, "Ga", {{69, 0.604}, {71, 0.396}}},
        {32, "Ge", {{70, 0.2051}, {72, 0.2743}, {73, 0.0776}, {74, 0.3654}, {76, 0.0776}}},
        {33, "As", {{75, 1}}},
        {34, "Se", {{74, 0.0087}, {76, 0.0902}, {77, 0.0758}, {78, 0.2352}, {80, 0.4982},
            {82, 0.0919}}},
        {35, "Br", {{79, 0.5054}, {81, 0.4946}}},
        {36, "Kr", {{78, 0.0035}, {80, 0.0227}, {82, 0.1156}, {83, 0.1155}, {84, 0.569},
            {86, 0.1737}}},
        {37, "Rb", {{85, 0.7215}, {87, 0.2785}}},
        {38, "Sr", {{84, 0.0056}, {86, 0.0986}, {87, 0.0702}, {88, 0.8256}}},
        {39, "Y", {{89, 1}}},
        {40, "Zr", {{90, 0.5146}, {91, 0.1123}, {92, 0.1711}, {94, 0.174}, {96, 0.028}}},
        {41, "Nb", {{93, 1}}},
        {42, "Mo", {{92, 0.1584}, {94, 0.0904}, {95, 0.1572}, {96, 0.1653}, {97, 0.0946},
            {98, 0.2378}, {100, 0.0963}}},
        {43, "Tc", {{98, 1}}},
        {44, "Ru", {{96, 0.0551}, {98, 0.0187}, {99, 0.1272}, {100, 0.1262}, {101, 0.1707},
            {102, 0.3161}, {104, 0.1858}}},
        {45, "Rh", {{103, 1}}},
        {46, "Pd", {{102, 0.0096}, {104, 0.1097}, {105, 0.2223}, {106, 0.2733}, {108, 0.2671},
            {109, 0.1181}}},
        {47, "Ag", {{107, 0.5182}, {109, 0.4818}}},
        {48, "Cd", {{106, 0.0122}, {108, 0.0088}, {110, 0.1239}, {111, 0.1275}, {112, 0.2407},
            {113, 0.1226}, {114, 0.2886}, {116, 0.0758}}},
        {49, "In", {{113, 0.0428}, {115, 0.9572}}},
        {50, "Sn", {{112, 0.0096}, {114, 0.0066}, {115, 0.0035}, {116, 0.143}, {117, 0.0761},
            {118, 0.2403}, {119, 0.0858}, {120, 0.3258}, {122, 0.0472}, {124, 0.0594}}},
        {51, "Sb", {{121, 0.5725}, {123, 0.4275}}},
        {52, "Te", {{120, 0.00089}, {122, 0.0246}, {123, 0.0087}, {124, 0.0461}, {125, 0.0699},
            {126, 0.1871}, {128, 0.3179}, {130, 0.3448}}},
        {53, "I", {{127, 1}}},
        {54, "Xe", {{128, 0.0192}, {129, 0.2644}, {130, 0.0408}, {131, 0.2118}, {132, 0.2689},
            {134, 0.1044}, {136, 0.0887}}},
        {55, "Cs", {{133, 1}}},
        {56, "Ba", {{130, 0.00101}, {132, 0.00097}, {134, 0.0242}, {135, 0.0659}, {136, 0.0781},
            {137, 0.1132}, {138, 0.7166}}},
        {57, "La", {{138, 0.00089}, {139, 0.99911}}},
        {58, "Ce", {{136, 0.00193}, {138, 0.0025}, {140, 0.8848}, {142, 0.1107}}},
        {59, "Pr", {{141, 1}}},
        {60, "Nd", {{142, 0.2713}, {143, 0.122}, {144, 0.2387}, {145, 0.083}, {146, 0.1718},
            {148, 0.0572}, {150, 0.056}}},
        {61, "Pm", {{145, 1}}},
        {62, "Sm", {{144, 0.0316}, {147, 0.1507}, {148, 0.1127}, {149, 0.1384}, {150, 0.0747},
            {152, 0.2663}, {154, 0.2253}}},
        {63, "Eu", {{151, 0.4777}, {153, 0.5223}}},
        {64, "Gd", {{152, 0.002}, {154, 0.0215}, {155, 0.1478}, {156, 0.2059}, {157, 0.1571},
            {158, 0.2478}, {160, 0.2179}}},
        {65, "Tb", {{159, 1}}},
        {66, "Dy", {{156, 0.0005}, {158, 0.0009}, {160, 0.02294}, {161, 0.1888}, {162, 0.2553},
            {163, 0.2497}, {164, 0.2818}}},
        {67, "Ho", {{165, 1}}},
        {68, "Er", {{162, 0.001}, {164, 0.015}, {166, 0.329}, {167, 0.244}, {168, 0.269},
            {170, 0.142}}},
        {69, "Tm", {{169, 1}}},
        {70, "Yb", {{168, 0.0006}, {170, 0.0421}, {171, 0.1426}, {172, 0.2149}, {173, 0.1702},
            {174, 0.2958}, {176, 0.1338}}},
        {71, "Lu", {{175, 0.975}, {176, 0.025}}},
        {72, "Hf", {{174, 0.0018}, {176, 0.052}, {177, 0.185}, {178, 0.2714}, {179, 0.1375},
            {180, 0.3524}}},
        {73, "Ta", {{180, 0.000123}, {181, 0.99988}}},
        {74, "W", {{180, 0.0014}, {182, 0.2641}, {183, 0.144}, {184, 0.3064}, {186, 0.2841}}},
        {75, "Re", {{185, 0.3707}, {187, 0.6293}}},
        {76, "Os", {{184, 0.00018}, {186, 0.0159}, {187, 0.0164}, {188, 0.133}, {189, 0.161},
            {190, 0.264}, {192, 0.41}}},
        {77, "Ir", {{191, 0.373}, {193, 0.627}}},
        {78, "Pt", {{190, 0.000127}, {192, 0.0078}, {194, 0.329}, {195, 0.338}, {196, 0.253},
            {198, 0.0721}}},
        {79, "Au", {{197, 1}}},
        {80, "Hg", {{196, 0.00146}, {198, 0.1002}, {199, 0.1684}, {200, 0.2313}, {201, 0.1322},
            {202, 0.298}, {204, 0.0685}}},
        {81, "Tl", {{203, 0.295}, {205, 0.705}}},
        {82, "Pb", {{204, 0.0148}, {206, 0.236}, {207, 0.226}, {208, 0.523}}},
        {83, "Bi", {{209, 1}}},
        {84, "Po", {{209, 1}}},
        {85, "At", {{210, 1}}},
        {86, "Rn", {{222, 1}}},
        {87, "Fr", {{223, 1}}},
        {88, "Ra", {{226, 1}}},
        {89, "Ac", {{227, 1}}},
        {90, "Th", {{232, 1}}},
        {91, "Pa", {{231, 1}}},
        {92, "U", {{235, 0.0071}, {238, 0.9928}}},
        {93, "Np", {{237, 1}}},
        {94, "Pu", {{244, 1}}},
    };
    return rows;
}

// Builds a Composition from (row, count) pairs, with every other row zero. A row named twice keeps
// its last count, because each pair assigns rather than adds.
Composition counts_of(std::initializer_list<std::pair<CompRow, int>> counts)
{
    Composition c{};
    for (const auto& [row, n] : counts)
        c[masstools::row_index(row)] = n;
    return c;
}

// Every row is set to n, so all_rows(1) is one atom of each of the 14 rows.
Composition all_rows(int n)
{
    Composition c{};
    c.fill(n);
    return c;
}

// The documented mass: count times mass summed in row order, less the electrons.
double documented_mass(const Composition& counts, double charge)
{
    // The tests compare this sum with formula_mass exactly, so it adds terms in row order.
    // Floating-point addition is not associative, and another order could differ in the last bit.
    double sum = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        sum += counts[i] * FINDER_ROWS[i].mass;
    // A positive charge subtracts electron masses and a negative one adds them: +1 takes away
    // 0.000549.
    return sum - charge * DOCUMENTED_ELECTRON_MASS;
}

// Abundances are pinned to the bit, so a changed last digit cannot hide in a tolerance.
testing::AssertionResult same_float(float got, double literal)
{
    // The literal is first rounded to float, as the library stores it, and then the 32-bit
    // patterns are compared. Any difference in the stored float fails, even one a tolerance would
    // accept.
    const float want = static_cast<float>(literal);
    if (std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want))
        return testing::AssertionSuccess();
    // The message shows the literal and its float rounding, so a failure tells a typo apart from a
    // rounding difference.
    return testing::AssertionFailure() << "got " << testing::PrintToString(got) << ", documented "
                                       << literal << " (as float "
                                       << testing::PrintToString(want) << ")";
}

TEST(PinnedFinderTable, RowsMatchTheDocumentedValues)
{
    // Both sizes are asserted before the loop, so a row added or removed stops the test instead of
    // indexing past either table.
    ASSERT_EQ(masstools::COMP_ELEMENT_COUNT, 14);
    ASSERT_EQ(std::size(FINDER_ROWS), masstools::COMP_ELEMENTS.size());
    const masstools::ElementRanges defaults = masstools::default_ranges();
    for (std::size_t i = 0; i < std::size(FINDER_ROWS); ++i) {
        const FinderRow& want = FINDER_ROWS[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " " << want.symbol);
        const masstools::CompElement& got = masstools::COMP_ELEMENTS[i];
        // The enum's index must be its position, because Composition is indexed by row_index.
        EXPECT_EQ(masstools::row_index(want.row), i);
        EXPECT_EQ(got.symbol, want.symbol);
        EXPECT_EQ(got.mass, want.mass);
        EXPECT_EQ(got.rdb_factor, want.rdb_factor);
        // The factor is valence less 2 for every row: carbon's factor 2 means valence 4,
        // hydrogen's -1 means 1, and sulfur's 4 means 6.
        EXPECT_EQ(got.valence - 2, want.rdb_factor);
        // The letter and its reverse lookup are both checked, so range_row('M') must give 5, the
        // 15N row.
        EXPECT_EQ(emfind::RANGE_LETTERS[i], want.key);
        EXPECT_EQ(emfind::range_row(want.key), static_cast<int>(i));
        EXPECT_EQ(got.default_min, want.default_min);
        EXPECT_EQ(got.default_max, want.default_max);
        // default_ranges must carry each row's own defaults, in the same order.
        EXPECT_EQ(defaults[i].min, want.default_min);
        EXPECT_EQ(defaults[i].max, want.default_max);
    }
}

// Library constants are pinned to the documented literals with exact equality. MAX_ATOM_COUNT sits
// one below the largest 32-bit int.
TEST(PinnedFinderTable, Constants)
{
    EXPECT_EQ(masstools::ELECTRON_MASS, 0.000549);
    EXPECT_EQ(masstools::MAX_ATOM_COUNT, 2147483646);
    EXPECT_EQ(masstools::INTENSITY_FLOOR, 1e-7);
    EXPECT_EQ(masstools::BUILTIN_ELEMENT_COUNT, 94);
}

// Covers each of the 94 elements: its symbol, lookups both ways through an ElementTable, each
// isotope's mass and abundance bit for bit, and the first and last isotopes the table reports.
TEST(PinnedElementTable, BuiltinElementsMatchTheDocumentedIsotopes)
{
    const auto& rows = documented_elements();
    ASSERT_EQ(rows.size(), 94u);
    const auto builtin = masstools::builtin_elements();
    ASSERT_EQ(builtin.size(), rows.size());
    const masstools::ElementTable table;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const DocumentedElement& want = rows[k];
        SCOPED_TRACE(testing::Message() << "element " << want.number << " " << want.symbol);
        // Guards the literal table itself: a skipped or swapped row would misalign every
        // comparison after it.
        ASSERT_EQ(want.number, static_cast<masstools::ElementRef>(k + 1)) << "literal table order";
        ASSERT_FALSE(want.isotopes.empty());

        const masstools::Element& got = builtin[k];
        EXPECT_EQ(got.symbol, want.symbol);
        EXPECT_EQ(table.find_element(want.symbol), want.number);
        EXPECT_EQ(table.element_by_ref(want.number).symbol, want.symbol);

        // The size check is not an ASSERT, so a count mismatch still reports the isotopes both
        // lists share; the loop stops at the shorter list.
        EXPECT_EQ(got.isotopes.size(), want.isotopes.size());
        const std::size_t n = std::min(got.isotopes.size(), want.isotopes.size());
        for (std::size_t j = 0; j < n; ++j) {
            SCOPED_TRACE(testing::Message() << "isotope " << want.isotopes[j].mass);
            EXPECT_EQ(got.isotopes[j].mass, want.isotopes[j].mass);
            EXPECT_TRUE(same_float(got.isotopes[j].abundance, want.isotopes[j].abundance));
        }

        // first_isotope and last_isotope must be the two ends of the documented list; for H these
        // are mass 1 and mass 2.
        const masstools::Isotope first = table.first_isotope(want.number);
        const masstools::Isotope last = table.last_isotope(want.number);
        EXPECT_EQ(first.mass, want.isotopes.front().mass) << "first isotope";
        EXPECT_TRUE(same_float(first.abundance, want.isotopes.front().abundance)) << "first";
        EXPECT_EQ(last.mass, want.isotopes.back().mass) << "last isotope";
        EXPECT_TRUE(same_float(last.abundance, want.isotopes.back().abundance)) << "last";
    }
}

// formula_mass must equal documented_mass exactly for every case at charges 0, +1 and -1. The
// empty composition gives 0 at charge 0 and -0.000549 at +1.
TEST(PinnedFormulaMass, SumsTheDocumentedMassesLessTheElectrons)
{
    struct Case {
        const char* name;
        Composition counts;
    } cases[] = {
        {"C6H12O6", counts_of({{CompRow::C, 6}, {CompRow::H, 12}, {CompRow::O, 6}})},
        {"nothing", Composition{}},
        {"one of every row", all_rows(1)},
        {"1..14 atoms in row order", Composition{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"C41H72N34O30", counts_of({{CompRow::C, 41}, {CompRow::H, 72}, {CompRow::N, 34},
                                    {CompRow::O, 30}})},
    };
    for (const Case& c : cases) {
        for (const double charge : {0.0, +1.0, -1.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " charge " << charge);
            EXPECT_EQ(masstools::formula_mass(c.counts, charge), documented_mass(c.counts, charge));
        }
    }
}

// The neutral mass is pinned to a literal within 1e-10. Each ion must then differ from it by
// exactly one electron mass.
TEST(PinnedFormulaMass, GlucoseAndItsIons)
{
    const Composition glucose = counts_of({{CompRow::C, 6}, {CompRow::H, 12}, {CompRow::O, 6}});
    const double neutral = documented_mass(glucose, 0.0);
    EXPECT_NEAR(neutral, 180.0633881178, 1e-10);
    EXPECT_EQ(masstools::formula_mass(glucose, 0.0), neutral);
    EXPECT_EQ(masstools::formula_mass(glucose, +1.0), neutral - 0.000549);
    EXPECT_EQ(masstools::formula_mass(glucose, -1.0), neutral + 0.000549);
}

// Each case follows the rule RDB = 1 + (sum of count times factor) / 2. The empty composition
// gives 1, and C6H6 gives 1 + (12 - 6) / 2 = 4. An odd hydrogen count leaves a half: C6H7 gives
// 3.5, and H4 gives 1 - 4 / 2 = -1.
TEST(PinnedFormulaRdb, DocumentedValues)
{
    struct Case {
        const char* name;
        Composition counts;
        // The expected values are whole or half numbers, which a float holds exactly, so EXPECT_EQ
        // needs no tolerance.
        float rdb;
    } cases[] = {
        {"C6H6", counts_of({{CompRow::C, 6}, {CompRow::H, 6}}), 4.0f},
        {"C2H6", counts_of({{CompRow::C, 2}, {CompRow::H, 6}}), 0.0f},
        {"CH5N", counts_of({{CompRow::C, 1}, {CompRow::H, 5}, {CompRow::N, 1}}), 0.0f},
        {"C6H7", counts_of({{CompRow::C, 6}, {CompRow::H, 7}}), 3.5f},
        {"H2", counts_of({{CompRow::H, 2}}), 0.0f},
        {"H4", counts_of({{CompRow::H, 4}}), -1.0f},
        {"nothing", Composition{}, 1.0f},
        // 1 + (2 + 2 - 1 - 1 + 1 + 1 + 0 - 1 - 1 + 2 + 3 + 4 - 1 - 1) / 2
        {"one of every row", all_rows(1), 5.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(masstools::formula_rdb(c.counts), c.rdb);
    }
}

// One atom of a row alone gives its mass; next to one carbon it gives 2 + factor / 2.
TEST(PinnedFormulaRdb, EachRowReachesTheCalculationsWithItsDocumentedValues)
{
    // With one atom of the row and one carbon, the RDB is 1 + (2 + factor) / 2. Hydrogen gives
    // 1.5, nitrogen 2.5 and sulfur 4.
    for (std::size_t i = 0; i < std::size(FINDER_ROWS); ++i) {
        const FinderRow& row = FINDER_ROWS[i];
        SCOPED_TRACE(testing::Message() << "row " << row.symbol);

        const Composition alone = counts_of({{row.row, 1}});
        EXPECT_EQ(masstools::formula_mass(alone, 0.0), row.mass);

        Composition with_carbon = alone;
        // The carbon count is incremented rather than set. For the C row itself, carbon becomes 2
        // and the formula still holds: 1 + 4 / 2 = 3 = 2 + 2 / 2.
        ++with_carbon[masstools::row_index(CompRow::C)];
        EXPECT_EQ(masstools::formula_rdb(with_carbon), 2.0f + row.rdb_factor / 2.0f);
    }
}

}  // namespace
