#include "pattern.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

void* allocate_from_heap(std::size_t bytes)
{
    return std::malloc(bytes);
}

// One atom's isotopes. The window follows the first and last isotope; the slots that can
// receive anything follow the lightest and heaviest, which are the same for a sorted list.
struct AtomKind {
    const Isotope* isotopes;
    std::int32_t isotope_count;
    std::int32_t first_mass, last_mass;
    std::int32_t lightest, heaviest;
};

AtomKind atom_kind(ElementRef element)
{
    const Element e = element_by_ref(element);
    AtomKind kind{e.isotopes, e.isotope_count, first_isotope(element).mass, last_isotope(element).mass, 0, 0};
    kind.lightest = kind.heaviest = e.isotopes[0].mass;
    for (std::int32_t j = 1; j < e.isotope_count; ++j) {
        kind.lightest = std::min(kind.lightest, e.isotopes[j].mass);
        kind.heaviest = std::max(kind.heaviest, e.isotopes[j].mass);
    }
    return kind;
}

// One contribution of the fold, for spans too sparse to lay out slot by slot.
struct Contribution {
    std::int32_t mass;
    float abundance;
    float intensity;
};

// A dense span costs at most this many slots per contribution; a wider one (isotopes of
// an extra element far apart) is folded by sorting the contributions instead, so that no
// formula needs memory far beyond its peaks.
constexpr std::int64_t SLOTS_PER_CONTRIBUTION = 8;
constexpr std::int64_t SMALL_SPAN = 64;

template <typename T>
struct Buffer {
    T* items = nullptr;
    std::size_t capacity = 0;
};

// Room for at least count items; the contents are not kept. Grows geometrically so that a
// slowly widening pattern does not allocate at every atom.
template <typename T>
bool reserve(Buffer<T>& buffer, std::size_t count)
{
    if (count <= buffer.capacity)
        return true;
    const std::size_t capacity = std::max(count, buffer.capacity + buffer.capacity / 2);
    std::free(buffer.items);
    buffer.items = static_cast<T*>(allocate_peaks(capacity * sizeof(T)));
    buffer.capacity = buffer.items == nullptr ? 0 : capacity;
    return buffer.items != nullptr;
}

template <typename T>
void release(Buffer<T>& buffer)
{
    std::free(buffer.items);
    buffer = Buffer<T>{};
}

// The fold of one atom in the same order as over the whole window: isotopes outside, peaks
// inside, each contribution rounded to single precision as it is stored, since which weak
// peaks survive the floor depends on it.
inline float contribute(float slot, float abundance, float intensity)
{
    return static_cast<float>(static_cast<double>(slot) +
                              static_cast<double>(abundance) * static_cast<double>(intensity));
}

// The current pattern, a scratch array for the next one, and room for sorted contributions;
// the arrays are kept from atom to atom and swapped rather than allocated anew.
struct Builder {
    Pattern pattern{};
    std::size_t pattern_capacity = 0;
    Buffer<Peak> scratch;
    Buffer<Contribution> contributions;

    void release_all()
    {
        release_pattern(pattern);
        pattern_capacity = 0;
        release(scratch);
        release(contributions);
    }

    // Fills scratch with every slot of lo..hi, summed in place. slot_count = hi - lo + 1.
    bool fold_dense(const AtomKind& kind, std::int32_t lo, std::size_t slot_count)
    {
        if (!reserve(scratch, slot_count))
            return false;
        Peak* slots = scratch.items;
        for (std::size_t i = 0; i < slot_count; ++i)
            slots[i] = Peak{lo + static_cast<std::int32_t>(i), 0.0f};
        for (std::int32_t j = 0; j < kind.isotope_count; ++j) {
            const Isotope isotope = kind.isotopes[j];
            const std::int32_t offset = isotope.mass - lo;
            for (std::int32_t k = 0; k < pattern.peak_count; ++k) {
                const Peak source = pattern.peaks[k];
                float& intensity = slots[source.mass + offset].intensity;
                intensity = contribute(intensity, isotope.abundance, source.intensity);
            }
        }
        return true;
    }

