#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pattern/isotope_choices.h"
#include "masstools/resolution.h"

namespace masstools {

namespace {

using detail::ElementAtoms;
using detail::Marginal;

// Isotopologues closer than a bin's width, kept as one: their total probability at their
// probability-weighted mean mass.
struct Bin {
    std::int64_t key;
    double probability;
    double mass;  // while merging: the sum of probability times mass
};

// Nothing below this fraction of the strongest bin (or configuration) at the threshold's
// scale takes part: far below any centroid that is reported, and what it drops is counted
// in the coverage.
constexpr double PRUNE_BELOW_THRESHOLD = 1e-4;

// Contributions sorted by key become one bin per key.
void merge_bins(std::vector<Bin>& contributions, std::vector<Bin>& bins)
{
    std::sort(contributions.begin(), contributions.end(), [](const Bin& a, const Bin& b) { return a.key < b.key; });
    bins.clear();
    for (const Bin& c : contributions) {
        if (!bins.empty() && bins.back().key == c.key) {
            bins.back().probability += c.probability;
            bins.back().mass += c.mass;
        } else {
            bins.push_back(c);
        }
    }
    for (Bin& b : bins)
        b.mass /= b.probability;
}


// bins becomes bins times other (each a list of masses with probabilities), binned again;
// products below prune times the largest possible one are dropped. False past max_bins.
bool convolve(std::vector<Bin>& bins, std::vector<Bin> other, double width, double prune, std::size_t max_bins,
              std::vector<Bin>& contributions)
{
    std::sort(other.begin(), other.end(), [](const Bin& a, const Bin& b) { return a.probability > b.probability; });
    double strongest = 0.0;
    for (const Bin& b : bins)
        strongest = std::max(strongest, b.probability);
    const double cut = strongest * other.front().probability * prune;
    contributions.clear();
    contributions.reserve(std::min(bins.size() * other.size(), 4 * max_bins));
    for (const Bin& b : bins)
        for (const Bin& o : other) {
            const double p = b.probability * o.probability;
            if (p < cut)
                break;  // other is most probable first
            const double mass = b.mass + o.mass;
            contributions.push_back(Bin{static_cast<std::int64_t>(std::floor(mass / width)), p, p * mass});
            if (contributions.size() > 4 * max_bins)
                return false;
        }
    merge_bins(contributions, bins);
    return bins.size() <= max_bins;
}

// Beyond this many isotope choices of one element (tin's ten isotopes in a few dozen
// atoms), its distribution is built in bins from single atoms by squaring instead.
constexpr std::size_t MAX_EXACT_CHOICES = std::size_t{1} << 14;

// The masses and probabilities one element's atoms take together.
bool element_distribution(const ElementAtoms& e, double width, double prune, std::size_t max_bins,
                          std::vector<Bin>& distribution, std::vector<Bin>& contributions)
{
    distribution.clear();
    Marginal m;
    if (detail::marginal(e, detail::mode_log_p(e) + std::log(prune), MAX_EXACT_CHOICES, m)) {
        for (std::size_t c = 0; c < m.size(); ++c)
            distribution.push_back(Bin{0, std::exp(m.log_p[c]), m.mass[c]});
        return true;
    }
    std::vector<Bin> power;
    for (std::size_t i = 0; i < e.mass.size(); ++i)
        power.push_back(Bin{static_cast<std::int64_t>(std::floor(e.mass[i] / width)), std::exp(e.log_p[i]), e.mass[i]});
    distribution.push_back(Bin{0, 1.0, 0.0});
    for (std::int64_t n = e.atoms;;) {
        if ((n & 1) != 0 && !convolve(distribution, power, width, prune, max_bins, contributions))
            return false;
        n >>= 1;
        if (n == 0)
            return true;
        if (!convolve(power, power, width, prune, max_bins, contributions))
            return false;
    }
}

}  // namespace

std::vector<Centroid> centroid_sticks(std::vector<MzStick>& sticks, const ResolutionModel& model,
                                      double threshold_percent)
{
    std::vector<Centroid> centroids;
    if (!std::is_sorted(sticks.begin(), sticks.end(), [](const MzStick& a, const MzStick& b) { return a.mz < b.mz; }))
        std::stable_sort(sticks.begin(), sticks.end(), [](const MzStick& a, const MzStick& b) { return a.mz < b.mz; });
    double strongest = 0.0;
    for (std::size_t first = 0; first < sticks.size();) {
        std::size_t end = first + 1;
        while (end < sticks.size() &&
               sticks[end].mz - sticks[end - 1].mz < fwhm_at(model, 0.5 * (sticks[end].mz + sticks[end - 1].mz)))
            ++end;
        // The mean as an offset from the first stick, so that it is not rounded at the
        // scale of the m/z itself more than once.
        double total = 0.0, moment = 0.0;
        for (std::size_t i = first; i < end; ++i) {
            total += sticks[i].probability;
            moment += sticks[i].probability * (sticks[i].mz - sticks[first].mz);
        }
        if (total > 0.0) {
            centroids.push_back(Centroid{sticks[first].mz + moment / total, total, 0.0, first, end - first});
            strongest = std::max(strongest, total);
        }
        first = end;
    }
    std::erase_if(centroids, [&](Centroid& c) {
        c.percent = c.fraction / strongest * 100.0;
        return c.percent < threshold_percent;
    });
    return centroids;
}

CentroidPattern centroid_pattern(const Formula& formula, const ElementTable& table, const ResolutionModel& model,
                                 const CentroidOptions& options)
{
    CentroidPattern result;
    if (!(options.threshold_percent >= 0.0 && options.threshold_percent <= 100.0) || options.max_bins == 0) {
        result.error = FineError::bad_option;
        return result;
    }
    std::vector<ElementAtoms> elements;
    result.error = detail::formula_elements(formula, table, elements);
    if (result.error != FineError::none)
        return result;
    // The bins are laid out by neutral mass; the narrowest peak of the pattern is at its
    // lightest m/z for every analyser.
    double lightest = 0.0;
    for (const ElementAtoms& e : elements)
        lightest += static_cast<double>(e.atoms) * *std::min_element(e.mass.begin(), e.mass.end());
    const double scale = options.charge == 0 ? 1.0 : std::abs(options.charge);
    const double width = std::max(fwhm_at(model, stick_mz(lightest, options.charge)) * scale / BINS_PER_FWHM, 1e-9);
    const double prune = std::max(options.threshold_percent / 100.0, 1e-12) * PRUNE_BELOW_THRESHOLD;

    std::vector<Bin> bins{Bin{0, 1.0, 0.0}};
    std::vector<Bin> contributions, distribution;
    for (const ElementAtoms& e : elements) {
        if (!element_distribution(e, width, prune, options.max_bins, distribution, contributions) ||
            !convolve(bins, distribution, width, prune, options.max_bins, contributions)) {
            result.error = FineError::too_many_sticks;
            return result;
        }
    }
    result.sticks.reserve(bins.size());
    for (const Bin& b : bins) {
        result.sticks.push_back(MzStick{stick_mz(b.mass, options.charge), b.probability});
        result.coverage += b.probability;
    }
    // A negative charge reverses nothing (the electrons add), but keep the order by m/z.
    result.centroids = centroid_sticks(result.sticks, model, options.threshold_percent);
    return result;
}

std::vector<ProfilePoint> profile(std::span<const MzStick> input, const ResolutionModel& model, int points_per_fwhm)
{
    std::vector<ProfilePoint> points;
    if (input.empty() || points_per_fwhm <= 0)
        return points;
    std::vector<MzStick> sticks(input.begin(), input.end());
    std::stable_sort(sticks.begin(), sticks.end(), [](const MzStick& a, const MzStick& b) { return a.mz < b.mz; });
    constexpr double REACH = 2.0;   // FWHM sampled on each side of a cluster
    constexpr double WINDOW = 3.0;  // FWHM within which a stick adds to a point
    const double four_ln2 = 4.0 * std::log(2.0);
    double highest = 0.0;
    std::size_t window_first = 0;
    for (std::size_t first = 0; first < sticks.size();) {
        // A cluster: sticks whose sampled ranges touch.
        std::size_t end = first + 1;
        while (end < sticks.size() && sticks[end].mz - sticks[end - 1].mz <
                                          REACH * (fwhm_at(model, sticks[end].mz) + fwhm_at(model, sticks[end - 1].mz)))
            ++end;
        const double low = sticks[first].mz - REACH * fwhm_at(model, sticks[first].mz);
        const double high = sticks[end - 1].mz + REACH * fwhm_at(model, sticks[end - 1].mz);
        window_first = first;
        for (double x = low; x <= high;) {
            const double reach = WINDOW * fwhm_at(model, x) * 1.01;
            while (window_first < end && sticks[window_first].mz < x - reach)
                ++window_first;
            double y = 0.0;
            for (std::size_t i = window_first; i < end && sticks[i].mz <= x + reach; ++i) {
                const double w = fwhm_at(model, sticks[i].mz);
                const double d = (x - sticks[i].mz) / w;
                y += sticks[i].probability / w * std::exp(-four_ln2 * d * d);
            }
            points.push_back(ProfilePoint{x, y});
            highest = std::max(highest, y);
            const double next = x + fwhm_at(model, x) / points_per_fwhm;
            if (!(next > x))
                break;  // a step below the spacing of doubles at this m/z
            x = next;
        }
        first = end;
    }
    for (ProfilePoint& p : points)
        p.percent = highest > 0.0 ? p.percent / highest * 100.0 : 0.0;
    return points;
}

}  // namespace masstools
