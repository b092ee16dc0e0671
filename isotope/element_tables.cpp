/*
 * Holds the element and isotope tables that symbol lookup and pattern code read: a fixed list of
 * built-in elements whose isotopes sit in one flat array, and two growable vectors for elements
 * added during a run. init_isotope_table must run first, since until then every built-in element's
 * isotope pointer is null. Elements are passed around as an ElementRef rather than a pointer:
 * find_element turns a symbol into one, and element_by_ref turns it back into an Element by value,
 * either copied from a table entry or assembled from an extra element's pool position.
 */
#include "element_tables.h"

#include <cstring>

// Natural isotopes, element after element in table order, each element's lightest first.
const Isotope builtin_isotopes[] = {
    {1, 0.99985f}, {2, 0.00015f},  // H
    {3, 0.000001f}, {4, 0.999999f},  // He
    {6, 0.0742f}, {7, 0.9258f},  // Li
    {9, 1.0f},  // Be
    {10, 0.197f}, {11, 0.803f},  // B
    {12, 0.98892f}, {13, 0.01108f},  // C
    {14, 0.99635f}, {15, 0.00365f},  // N
    {16, 0.99759f}, {17, 0.00037f}, {18, 0.00204f},  // O
    {19, 1.0f},  // F
    {20, 0.9092f}, {21, 0.00257f}, {22, 0.0882f},  // Ne
    {23, 1.0f},  // Na
    {24, 0.787f}, {25, 0.1013f}, {26, 0.1117f},  // Mg
    {27, 1.0f},  // Al
    {28, 0.9221f}, {29, 0.047f}, {30, 0.0309f},  // Si
    {31, 1.0f},  // P
    {32, 0.95f}, {33, 0.0076f}, {34, 0.0422f}, {36, 0.00014f},  // S
    {35, 0.7553f}, {37, 0.2447f},  // Cl
    {36, 0.00337f}, {38, 0.00063f}, {40, 0.996f},  // Ar
    {39, 0.9326f}, {40, 0.0001f}, {41, 0.0673f},  // K
    {40, 0.9697f}, {42, 0.0064f}, {43, 0.00145f}, {44, 0.0206f}, {46, 0.000033f}, {48, 0.0018f},  // Ca
    {45, 1.0f},  // Sc
    {46, 0.0793f}, {47, 0.0728f}, {48, 0.7394f}, {49, 0.0551f}, {50, 0.0534f},  // Ti
    {50, 0.0025f}, {51, 0.9975f},  // V
    {50, 0.0431f}, {52, 0.8376f}, {53, 0.0955f}, {54, 0.0238f},  // Cr
    {55, 1.0f},  // Mn
    {54, 0.0582f}, {56, 0.9166f}, {57, 0.0219f}, {58, 0.0033f},  // Fe
    {59, 1.0f},  // Co
    {58, 0.6788f}, {60, 0.2623f}, {61, 0.0119f}, {62, 0.0366f}, {64, 0.0108f},  // Ni
    {63, 0.6909f}, {65, 0.3091f},  // Cu
    {64, 0.4889f}, {66, 0.2781f}, {67, 0.0411f}, {68, 0.1857f}, {70, 0.0062f},  // Zn
    {69, 0.604f}, {71, 0.396f},  // Ga
    {70, 0.2051f}, {72, 0.2743f}, {73, 0.0776f}, {74, 0.3654f}, {76, 0.0776f},  // Ge
    {75, 1.0f},  // As
    {74, 0.0087f}, {76, 0.0902f}, {77, 0.0758f}, {78, 0.2352f}, {80, 0.4982f}, {82, 0.0919f},  // Se
    {79, 0.5054f}, {81, 0.4946f},  // Br
    {78, 0.0035f}, {80, 0.0227f}, {82, 0.1156f}, {83, 0.1155f}, {84, 0.569f}, {86, 0.1737f},  // Kr
    {85, 0.7215f}, {87, 0.2785f},  // Rb
    {84, 0.0056f}, {86, 0.0986f}, {87, 0.0702f}, {88, 0.8256f},  // Sr
    {89, 1.0f},  // Y
    {90, 0.5146f}, {91, 0.1123f}, {92, 0.1711f}, {94, 0.174f}, {96, 0.028f},  // Zr
    {93, 1.0f},  // Nb
    {92, 0.1584f}, {94, 0.0904f}, {95, 0.1572f}, {96, 0.1653f}, {97, 0.0946f}, {98, 0.2378f}, {100, 0.0963f},  // Mo
    {98, 1.0f},  // Tc
    {96, 0.0551f}, {98, 0.0187f}, {99, 0.1272f}, {100, 0.1262f}, {101, 0.1707f}, {102, 0.3161f}, {104, 0.1858f},  // Ru
    {103, 1.0f},  // Rh
    {102, 0.0096f}, {104, 0.1097f}, {105, 0.2223f}, {106, 0.2733f}, {108, 0.2671f}, {109, 0.1181f},  // Pd
    {107, 0.5182f}, {109, 0.4818f},  // Ag
    {106, 0.0122f}, {108, 0.0088f}, {110, 0.1239f}, {111, 0.1275f}, {112, 0.2407f}, {113, 0.1226f}, {114, 0.2886f}, {116, 0.0758f},  // Cd
    {113, 0.0428f}, {115, 0.9572f},  // In
    {112, 0.0096f}, {114, 0.0066f}, {115, 0.0035f}, {116, 0.143f}, {117, 0.0761f}, {118, 0.2403f}, {119, 0.0858f}, {120, 0.3258f}, {122, 0.0472f}, {124, 0.0594f},  // Sn
    {121, 0.5725f}, {123, 0.4275f},  // Sb
    {120, 0.00089f}, {122, 0.0246f}, {123, 0.0087f}, {124, 0.0461f}, {125, 0.0699f}, {126, 0.1871f}, {128, 0.3179f}, {130, 0.3448f},  // Te
    {127, 1.0f},  // I
    {128, 0.0192f}, {129, 0.2644f}, {130, 0.0408f}, {131, 0.2118f}, {132, 0.2689f}, {134, 0.1044f}, {136, 0.0887f},  // Xe
    {133, 1.0f},  // Cs
    {130, 0.00101f}, {132, 0.00097f}, {134, 0.0242f}, {135, 0.0659f}, {136, 0.0781f}, {137, 0.1132f}, {138, 0.7166f},  // Ba
    {138, 0.00089f}, {139, 0.99911f},  // La
    {136, 0.00193f}, {138, 0.0025f}, {140, 0.8848f}, {142, 0.1107f},  // Ce
    {141, 1.0f},  // Pr
    {142, 0.2713f}, {143, 0.122f}, {144, 0.2387f}, {145, 0.083f}, {146, 0.1718f}, {148, 0.0572f}, {150, 0.056f},  // Nd
    {145, 1.0f},  // Pm
    {144, 0.0316f}, {147, 0.1507f}, {148, 0.1127f}, {149, 0.1384f}, {150, 0.0747f}, {152, 0.2663f}, {154, 0.2253f},  // Sm
    {151, 0.4777f}, {153, 0.5223f},  // Eu
    {152, 0.002f}, {154, 0.0215f}, {155, 0.1478f}, {156, 0.2059f}, {157, 0.1571f}, {158, 0.2478f}, {160, 0.2179f},  // Gd
    {159, 1.0f},  // Tb
    {156, 0.0005f}, {158, 0.0009f}, {160, 0.02294f}, {161, 0.1888f}, {162, 0.2553f}, {163, 0.2497f}, {164, 0.2818f},  // Dy
    {165, 1.0f},  // Ho
    {162, 0.001f}, {164, 0.015f}, {166, 0.329f}, {167, 0.244f}, {168, 0.269f}, {170, 0.142f},  // Er
    {169, 1.0f},  // Tm
    {168, 0.0006f}, {170, 0.0421f}, {171, 0.1426f}, {172, 0.2149f}, {173, 0.1702f}, {174, 0.2958f}, {176, 0.1338f},  // Yb
    {175, 0.975f}, {176, 0.025f},  // Lu
    {174, 0.0018f}, {176, 0.052f}, {177, 0.185f}, {178, 0.2714f}, {179, 0.1375f}, {180, 0.3524f},  // Hf
    {180, 0.000123f}, {181, 0.99988f},  // Ta
    {180, 0.0014f}, {182, 0.2641f}, {183, 0.144f}, {184, 0.3064f}, {186, 0.2841f},  // W
    {185, 0.3707f}, {187, 0.6293f},  // Re
    {184, 0.00018f}, {186, 0.0159f}, {187, 0.0164f}, {188, 0.133f}, {189, 0.161f}, {190, 0.264f}, {192, 0.41f},  // Os
    {191, 0.373f}, {193, 0.627f},  // Ir
    {190, 0.000127f}, {192, 0.0078f}, {194, 0.329f}, {195, 0.338f}, {196, 0.253f}, {198, 0.0721f},  // Pt
    {197, 1.0f},  // Au
    {196, 0.00146f}, {198, 0.1002f}, {199, 0.1684f}, {200, 0.2313f}, {201, 0.1322f}, {202, 0.298f}, {204, 0.0685f},  // Hg
    {203, 0.295f}, {205, 0.705f},  // Tl
    {204, 0.0148f}, {206, 0.236f}, {207, 0.226f}, {208, 0.523f},  // Pb
    {209, 1.0f},  // Bi
    {209, 1.0f},  // Po
    {210, 1.0f},  // At
    {222, 1.0f},  // Rn
    {223, 1.0f},  // Fr
    {226, 1.0f},  // Ra
    {227, 1.0f},  // Ac
    {232, 1.0f},  // Th
    {231, 1.0f},  // Pa
    {235, 0.0071f}, {238, 0.9928f},  // U
    {237, 1.0f},  // Np
    {244, 1.0f},  // Pu
};