    // Fills scratch with the masses that receive anything, ascending, each summed in the
    // order of the dense fold: a stable sort keeps isotope-outer, peak-inner order within a mass.
    bool fold_sparse(const AtomKind& kind, std::size_t& slot_count)
    {
        const std::size_t count = static_cast<std::size_t>(pattern.peak_count) * kind.isotope_count;
        if (!reserve(contributions, count) || !reserve(scratch, count))
            return false;
        Contribution* c = contributions.items;
        for (std::int32_t j = 0; j < kind.isotope_count; ++j)
            for (std::int32_t k = 0; k < pattern.peak_count; ++k)
                *c++ = Contribution{pattern.peaks[k].mass + kind.isotopes[j].mass, kind.isotopes[j].abundance,
                                    pattern.peaks[k].intensity};
        std::stable_sort(contributions.items, contributions.items + count,
                         [](const Contribution& a, const Contribution& b) { return a.mass < b.mass; });
        slot_count = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (i == 0 || contributions.items[i].mass != contributions.items[i - 1].mass)
                scratch.items[slot_count++] = Peak{contributions.items[i].mass, 0.0f};
            float& intensity = scratch.items[slot_count - 1].intensity;
            intensity = contribute(intensity, contributions.items[i].abundance, contributions.items[i].intensity);
        }
        return true;
    }

    // Normalises and prunes the slot_count ascending slots in scratch, which become the
    // pattern with window low..high. Every slot of the window that is not in scratch holds 0.
    bool finish(std::size_t slot_count, std::int32_t low, std::int32_t high)
    {
        Peak* slots = scratch.items;
        // Slots outside scratch hold 0, which never exceeds the maximum so far.
        float max = 0.0f;
        for (std::size_t i = 0; i < slot_count; ++i)
            if (slots[i].intensity > max)
                max = slots[i].intensity;

        const float empty = static_cast<float>(static_cast<double>(0.0f) / max);
        if (empty < INTENSITY_FLOOR) {
            // Empty slots go, so the survivors can be packed in place, in order.
            std::size_t kept = 0;
            for (std::size_t i = 0; i < slot_count; ++i) {
                const float q = static_cast<float>(static_cast<double>(slots[i].intensity) / max);
                if (!(q < INTENSITY_FLOOR))
                    slots[kept++] = Peak{slots[i].mass, q};
            }
            std::swap(pattern.peaks, scratch.items);
            std::swap(pattern_capacity, scratch.capacity);
            pattern = Pattern{pattern.peaks, static_cast<std::int32_t>(kept), low, high};
            return true;
        }
        return keep_whole_window(slot_count, low, high, max, empty);
    }

    // Nothing received a positive intensity, so 0 / 0 leaves every empty slot of the window
    // standing: the pattern is the whole window, as wide as its peaks.
    bool keep_whole_window(std::size_t slot_count, std::int32_t low, std::int32_t high, float max, float empty)
    {
        const std::size_t n = static_cast<std::size_t>(std::int64_t{high} - low + 1);
        Peak* peaks = static_cast<Peak*>(allocate_peaks(n * sizeof(Peak)));
        if (peaks == nullptr)
            return false;
        std::size_t kept = 0;
        std::size_t next = 0;  // the first slot of scratch not yet passed
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t mass = low + static_cast<std::int32_t>(i);
            float q = empty;
            if (next < slot_count && scratch.items[next].mass == mass)
                q = static_cast<float>(static_cast<double>(scratch.items[next++].intensity) / max);
            if (!(q < INTENSITY_FLOOR))
                peaks[kept++] = Peak{mass, q};
        }
        std::free(pattern.peaks);
        pattern = Pattern{peaks, static_cast<std::int32_t>(kept), low, high};
        pattern_capacity = n;
        return true;
    }

    bool add(const AtomKind& kind)
    {
        const std::int32_t low = pattern.window_low + kind.first_mass;
        const std::int32_t high = pattern.window_high + kind.last_mass;
        if (pattern.peak_count == 0)
            return finish(0, low, high);

        // Only the slots that the live peaks can reach.
        const std::int32_t lo = pattern.peaks[0].mass + kind.lightest;
        const std::int64_t span = std::int64_t{pattern.peaks[pattern.peak_count - 1].mass} + kind.heaviest - lo + 1;
        const std::int64_t contribution_count = std::int64_t{pattern.peak_count} * kind.isotope_count;
        std::size_t slot_count = static_cast<std::size_t>(span);
        if (span <= SLOTS_PER_CONTRIBUTION * contribution_count + SMALL_SPAN) {
            if (!fold_dense(kind, lo, slot_count))
                return false;
        } else if (!fold_sparse(kind, slot_count)) {
            return false;
        }
        return finish(slot_count, low, high);
    }
};

}  // namespace

void* (*allocate_peaks)(std::size_t bytes) = allocate_from_heap;

void release_pattern(Pattern& pattern)
{
    std::free(pattern.peaks);
    pattern.peaks = nullptr;
    pattern.peak_count = 0;
}

bool add_element(Pattern& pattern, ElementRef element)
{
    Builder builder;
    builder.pattern = pattern;
    builder.pattern_capacity = static_cast<std::size_t>(pattern.peak_count);
    const bool added = builder.add(atom_kind(element));
    if (!added) {
        builder.release_all();
        pattern = builder.pattern;
        return false;
    }
    pattern = builder.pattern;
    builder.pattern = Pattern{};
    builder.release_all();
    return true;
}

bool compute_pattern(const Formula& f, Pattern& result, std::FILE* out)
{
    Builder builder;
    builder.pattern = Pattern{static_cast<Peak*>(allocate_peaks(sizeof(Peak))), 1, 0, 0};
    bool ok = builder.pattern.peaks != nullptr;
    if (ok) {
        builder.pattern.peaks[0] = Peak{0, 1.0f};
        builder.pattern_capacity = 1;
    }
    for (int t = 0; ok && t < f.term_count; ++t) {
        if (f.terms[t].count == 0)
            continue;
        const AtomKind kind = atom_kind(f.terms[t].element);
        for (std::int32_t atom = 0; ok && atom < f.terms[t].count; ++atom)
            ok = builder.add(kind);
    }
    if (!ok) {
        builder.release_all();
        result = builder.pattern;
        std::fputs("\nOut of Memory!\n", out);
        return false;
    }
    result = builder.pattern;
    builder.pattern = Pattern{};
    builder.release_all();
    return true;
}
