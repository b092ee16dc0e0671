#include "masstools/pattern.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "pattern/pattern_simd.h"

namespace masstools {

void* PeakAllocator::allocate(std::size_t bytes)
{
    return std::malloc(bytes);
}

void PeakAllocator::release(void* block)
{
    std::free(block);
}

PeakAllocator& heap_allocator()
{
    // Stateless, so one instance serves every thread.
    static PeakAllocator heap;
    return heap;
}

namespace {

// One atom's isotopes. The window follows the first and last isotope; the slots that can
// receive anything follow the lightest and heaviest, which are the same for a sorted list.
struct AtomKind {
    const Isotope* isotopes;
    std::int32_t isotope_count;
    std::int32_t first_mass, last_mass;
    std::int32_t lightest, heaviest;
};

AtomKind atom_kind(const ElementTable& table, ElementRef element)
{
    const Element e = table.element_by_ref(element);
    const std::int32_t count = static_cast<std::int32_t>(e.isotopes.size());
    AtomKind kind{e.isotopes.data(), count, e.isotopes.front().mass, e.isotopes.back().mass, 0, 0};
    kind.lightest = kind.heaviest = e.isotopes[0].mass;
    for (std::int32_t j = 1; j < count; ++j) {
        kind.lightest = std::min(kind.lightest, e.isotopes[static_cast<std::size_t>(j)].mass);
        kind.heaviest = std::max(kind.heaviest, e.isotopes[static_cast<std::size_t>(j)].mass);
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
// Below this many live peaks the lanes' extra buffers and passes cost more than they save.
constexpr std::int32_t LANE_MIN_PEAKS = 8;

template <typename T>
struct Buffer {
    T* items = nullptr;
    std::size_t capacity = 0;
};

// The fold of one atom in the same order as over the whole window: isotopes outside, peaks
// inside, each contribution rounded to single precision as it is stored, since which weak
// peaks survive the floor depends on it.
inline float contribute(float slot, float abundance, float intensity)
{
    return static_cast<float>(static_cast<double>(slot) +
                              static_cast<double>(abundance) * static_cast<double>(intensity));
}

// The pattern while it is built: its peaks live in an array of the allocator.
struct WorkPattern {
    Peak* peaks = nullptr;
    std::int32_t peak_count = 0;
    std::int32_t window_low = 0;
    std::int32_t window_high = 0;
};

// The current pattern, a scratch array for the next one, and room for sorted contributions
// and for the lane-parallel fold; the arrays are kept from atom to atom and swapped rather
// than allocated anew.
struct Builder {
    Builder(PeakAllocator& a, detail::FoldLevel level) : allocator(a), kernels(detail::fold_kernels(level)) {}
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder()
    {
        allocator.release(pattern.peaks);
        release(scratch);
        release(contributions);
        release(source);
        release(sums);
    }

    PeakAllocator& allocator;
    WorkPattern pattern;
    std::size_t pattern_capacity = 0;
    Buffer<Peak> scratch;
    Buffer<Contribution> contributions;
    // Null when every pattern takes the slot-by-slot fold.
    const detail::FoldKernels* kernels;
    Buffer<double> source;        // the live intensities, widened once for all isotopes
    bool source_current = false;  // source holds those of the current pattern
    Buffer<float> sums;           // the slots of lo..hi, masses implied

    template <typename T>
    void release(Buffer<T>& buffer)
    {
        allocator.release(buffer.items);
        buffer = Buffer<T>{};
    }

    // Room for at least count items; the contents are not kept. Grows geometrically so that
    // a slowly widening pattern does not allocate at every atom.
    template <typename T>
    bool reserve(Buffer<T>& buffer, std::size_t count)
    {
        if (count <= buffer.capacity)
            return true;
        const std::size_t capacity = std::max(count, buffer.capacity + buffer.capacity / 2);
        allocator.release(buffer.items);
        buffer.items = static_cast<T*>(allocator.allocate(capacity * sizeof(T)));
        buffer.capacity = buffer.items == nullptr ? 0 : capacity;
        return buffer.items != nullptr;
    }

    // Takes a copy of a finished pattern as the current one.
    bool start_from(const Pattern& p)
    {
        const std::size_t n = p.peaks.size();
        pattern.peaks = static_cast<Peak*>(allocator.allocate(std::max<std::size_t>(n, 1) * sizeof(Peak)));
        if (pattern.peaks == nullptr)
            return false;
        std::copy(p.peaks.begin(), p.peaks.end(), pattern.peaks);
        pattern.peak_count = static_cast<std::int32_t>(n);
        pattern.window_low = p.window_low;
        pattern.window_high = p.window_high;
        pattern_capacity = n;
        return true;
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
        const std::size_t count = static_cast<std::size_t>(pattern.peak_count) * static_cast<std::size_t>(kind.isotope_count);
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

    // Live peaks at consecutive masses reach, from isotope j, the consecutive slots from
    // its offset on: the fold runs over whole vectors of peaks, isotopes still outside in
    // order, so every slot receives the same contributions in the same order.
    bool consecutive() const
    {
        return pattern.peaks[pattern.peak_count - 1].mass - pattern.peaks[0].mass == pattern.peak_count - 1;
    }

    // fold_dense and finish over vectors of slots. slot_count = hi - lo + 1.
    bool fold_lanes(const AtomKind& kind, std::int32_t lo, std::size_t slot_count, std::int32_t low, std::int32_t high)
    {
        const std::size_t n = static_cast<std::size_t>(pattern.peak_count);
        if (!reserve(sums, slot_count) || !reserve(scratch, slot_count))
            return false;
        if (!source_current) {
            if (!reserve(source, n))
                return false;
            kernels->widen(pattern.peaks, n, source.items);
        }
        // The first isotope finds its slots cleared; the others find the rest cleared.
        const std::size_t first = static_cast<std::size_t>(kind.isotopes[0].mass - kind.lightest);
        std::fill_n(sums.items, first, 0.0f);
        std::fill_n(sums.items + first + n, slot_count - first - n, 0.0f);
        float max = 0.0f;  // of the slots that the last isotope reaches, which it leaves final
        std::size_t offset = 0;
        for (std::int32_t j = 0; j < kind.isotope_count; ++j) {
            const Isotope isotope = kind.isotopes[j];
            offset = static_cast<std::size_t>(isotope.mass - kind.lightest);
            max = (j == 0 ? kernels->fold_cleared : kernels->fold)(sums.items + offset, source.items, n,
                                                                  static_cast<double>(isotope.abundance));
        }
        // The other slots: for a sorted list, those below the heaviest isotope's. No maximum
        // is NaN, so they combine in any order.
        for (const float other : {kernels->maximum(sums.items, offset),
                                  kernels->maximum(sums.items + offset + n, slot_count - offset - n)})
            max = other > max ? other : max;
        const float empty = static_cast<float>(static_cast<double>(0.0f) / max);
        if (empty < INTENSITY_FLOOR) {
            // The fold is done with source: it takes the next atom's intensities.
            source_current = false;
            if (!reserve(source, slot_count))
                return false;
            adopt_scratch(kernels->normalise(sums.items, slot_count, max, lo, scratch.items, source.items), low, high);
            source_current = true;
            return true;
        }
        for (std::size_t i = 0; i < slot_count; ++i)
            scratch.items[i] = Peak{lo + static_cast<std::int32_t>(i), sums.items[i]};
        return keep_whole_window(slot_count, low, high, max, empty);
    }

    // The first kept peaks of scratch become the pattern with window low..high.
    void adopt_scratch(std::size_t kept, std::int32_t low, std::int32_t high)
    {
        std::swap(pattern.peaks, scratch.items);
        std::swap(pattern_capacity, scratch.capacity);
        pattern = WorkPattern{pattern.peaks, static_cast<std::int32_t>(kept), low, high};
    }

    // Normalises and prunes the slot_count ascending slots in scratch, which become the
    // pattern with window low..high. Every slot of the window that is not in scratch holds 0.
    bool finish(std::size_t slot_count, std::int32_t low, std::int32_t high)
    {
        source_current = false;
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
            adopt_scratch(kept, low, high);
            return true;
        }
        return keep_whole_window(slot_count, low, high, max, empty);
    }

    // Nothing received a positive intensity, so 0 / 0 leaves every empty slot of the window
    // standing: the pattern is the whole window, as wide as its peaks.
    bool keep_whole_window(std::size_t slot_count, std::int32_t low, std::int32_t high, float max, float empty)
    {
        source_current = false;
        const std::size_t n = static_cast<std::size_t>(std::int64_t{high} - low + 1);
        Peak* peaks = static_cast<Peak*>(allocator.allocate(n * sizeof(Peak)));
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
        allocator.release(pattern.peaks);
        pattern = WorkPattern{peaks, static_cast<std::int32_t>(kept), low, high};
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
            if (kernels != nullptr && pattern.peak_count >= LANE_MIN_PEAKS && consecutive())
                return fold_lanes(kind, lo, slot_count, low, high);
            if (!fold_dense(kind, lo, slot_count))
                return false;
        } else if (!fold_sparse(kind, slot_count)) {
            return false;
        }
        return finish(slot_count, low, high);
    }

    // The finished pattern as a value that owns its peaks.
    PatternResult result() const
    {
        PatternResult r;
        try {
            r.pattern.peaks.assign(pattern.peaks, pattern.peaks + pattern.peak_count);
        } catch (const std::bad_alloc&) {
            r.error = PatternError::out_of_memory;
            return r;
        }
        r.pattern.window_low = pattern.window_low;
        r.pattern.window_high = pattern.window_high;
        return r;
    }
};

PatternResult out_of_memory()
{
    PatternResult r;
    r.error = PatternError::out_of_memory;
    return r;
}

}  // namespace

namespace detail {

PatternResult compute_pattern_at(const Formula& formula, const ElementTable& table, PeakAllocator& allocator,
                                 FoldLevel level)
{
    Builder builder(allocator, level);
    builder.pattern.peaks = static_cast<Peak*>(allocator.allocate(sizeof(Peak)));
    if (builder.pattern.peaks == nullptr)
        return out_of_memory();
    builder.pattern.peaks[0] = Peak{0, 1.0f};
    builder.pattern.peak_count = 1;
    builder.pattern_capacity = 1;
    for (const FormulaTerm& term : formula.terms) {
        if (term.count == 0)
            continue;
        const AtomKind kind = atom_kind(table, term.element);
        for (std::int32_t atom = 0; atom < term.count; ++atom)
            if (!builder.add(kind))
                return out_of_memory();
    }
    return builder.result();
}

PatternResult add_element_at(const Pattern& pattern, ElementRef element, const ElementTable& table,
                             PeakAllocator& allocator, FoldLevel level)
{
    Builder builder(allocator, level);
    if (!builder.start_from(pattern) || !builder.add(atom_kind(table, element)))
        return out_of_memory();
    return builder.result();
}

}  // namespace detail

PatternResult compute_pattern(const Formula& formula, const ElementTable& table, PeakAllocator& allocator)
{
    return detail::compute_pattern_at(formula, table, allocator, detail::best_fold_level());
}

PatternResult add_element(const Pattern& pattern, ElementRef element, const ElementTable& table,
                          PeakAllocator& allocator)
{
    return detail::add_element_at(pattern, element, table, allocator, detail::best_fold_level());
}

}  // namespace masstools