// Derived from the array, so it follows any added entry; the per-element counts in
// builtin_elements are written by hand and must add up to it for init_isotope_table to line up.
const std::size_t BUILTIN_ISOTOPE_COUNT = sizeof builtin_isotopes / sizeof builtin_isotopes[0];

// Symbol and isotope count; init_isotope_table fills in the isotope pointers.
Element builtin_elements[BUILTIN_ELEMENT_COUNT] = {
    {"H", 2, nullptr}, {"He", 2, nullptr}, {"Li", 2, nullptr}, {"Be", 1, nullptr}, {"B", 2, nullptr}, {"C", 2, nullptr},
    {"N", 2, nullptr}, {"O", 3, nullptr}, {"F", 1, nullptr}, {"Ne", 3, nullptr}, {"Na", 1, nullptr}, {"Mg", 3, nullptr},
    {"Al", 1, nullptr}, {"Si", 3, nullptr}, {"P", 1, nullptr}, {"S", 4, nullptr}, {"Cl", 2, nullptr}, {"Ar", 3, nullptr},
    {"K", 3, nullptr}, {"Ca", 6, nullptr}, {"Sc", 1, nullptr}, {"Ti", 5, nullptr}, {"V", 2, nullptr}, {"Cr", 4, nullptr},
    {"Mn", 1, nullptr}, {"Fe", 4, nullptr}, {"Co", 1, nullptr}, {"Ni", 5, nullptr}, {"Cu", 2, nullptr}, {"Zn", 5, nullptr},
    {"Ga", 2, nullptr}, {"Ge", 5, nullptr}, {"As", 1, nullptr}, {"Se", 6, nullptr}, {"Br", 2, nullptr}, {"Kr", 6, nullptr},
    {"Rb", 2, nullptr}, {"Sr", 4, nullptr}, {"Y", 1, nullptr}, {"Zr", 5, nullptr}, {"Nb", 1, nullptr}, {"Mo", 7, nullptr},
    {"Tc", 1, nullptr}, {"Ru", 7, nullptr}, {"Rh", 1, nullptr}, {"Pd", 6, nullptr}, {"Ag", 2, nullptr}, {"Cd", 8, nullptr},
    {"In", 2, nullptr}, {"Sn", 10, nullptr}, {"Sb", 2, nullptr}, {"Te", 8, nullptr}, {"I", 1, nullptr}, {"Xe", 7, nullptr},
    {"Cs", 1, nullptr}, {"Ba", 7, nullptr}, {"La", 2, nullptr}, {"Ce", 4, nullptr}, {"Pr", 1, nullptr}, {"Nd", 7, nullptr},
    {"Pm", 1, nullptr}, {"Sm", 7, nullptr}, {"Eu", 2, nullptr}, {"Gd", 7, nullptr}, {"Tb", 1, nullptr}, {"Dy", 7, nullptr},
    {"Ho", 1, nullptr}, {"Er", 6, nullptr}, {"Tm", 1, nullptr}, {"Yb", 7, nullptr}, {"Lu", 2, nullptr}, {"Hf", 6, nullptr},
    {"Ta", 2, nullptr}, {"W", 5, nullptr}, {"Re", 2, nullptr}, {"Os", 7, nullptr}, {"Ir", 2, nullptr}, {"Pt", 6, nullptr},
    {"Au", 1, nullptr}, {"Hg", 7, nullptr}, {"Tl", 2, nullptr}, {"Pb", 4, nullptr}, {"Bi", 1, nullptr}, {"Po", 1, nullptr},
    {"At", 1, nullptr}, {"Rn", 1, nullptr}, {"Fr", 1, nullptr}, {"Ra", 1, nullptr}, {"Ac", 1, nullptr}, {"Th", 1, nullptr},
    {"Pa", 1, nullptr}, {"U", 2, nullptr}, {"Np", 1, nullptr}, {"Pu", 1, nullptr},
};

