// Ion type notation, lists and tables: what each reads to, and where and why a bad one fails.
// Masses are written out here, apart from the library's table, so a changed digit fails.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "masstools/formula_alphabet.h"
#include "masstools/ion_types.h"

namespace {

using masstools::IonError;
using masstools::IonType;
using masstools::parse_ion_type;

// Doubles are compared exactly, so any changed digit in the library's table fails. The natural
// column is empty for the labelled isotopes 13C, D and 15N.
TEST(IonElements, ExactMassesAndPatternElements)
{
    const struct {
        const char* symbol;
        double mass;
        int mass_number;
        const char* natural;
    } expected[] = {
        {"C", 12.0, 12, "C"},          {"13C", 13.0033548378, 13, ""}, {"H", 1.0078250321, 1, "H"},
        {"D", 2.014101778, 2, ""},     {"N", 14.0030740052, 14, "N"},  {"15N", 15.0001088984, 15, ""},
        {"O", 15.9949146221, 16, "O"}, {"F", 18.9984032, 19, "F"},     {"Na", 22.98976967, 23, "Na"},
        {"Si", 27.9769265327, 28, "Si"}, {"P", 30.97376151, 31, "P"},  {"S", 31.97207069, 32, "S"},
        {"Cl", 34.96885271, 35, "Cl"}, {"Br", 78.9183376, 79, "Br"},   {"Li", 7.0160034366, 7, "Li"},
        {"B", 11.00930536, 11, "B"},   {"Mg", 23.985041697, 24, "Mg"}, {"K", 38.9637064864, 39, "K"},
        {"Ca", 39.962590863, 40, "Ca"}, {"Fe", 55.93493633, 56, "Fe"}, {"Cu", 62.92959772, 63, "Cu"},
        {"Zn", 63.92914201, 64, "Zn"}, {"Rb", 84.9117897379, 85, "Rb"}, {"Ag", 106.9050916, 107, "Ag"},
        {"I", 126.9044719, 127, "I"},  {"Cs", 132.905451961, 133, "Cs"},
    };
    // The table's length must match, so an added or removed element cannot go unnoticed.
    ASSERT_EQ(std::size(expected), masstools::ION_ELEMENTS.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& e = masstools::ION_ELEMENTS[i];
        EXPECT_EQ(e.symbol, expected[i].symbol);
        EXPECT_EQ(e.mass, expected[i].mass) << e.symbol;
        EXPECT_EQ(e.mass_number, expected[i].mass_number) << e.symbol;
        EXPECT_EQ(e.natural, expected[i].natural) << e.symbol;
        // The lookup returns each element's index in the table, in this order.
        EXPECT_EQ(masstools::find_ion_element(expected[i].symbol), static_cast<int>(i));
    }
    // "2H" and "D" resolve to the same entry.
    EXPECT_EQ(masstools::find_ion_element("2H"), masstools::find_ion_element("D"));
    EXPECT_EQ(masstools::find_ion_element("Xx"), -1);
}

// Every common ion type, on caffeine (C8H10N4O2, M = 194.080375586): charge, multiplier,
// what it adds and removes, and its m/z, each worked out by hand.
TEST(IonNotation, CommonIonTypes)
{
    const struct {
        const char* name;
        int charge;
        int multiplier;
        double added;
        double removed;
        double caffeine_mz;
    } cases[] = {
        {"[M]+", 1, 1, 0.0, 0.0, 194.07982659},
        {"[M]-", -1, 1, 0.0, 0.0, 194.08092459},
        {"[M+H]+", 1, 1, 1.0078250321, 0.0, 195.08765162},
        {"[M+Na]+", 1, 1, 22.98976967, 0.0, 217.06959626},
        {"[M+K]+", 1, 1, 38.9637064864, 0.0, 233.04353307},
        {"[M+NH4]+", 1, 1, 18.0343741336, 0.0, 212.11420072},
        {"[M-H]-", -1, 1, 0.0, 1.0078250321, 193.07309955},
        {"[M+Cl]-", -1, 1, 34.96885271, 0.0, 229.04977730},
        {"[M+HCOO]-", -1, 1, 44.9976542763, 0.0, 239.07857886},
        {"[M+CH3COO]-", -1, 1, 59.0133043405, 0.0, 253.09422893},
        {"[M+2H]2+", 2, 1, 2.0156500642, 0.0, 98.04746383},
        {"[M+2Na]2+", 2, 1, 45.97953934, 0.0, 120.02940846},
        {"[M-2H]2-", -2, 1, 0.0, 2.0156500642, 96.03291176},
        {"[M+H-H2O]+", 1, 1, 1.0078250321, 18.0105646863, 177.07708693},
        {"[2M+H]+", 1, 2, 1.0078250321, 0.0, 389.16802720},
    };
    // COMMON_ION_TYPES must hold these names in this order, and nothing more.
    ASSERT_EQ(std::size(cases), masstools::COMMON_ION_TYPES.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(masstools::COMMON_ION_TYPES[i], c.name);
        const masstools::IonTypeResult r = parse_ion_type(c.name);
        ASSERT_EQ(r.error.error, IonError::none) << c.name;
        EXPECT_EQ(r.ion.name, c.name);
        EXPECT_EQ(r.ion.charge, c.charge) << c.name;
        EXPECT_EQ(r.ion.multiplier, c.multiplier) << c.name;
        // Added groups are summed from the table. NH4 is 14.0030740052 + 4 × 1.0078250321 =
        // 18.0343741336.
        EXPECT_NEAR(masstools::atoms_mass(r.ion.added), c.added, 1e-10) << c.name;
        EXPECT_NEAR(masstools::atoms_mass(r.ion.removed), c.removed, 1e-10) << c.name;
        EXPECT_NEAR(masstools::ion_mz(r.ion, 194.080375586), c.caffeine_mz, 5e-9) << c.name;
    }
}

TEST(IonNotation, CountsOfEachElement)
{
    // "--" spells a charge of −2. The removed acid CH3COOH is C2H4O2, and it adds to the separate
    // −2H term.
    const IonType ion = parse_ion_type("[3M+2Na+[13C]2D-CH3COOH-2H]--").ion;
    EXPECT_EQ(ion.multiplier, 3);
    EXPECT_EQ(ion.charge, -2);
    masstools::ElementCounts added{}, removed{};
    added[static_cast<std::size_t>(masstools::find_ion_element("Na"))] = 2;
    added[static_cast<std::size_t>(masstools::find_ion_element("13C"))] = 2;
    added[static_cast<std::size_t>(masstools::find_ion_element("D"))] = 1;
    removed[static_cast<std::size_t>(masstools::find_ion_element("C"))] = 2;
    removed[static_cast<std::size_t>(masstools::find_ion_element("H"))] = 6;  // H4 of the acid, then 2H
    removed[static_cast<std::size_t>(masstools::find_ion_element("O"))] = 2;
    EXPECT_EQ(ion.added, added);
    EXPECT_EQ(ion.removed, removed);

    // Other spellings of the same charge and label.
    EXPECT_EQ(parse_ion_type("[M+2H]++").ion.charge, 2);
    // The bracketed label [2H] is the same as D.
    EXPECT_EQ(parse_ion_type("[M+[2H]]+").ion.added, parse_ion_type("[M+D]+").ion.added);
}

// The per-search filter agrees with ion_atoms and ion_mz on every small composition, for
// ions that add or remove atoms inside and outside the alphabet.
TEST(AlphabetIon, AgreesWithIonAtomsAndIonMz)
{
    const struct {
        const char* elements;
        const char* ion;
        // The expected counts follow from the net atoms each ion takes away. For [M-H2O+H]+,
        // adding H offsets one of the two removed, so H ≥ 1 and O ≥ 1 leave 3 of the 4 values
        // each. For the last ion, 3M must cover C2, H6 and O2, so C ≥ 1, H ≥ 2 and O ≥ 1.
        int formable;  // of the 4^n compositions with counts 0 to 3
    } cases[] = {
        {"C H N O", "[M-H2O+H]+", 3 * 3 * 4 * 4},  // H and O at least 1
        {"C H N O", "[2M+H]+", 4 * 4 * 4 * 4},
        {"C [13C] D S", "[M+H]+", 4 * 4 * 4 * 4},  // adds an element the alphabet lacks
        {"C [13C] D S", "[M-H]-", 0},              // removes one it lacks
        {"C H Na K", "[M+K-2H]-", 4 * 2 * 4 * 4},  // H at least 2
        {"C H O D Na", "[3M+2Na+[13C]2D-CH3COOH-2H]--", 3 * 2 * 3 * 4 * 4},  // 3 C >= 2, 3 H >= 6, 3 O >= 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.elements) + " " + c.ion);
        const masstools::ElementListResult list = masstools::parse_element_list(c.elements);
        ASSERT_EQ(list.error, masstools::ElementListError::none);
        const masstools::Alphabet alphabet = masstools::resolve_element_list(list.elements, 0.0);
        const IonType ion = parse_ion_type(c.ion).ion;
        // A filter prepared once for this alphabet and ion. It is checked against the general
        // ion_atoms and ion_mz on every composition.
        const masstools::AlphabetIon fast(alphabet, ion);
        std::vector<int> counts(alphabet.size(), 0);
        int formable = 0, total = 0;
        // Steps through all 4^n count vectors like a base-4 odometer. total counts each one
        // visited.
        for (bool done = false; !done; ++total) {
            double mass = 0.0;
            for (std::size_t i = 0; i < alphabet.size(); ++i)
                mass += counts[i] * alphabet[i].element.mass;
            // The general check is the reference. The filter must agree with it on every vector.
            const bool expected = masstools::ion_atoms(alphabet, counts, ion).has_value();
            EXPECT_EQ(fast.formable(counts), expected) << ::testing::PrintToString(counts);
            formable += expected;
            // The filter's m/z must equal ion_mz exactly, not just closely.
            EXPECT_EQ(fast.mz(mass), masstools::ion_mz(ion, mass));
            done = true;
            // Increments the lowest digit. A digit that wraps to 0 carries into the next. done
            // stays true only once every digit has wrapped, which is after the last vector.
            for (std::size_t i = 0; i < counts.size() && done; ++i)
                done = (counts[i] = (counts[i] + 1) % 4) == 0;
        }
        EXPECT_EQ(formable, c.formable);
        // 1 << 2n is 4^n, so no vector was skipped or repeated.
        EXPECT_EQ(total, 1 << (2 * alphabet.size()));
    }
}

// The position is the offset of the failure in the text. CO reads as carbon and oxygen, while Co
// is unknown. An unbracketed 13C means thirteen carbons. Only table labels are allowed in
// brackets. Zero counts, zero or signless charges and multipliers above 100 are refused. Unlike
// the formula reader, a trailing space is an error here.
TEST(IonNotation, Errors)
{
    const struct {
        const char* text;
        IonError error;
        std::size_t position;
    } cases[] = {
        {"", IonError::empty, 0},
        {"M+H", IonError::missing_bracket, 0},
        {"[M+H", IonError::missing_bracket, 4},
        {"[M+H+", IonError::bad_term, 5},
        {"[H]+", IonError::missing_molecule, 1},
        {"[0M+H]+", IonError::bad_multiplier, 1},
        {"[101M+H]+", IonError::bad_multiplier, 1},
        {"[M+]+", IonError::bad_term, 3},
        {"[M+2]+", IonError::bad_term, 4},
        {"[M*H]+", IonError::bad_term, 2},
        {"[M+h]+", IonError::bad_term, 3},
        {"[M+Xx]+", IonError::unknown_element, 3},
        {"[M+CO]+", IonError::none, 0},
        {"[M+Co]+", IonError::unknown_element, 3},
        {"[M+13C]+", IonError::none, 0},  // thirteen carbons: a label needs its brackets
        {"[M+[12C]]+", IonError::unknown_element, 3},
        {"[M+[Na]]+", IonError::unknown_element, 3},
        {"[M+[13C]", IonError::missing_bracket, 8},
        {"[M+[13C]+", IonError::bad_term, 9},
        {"[M+H0]+", IonError::bad_count, 4},
        {"[M+0H]+", IonError::bad_count, 3},
        {"[M+H100001]+", IonError::bad_count, 4},
        {"[M+H]", IonError::missing_charge, 5},
        {"[M+H]0+", IonError::bad_charge, 5},
        {"[M+H]2", IonError::bad_charge, 5},
        {"[M+H]x", IonError::bad_charge, 5},
        {"[M+H]101+", IonError::bad_charge, 5},
        {"[M+H]+-", IonError::trailing_text, 6},
        {"[M+H]2++", IonError::trailing_text, 7},
        {"[M+H]+ ", IonError::trailing_text, 6},
    };
    for (const auto& c : cases) {
        const masstools::IonTypeResult r = parse_ion_type(c.text);
        EXPECT_EQ(r.error.error, c.error) << c.text;
        if (c.error != IonError::none) {
            EXPECT_EQ(r.error.position, c.position) << c.text;
        }
    }
}

TEST(IonNotation, MoleculeIon)
{
    // A charge of 0 gives the bare name with no sign.
    EXPECT_EQ(masstools::molecule_ion(0).name, "[M]");
    EXPECT_EQ(masstools::molecule_ion(1), parse_ion_type("[M]+").ion);
    EXPECT_EQ(masstools::molecule_ion(-1), parse_ion_type("[M]-").ion);
    EXPECT_EQ(masstools::molecule_ion(2), parse_ion_type("[M]2+").ion);
    // With charge 0 the m/z is the mass itself.
    EXPECT_EQ(masstools::ion_mz(masstools::molecule_ion(0), 180.5), 180.5);
}

TEST(IonList, ReadsItemsInOrderAndNamesFromATable)
{
    // Spaces around each item are dropped.
    const masstools::IonListResult r = masstools::parse_ion_list(" [M+H]+ ,[M+Na]+,[2M+H]+");
    ASSERT_EQ(r.error.error, IonError::none);
    ASSERT_EQ(r.ions.size(), 3u);
    EXPECT_EQ(r.ions[0].name, "[M+H]+");
    EXPECT_EQ(r.ions[1].name, "[M+Na]+");
    EXPECT_EQ(r.ions[2].multiplier, 2);

    IonType lithium = parse_ion_type("[M+Li]+").ion;
    lithium.name = "lithium adduct";
    const IonType known[] = {lithium};
    // An item may name an entry of the given table instead of spelling out a notation.
    const masstools::IonListResult named = masstools::parse_ion_list("[M+H]+,lithium adduct", known);
    ASSERT_EQ(named.error.error, IonError::none);
    ASSERT_EQ(named.ions.size(), 2u);
    // The matched entry comes back whole, custom name included.
    EXPECT_EQ(named.ions[1], lithium);
}

// Positions count from the start of the whole list. In "[M+H]+, [M+Xy]+", the X of Xy is at 11. An
// empty item is reported where it begins, and a duplicate at the start of the repeat.
TEST(IonList, Errors)
{
    const struct {
        const char* text;
        IonError error;
        std::size_t position;
    } cases[] = {
        {"", IonError::empty, 0},
        {"[M+H]+,", IonError::empty, 7},
        {"[M+H]+, ,[M+Na]+", IonError::empty, 8},
        {"[M+H]+,[M+Na]", IonError::missing_charge, 13},
        {"[M+H]+, [M+Xy]+", IonError::unknown_element, 11},
        {"[M+H]+,[M+H]+", IonError::duplicate, 7},
    };
    for (const auto& c : cases) {
        const masstools::IonListResult r = masstools::parse_ion_list(c.text);
        EXPECT_EQ(r.error.error, c.error) << c.text;
        EXPECT_EQ(r.error.position, c.position) << c.text;
        // Any error leaves the list empty instead of returning the items read before it.
        EXPECT_TRUE(r.ions.empty()) << c.text;
    }
}

TEST(IonTable, ReadsLinesSkippingCommentsAndBlanks)
{
    // Tab-separated fields are name, charge, multiplier, added and removed. A line starting with
    // "#" and blank or space-only lines are skipped. A CRLF ending and a final line without a
    // newline are read. The removed field may be empty or absent. Charges may be written 1, +, −1,
    // 3+ or 1−.
    const std::string table =
        "# name\tcharge\tmultiplier\tadded\tremoved\n"
        "\n"
        "[M+Li]+\t1\t1\tLi\t\n"
        "  \n"
        "loss of water\t+\t1\tH\tH2O\r\n"
        "[2M-H]-\t-1\t2\t\tH\n"
        "[M+3H]3+\t3+\t1\tH3\n"
        "[M+Fe-3H]-\t1-\t1\tFe\tH3";
    const masstools::IonListResult r = masstools::parse_ion_table(table);
    ASSERT_EQ(r.error.error, IonError::none) << r.error.line << ":" << r.error.position;
    ASSERT_EQ(r.ions.size(), 5u);
    EXPECT_EQ(r.ions[0], parse_ion_type("[M+Li]+").ion);
    IonType water = parse_ion_type("[M+H-H2O]+").ion;
    water.name = "loss of water";
    EXPECT_EQ(r.ions[1], water);
    EXPECT_EQ(r.ions[2], parse_ion_type("[2M-H]-").ion);
    EXPECT_EQ(r.ions[3], parse_ion_type("[M+3H]3+").ion);
    EXPECT_EQ(r.ions[4], parse_ion_type("[M+Fe-3H]-").ion);
}

// The line number counts every line from 1, comments and blanks included. The position is the
// offset within that line. In "a\t1\t1\tH\t\tH", the sixth field starts at 9. Names must be unique
// even when the contents differ.
TEST(IonTable, ErrorsNameTheLine)
{
    const struct {
        const char* text;
        IonError error;
        std::size_t line;
        std::size_t position;
    } cases[] = {
        {"[M+Li]+\t1\t1", IonError::bad_fields, 1, 11},
        {"a\t1\t1\tH\t\tH", IonError::bad_fields, 1, 9},
        {"\t1\t1\tH", IonError::bad_fields, 1, 0},
        {"# c\nx\t0\t1\tH", IonError::bad_charge, 2, 2},
        {"x\t1+1\t1\tH", IonError::bad_charge, 1, 2},
        {"x\t101\t1\tH", IonError::bad_charge, 1, 2},
        {"x\t++\t1\tH", IonError::bad_charge, 1, 2},
        {"x\t1\t0\tH", IonError::bad_multiplier, 1, 4},
        {"x\t1\t2x\tH", IonError::bad_multiplier, 1, 4},
        {"x\t1\t1\tNaXy", IonError::unknown_element, 1, 8},
        {"x\t1\t1\tH\tH2-O", IonError::bad_term, 1, 10},
        {"x\t1\t1\tH\n\nx\t1\t1\tNa", IonError::duplicate, 3, 0},
    };
    for (const auto& c : cases) {
        const masstools::IonListResult r = masstools::parse_ion_table(c.text);
        EXPECT_EQ(r.error.error, c.error) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text;
        EXPECT_EQ(r.error.position, c.position) << c.text;
        EXPECT_TRUE(r.ions.empty()) << c.text;
    }
}

}  // namespace
