/*
 * Holds the built-in isotope list with abundances and, at compile time, checks it against the
 * exact mass table's nominal masses, slices it into one span per element and makes one
 * single-isotope label per isotope with a name such as "[13C]". An ElementRef picks one of three
 * ranges. Negative refs are labels, encoded as -1 - k for BUILTIN_ISOTOPES[k]. Positive refs below
 * EXTRA_REF_BASE are atomic numbers of built-in elements. Refs from EXTRA_REF_BASE on index the
 * extras that add_extra_element appends at run time.
 */
#include "masstools/element_tables.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/text_scan.h"

namespace masstools {

namespace {

// Natural isotopes, element after element in table order, each element's lightest first.
constexpr Isotope BUILTIN_ISOTOPES[] = {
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

// The symbols, and each element's count of the isotopes above, are those of the exact mass
// table, which its generator wrote from this table: the two must list the same isotopes.
constexpr bool same_isotopes_as_exact_masses()
{
    // Walks both tables in step. It fails at the first differing nominal mass, or when the mass
    // table has more entries than this one.
    std::size_t k = 0;
    for (const IsotopeMass& m : detail::BUILTIN_ISOTOPE_MASSES) {
        if (k >= std::size(BUILTIN_ISOTOPES) || BUILTIN_ISOTOPES[k].mass != m.nominal)
            return false;
        ++k;
    }
    // Also fails when this table has entries left over after the mass table ends.
    return k == std::size(BUILTIN_ISOTOPES);
}

// Evaluated during compilation, so any mismatch stops the build rather than the program.
static_assert(same_isotopes_as_exact_masses(), "run scripts/make-isotope-masses after changing the isotopes");

// Each element's isotopes follow from the counts of the elements before it.
constexpr std::array<Element, BUILTIN_ELEMENT_COUNT> link_builtin_elements()
{
    std::array<Element, BUILTIN_ELEMENT_COUNT> elements{};
    // next is the running offset into BUILTIN_ISOTOPES. If the first two elements have 2 isotopes
    // each, the third element's span starts at index 4.
    std::size_t next = 0;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const detail::ElementIsotopes& entry = detail::BUILTIN_ELEMENT_ISOTOPES[k];
        elements[k] = Element{entry.symbol, std::span<const Isotope>(BUILTIN_ISOTOPES + next, entry.isotope_count)};
        next += entry.isotope_count;
    }
    return elements;
}

// A constexpr table of spans into the static isotope array, so every Element it hands out stays
// valid for the whole program.
constexpr std::array<Element, BUILTIN_ELEMENT_COUNT> BUILTIN_ELEMENTS = link_builtin_elements();

// One labelled atom for every built-in isotope, in the same order: label ref -1 - k is
// BUILTIN_ISOTOPES[k] taken pure.
constexpr std::size_t LABEL_COUNT = std::size(BUILTIN_ISOTOPES);

// The text is not relied on to end in a terminator; size gives its length. Zero-initialised spare
// bytes follow it.
struct LabelName {
    char text[8];  // "[244Pu]" and its terminator at most
    std::size_t size;
};

struct Labels {
    std::array<Isotope, LABEL_COUNT> pure{};
    std::array<LabelName, LABEL_COUNT> names{};
    std::array<std::size_t, LABEL_COUNT> element{};  // position in BUILTIN_ELEMENTS
};

// Visits the elements and their isotopes in the order they were sliced from BUILTIN_ISOTOPES, so
// slot k here matches BUILTIN_ISOTOPES[k]. That matching is what the -1 - k encoding needs.
constexpr Labels make_labels()
{
    Labels labels;
    std::size_t k = 0;
    for (std::size_t e = 0; e < BUILTIN_ELEMENTS.size(); ++e) {
        for (const Isotope& isotope : BUILTIN_ELEMENTS[e].isotopes) {
            labels.pure[k] = Isotope{isotope.mass, 1.0f};
            labels.element[k] = e;
            LabelName& name = labels.names[k];
            char digits[4] = {};
            std::size_t n = 0;
            // Collects digits least significant first; the loop at 290 writes them back in
            // reverse. For mass 13 it stores '3','1' and writes "[13"; the symbol and ']' then
            // give "[13C]".
            for (std::int32_t m = isotope.mass; m > 0; m /= 10)
                digits[n++] = static_cast<char>('0' + m % 10);
            name.text[name.size++] = '[';
            while (n > 0)
                name.text[name.size++] = digits[--n];
            for (const char c : BUILTIN_ELEMENTS[e].symbol)
                name.text[name.size++] = c;
            name.text[name.size++] = ']';
            ++k;
        }
    }
    return labels;
}

constexpr Labels LABELS = make_labels();

}  // namespace

std::span<const Element> builtin_elements()
{
    return BUILTIN_ELEMENTS;
}

// Returns NO_ELEMENT for an unknown symbol or a mass with no listed isotope. The scan is linear
// over all labels. It relies on BUILTIN_ELEMENTS being in atomic-number order, so position e is
// atomic number e + 1.
ElementRef find_label(std::string_view symbol, std::int32_t mass)
{
    const int z = builtin_atomic_number(symbol);
    if (z == 0)
        return NO_ELEMENT;
    for (std::size_t k = 0; k < LABEL_COUNT; ++k)
        if (LABELS.pure[k].mass == mass && LABELS.element[k] + 1 == static_cast<std::size_t>(z))
            return -1 - static_cast<ElementRef>(k);
    return NO_ELEMENT;
}

ElementRef deuterium_label()
{
    // Looked up once, on the first call, then reused; a function-local static is initialised only
    // once even with concurrent callers.
    static const ElementRef ref = find_label("H", 2);
    return ref;
}

// Built-in symbols win over extras: the ref is then the atomic number itself. add_extra_element
// refuses symbols already found here, so an extra never shadows a built-in.
ElementRef ElementTable::find_element(std::string_view symbol) const
{
    if (const int z = builtin_atomic_number(symbol); z != 0)
        return z;
    for (std::size_t i = 0; i < extras_.size(); ++i)
        if (extras_[i].symbol == symbol)
            return EXTRA_REF_BASE + static_cast<ElementRef>(i);
    return NO_ELEMENT;
}

// Decodes the three ref ranges with no bounds checks. ref must therefore come from find_element,
// find_label or add_extra_element on this table.
Element ElementTable::element_by_ref(ElementRef ref) const
{
    if (ref < 0) {
        // Inverts find_label's encoding: ref -1 gives k = 0, ref -2 gives k = 1.
        const std::size_t k = static_cast<std::size_t>(-1 - ref);
        // Both the name and the one-isotope span point into the constexpr LABELS, so they never
        // dangle. The label's only isotope has abundance 1.
        return Element{std::string_view(LABELS.names[k].text, LABELS.names[k].size),
                       std::span<const Isotope>(&LABELS.pure[k], 1)};
    }
    if (ref < EXTRA_REF_BASE)
        return BUILTIN_ELEMENTS[static_cast<std::size_t>(ref - 1)];
    const Extra& extra = extras_[static_cast<std::size_t>(ref - EXTRA_REF_BASE)];
    return Element{extra.symbol, extra.isotopes};
}

// Relies on each element's isotopes being ordered by mass: the built-in table lists each element's
// lightest first, and extras are sorted on insertion. No span is empty: extras without isotopes
// are refused, and a label has exactly one, so its first and last isotope are the same.
Isotope ElementTable::first_isotope(ElementRef ref) const
{
    return element_by_ref(ref).isotopes.front();
}

Isotope ElementTable::last_isotope(ElementRef ref) const
{
    return element_by_ref(ref).isotopes.back();
}

// Checks run in a fixed order, and the first failing one gives the error. The symbol must be one
// uppercase letter, optionally followed by one lowercase letter, such as "Xx". A symbol already
// known, built-in or extra, is refused, so "C" gives symbol_in_use. Masses must be at least 1 and
// abundances in (0, 1]. The negated comparison !(a > 0) also rejects NaN.
ElementError ElementTable::add_extra_element(std::string_view symbol, std::vector<Isotope> isotopes)
{
    if (symbol.empty() || symbol.size() > 2 || !detail::is_upper(symbol[0]) ||
        (symbol.size() == 2 && !detail::is_lower(symbol[1])))
        return ElementError::bad_symbol;
    if (find_element(symbol) != NO_ELEMENT)
        return ElementError::symbol_in_use;
    if (isotopes.empty())
        return ElementError::no_isotopes;
    for (const Isotope& isotope : isotopes)
        if (isotope.mass < 1 || !(isotope.abundance > 0.0f) || isotope.abundance > 1.0f)
            return ElementError::bad_isotope;
    // The pattern computation takes the mass window from the first and last isotope.
    std::stable_sort(isotopes.begin(), isotopes.end(), [](const Isotope& a, const Isotope& b) { return a.mass < b.mass; });
    // The new element's ref is EXTRA_REF_BASE plus its index, the number of extras added before
    // it.
    extras_.push_back(Extra{std::string(symbol), std::move(isotopes)});
    return ElementError::none;
}

}  // namespace masstools