// Starts empty; reset_extra_elements empties it together with the pool, so no ExtraElement is left
// holding pool positions that no longer exist.
std::vector<ExtraElement> extra_elements;
// Isotopes of every extra element in one pool; an element's entries are reached through its
// first_entry and isotope_count, never by scanning the pool.
std::vector<Isotope> extra_isotopes;

// Walks builtin_isotopes with one cursor, giving each element the cursor's current place and then
// moving it on by that element's count: H (2) gets entry 0, He (2) entry 2, Li (2) entry 4, Be
// entry 6. This only lines up when builtin_elements lists elements in the same order as the
// isotope groups and each count equals its group's size; one wrong count shifts every later
// element onto another element's isotopes. Running it again gives the same pointers.
void init_isotope_table()
{
    const Isotope* next = builtin_isotopes;
    for (Element& element : builtin_elements) {
        element.isotopes = next;
        next += element.isotope_count;
    }
}

// Leaves the built-in tables as they are; afterwards find_element finds no extra symbol and refs
// of 100 and above name nothing.
void reset_extra_elements()
{
    extra_elements.clear();
    extra_isotopes.clear();
}

// A linear scan with strcmp, so matching is exact and case-sensitive: "he" finds nothing. Built-in
// slot k gives ref k + 1, so "He" in slot 1 gives 2; extra slot i gives 100 + i.
ElementRef find_element(const char* symbol)
{
    for (int k = 0; k < BUILTIN_ELEMENT_COUNT; ++k)
        if (std::strcmp(symbol, builtin_elements[k].symbol) == 0)
            return k + 1;
    // Extras are searched only after all 94 built-ins, so an extra element with a built-in's
    // symbol would never be found by symbol.
    for (std::size_t i = 0; i < extra_elements.size(); ++i)
        if (std::strcmp(symbol, extra_elements[i].symbol) == 0)
            return EXTRA_REF_BASE + static_cast<ElementRef>(i);
    return NO_ELEMENT;
}

// Returns a copy. For a built-in element it copies the table entry, whose isotope pointer is null
// before init_isotope_table. For an extra element it is assembled here: the symbol points into the
// extra_elements entry's own array and the isotopes into the pool, so both depend on those
// vectors' storage and hold only while they are not grown or cleared.
Element element_by_ref(ElementRef ref)
{
    // The caller must pass 1..94 or the ref of an existing extra element; ref 3 reads slot 2, Li.
    if (ref < EXTRA_REF_BASE)
        return builtin_elements[ref - 1];
    // Ref 103 reads extra_elements[3].
    const ExtraElement& extra = extra_elements[static_cast<std::size_t>(ref - EXTRA_REF_BASE)];
    return Element{extra.symbol, extra.isotope_count, extra_isotopes.data() + extra.first_entry};
}

// Relies on isotope_count being at least 1, which every built-in entry has.
Isotope first_isotope(ElementRef ref)
{
    return element_by_ref(ref).isotopes[0];
}

// Isotopes are kept in ascending mass order, so the last entry is the heaviest; C, with a count of
// 2, yields its second entry.
Isotope last_isotope(ElementRef ref)
{
    const Element element = element_by_ref(ref);
    return element.isotopes[element.isotope_count - 1];
}
