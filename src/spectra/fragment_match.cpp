// Fragment peaks and the formulas near them, searched once per peak.
#include "spectra/fragment_match.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "masstools/comp_elements.h"
#include "masstools/formula_rule_sets.h"

namespace masstools::detail {

double fragment_tolerance(double mz, double ppm, double floor_mmu)
{
    return std::max(mz * ppm * 1e-6, floor_mmu * 1e-3);
}

std::vector<FragmentPeak> fragment_peaks(std::span<const MeasuredPeak> peaks, double precursor_mz, double ppm,
                                         double floor_mmu)
{
    const double highest = precursor_mz + fragment_tolerance(precursor_mz, ppm, floor_mmu);
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < peaks.size(); ++i)
        if (peaks[i].intensity > 0.0 && peaks[i].mz <= highest) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return peaks[a].mz < peaks[b].mz; });

    // Intensities relative to the most intense peak: sums of intensities near the largest
    // double would overflow.
    double top = 0.0;
    for (std::size_t i : order) top = std::max(top, peaks[i].intensity);
    std::vector<FragmentPeak> groups;
    std::vector<std::pair<std::size_t, std::size_t>> members;  // per group: its range in order
    double last_mz = -1.0;
    for (std::size_t o = 0; o < order.size(); ++o) {
        const MeasuredPeak& peak = peaks[order[o]];
        const double intensity = peak.intensity / top;
        if (!groups.empty() && peak.mz - last_mz <= fragment_tolerance(peak.mz, ppm, floor_mmu)) {
            FragmentPeak& group = groups.back();
            if (peak.intensity > peaks[group.index].intensity) group.index = order[o];
            group.intensity += intensity;
            members.back().second = o + 1;
        } else {
            groups.push_back({order[o], peak.mz, intensity, 0.0});
            members.emplace_back(o, o + 1);
        }
        last_mz = peak.mz;
    }
    // A raw profile peak's highest point strays by more than the tolerance, and its tails
    // and the noise beside it pull a mean of all its points aside; the intensity-weighted
    // mean of the points from half its height up does neither.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A lone peak keeps its m/z to the bit.
        const std::size_t from = members[g].first, to = members[g].second;
        if (to - from >= 2) {
            const auto mean = [&](double unit) {
                const double half = 0.5 * peaks[groups[g].index].intensity / unit;
                double moment = 0.0, weight = 0.0;
                for (std::size_t o = from; o < to; ++o) {
                    const MeasuredPeak& peak = peaks[order[o]];
                    const double intensity = peak.intensity / unit;
                    if (intensity < half) continue;
                    moment += peak.mz * intensity;
                    weight += intensity;
                }
                return moment / weight;
            };
            groups[g].mz = mean(top);
            // A group some 1e-308 of the top's intensity is 0 relative to it, and its mean
            // 0/0: relative to its own highest point it has one.
            if (std::isnan(groups[g].mz)) groups[g].mz = mean(peaks[groups[g].index].intensity);
        }
        groups[g].tolerance = fragment_tolerance(groups[g].mz, ppm, floor_mmu);
    }

    // A first isotope peak is at most about half its monoisotopic peak below 50 carbons.
    constexpr double MAX_ISOTOPE_SHARE = 0.6;
    std::vector<FragmentPeak> kept;
    for (const FragmentPeak& peak : groups) {
        // Only the groups about one spacing lighter can be its monoisotopic peak: a raw
        // spectrum has hundreds of thousands of groups, and trying each lighter one took
        // minutes. The offset falls as the lighter m/z rises, so they lie side by side.
        auto lighter = std::partition_point(groups.begin(), groups.end(), [&](const FragmentPeak& g) {
            return peak.mz - g.mz - ISOTOPE_SPACING > peak.tolerance;
        });
        bool isotope = false;
        for (; !isotope && lighter != groups.end() && lighter->mz < peak.mz &&
               peak.mz - lighter->mz - ISOTOPE_SPACING >= -peak.tolerance;
             ++lighter)
            isotope = peak.intensity <= MAX_ISOTOPE_SHARE * lighter->intensity;
        if (!isotope) kept.push_back(peak);
    }
    if (kept.size() > MAX_FRAGMENT_PEAKS) {
        std::stable_sort(kept.begin(), kept.end(),
                         [](const FragmentPeak& a, const FragmentPeak& b) { return a.intensity > b.intensity; });
        kept.resize(MAX_FRAGMENT_PEAKS);
        std::sort(kept.begin(), kept.end(), [](const FragmentPeak& a, const FragmentPeak& b) { return a.mz < b.mz; });
    }
    return kept;
}

FragmentSearch::FragmentSearch(const CandidateIons& ions, int charge_sign, std::size_t budget)
    : alphabet_(ions.alphabet), charge_sign_(charge_sign), words_((ions.size() + 63) / 64),
      candidate_(ions.size()), counts_(ions.alphabet.size(), 0), budget_(budget)
{
    const std::size_t width = alphabet_.size();
    for (std::size_t c = 0; c < candidate_.size(); ++c) candidate_[c] = c;
    // Candidates alike in their heavier, rarer elements (the alphabet's later entries) sit
    // side by side, so that the sets of a branch stay a few words.
    std::stable_sort(candidate_.begin(), candidate_.end(), [&](std::size_t a, std::size_t b) {
        std::span<const int> x = ions.of(a), y = ions.of(b);
        return std::lexicographical_compare(x.rbegin(), x.rend(), y.rbegin(), y.rend());
    });
    std::size_t rows = 0;
    for (const AlphabetEntry& entry : alphabet_) {
        first_.push_back(rows);
        rows += static_cast<std::size_t>(entry.range.max + 1);
    }
    bits_.assign(rows * words_, 0);
    for (std::size_t bit = 0; bit < candidate_.size(); ++bit) {
        std::span<const int> counts = ions.of(candidate_[bit]);
        for (std::size_t e = 0; e < width; ++e)
            for (int t = 0; t <= counts[e]; ++t)
                bits_[(first_[e] + static_cast<std::size_t>(t)) * words_ + bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    for (std::size_t w = 0; w < words_; ++w) {
        const std::size_t left = candidate_.size() - w * 64;
        all_.emplace_back(static_cast<std::uint32_t>(w), left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1);
    }
    for (std::size_t e = 0; e < width; ++e)
        if (alphabet_[e].range.max > 0) order_.push_back(e);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return alphabet_[a].element.mass > alphabet_[b].element.mass; });
    lighter_.assign(order_.size() + 1, 0.0);
    for (std::size_t k = order_.size(); k-- > 0;)
        lighter_[k] = lighter_[k + 1] + alphabet_[order_[k]].range.max * alphabet_[order_[k]].element.mass;
    for (std::size_t e : order_) inverse_mass_.push_back(1.0 / alphabet_[e].element.mass);
    scratch_.resize(order_.size() + 1);
    build_tail();
}

void FragmentSearch::build_tail()
{
    // The two lightest elements (C and H in most alphabets) end nearly every branch and
    // most branches fail there: their pairs that some candidate holds, by mass, answer
    // "what completes this branch" with one lookup instead of a walk of two levels.
    tail_start_ = order_.size() - std::min<std::size_t>(order_.size(), 2);
    if (tail_start_ == order_.size()) return;
    const std::size_t a = order_[tail_start_];
    const bool pair = tail_start_ + 1 < order_.size();
    const std::size_t b = pair ? order_[tail_start_ + 1] : a;
    const int max_b = pair ? alphabet_[b].range.max : 0;
    for (int i = 0; i <= alphabet_[a].range.max; ++i) {
        for (int j = 0; j <= max_b; ++j) {
            const std::uint64_t *ra = row(a, i), *rb = row(b, j);
            bool held = false;
            for (std::size_t w = 0; w < words_ && !held; ++w) held = (ra[w] & rb[w]) != 0;
            if (!held) break;  // nor by j + 1: the rows nest
            tail_.push_back({i * alphabet_[a].element.mass + (pair ? j * alphabet_[b].element.mass : 0.0), i, j});
        }
    }
    std::sort(tail_.begin(), tail_.end(), [](const TailPair& x, const TailPair& y) { return x.mass < y.mass; });
    // The pairs from each bucket's mass on: a lookup reads a word or two, not a search's
    // dozen scattered ones, and most lookups find nothing.
    const std::size_t buckets = tail_.empty() ? 1 : static_cast<std::size_t>(tail_.back().mass * TAIL_BUCKETS_PER_U) + 2;
    tail_bucket_.assign(buckets + 1, static_cast<std::uint32_t>(tail_.size()));
    for (std::size_t i = tail_.size(); i-- > 0;)
        tail_bucket_[static_cast<std::size_t>(tail_[i].mass * TAIL_BUCKETS_PER_U)] = static_cast<std::uint32_t>(i);
    for (std::size_t i = buckets; i-- > 0;) tail_bucket_[i] = std::min(tail_bucket_[i], tail_bucket_[i + 1]);
}

bool FragmentSearch::peak(const FragmentPeak& peak, FragmentFormulas& into,
                          const std::function<void(std::size_t, const CandidateWords&)>& found)
{
    left_ = budget_;
    into.width = alphabet_.size();
    into_ = &into;
    found_ = &found;
    const double atoms = peak.mz + charge_sign_ * ELECTRON_MASS;
    lower_ = atoms - peak.tolerance;
    upper_ = atoms + peak.tolerance;
    if (order_.empty() || all_.empty()) {
        // Nothing to walk.
    } else if (tail_start_ == 0) {
        tail(0.0, all_);
    } else {
        const auto [from, to] = counts_from(0, 0.0);
        level(0, 0.0, all_, from, to);
    }
    return left_ > 0;
}

std::pair<int, int> FragmentSearch::counts_from(std::size_t k, double mass) const
{
    // Slack for the rounding of the sums; keep() checks the exact window.
    constexpr double SLACK = 1e-9;
    const double per_atom = inverse_mass_[k];
    // From the least count the lighter elements can still fill up to the window.
    // Clamped as reals: a huge tolerance would not fit an int.
    const double most = alphabet_[order_[k]].range.max;
    const double from = std::ceil((lower_ - mass - lighter_[k + 1]) * per_atom - SLACK);
    const double to = std::floor((upper_ - mass) * per_atom + SLACK);
    return {static_cast<int>(std::clamp(from, 0.0, most + 1.0)), static_cast<int>(std::clamp(to, -1.0, most))};
}

void FragmentSearch::level(std::size_t k, double mass, const CandidateWords& held, int from, int to)
{
    const std::size_t e = order_[k];
    const double m = alphabet_[e].element.mass;
    const bool before_tail = k + 1 == tail_start_;
    const CandidateWords* current = &held;
    CandidateWords& narrowed = scratch_[k];
    for (int n = from; n <= to; ++n) {
        if (left_ == 0) break;
        --left_;
        // Most branches end here, before their candidates are narrowed: nothing lighter
        // reaches the window.
        const double next = mass + n * m;
        std::pair<int, int> child{0, 0};
        const bool reaches = before_tail ? tail_reaches(next)
                                         : (child = counts_from(k + 1, next), child.first <= child.second);
        if (!reaches) {
            // No candidate holds n atoms, nor more: the rows nest.
            if (n > 0 && !holds_any(*current, row(e, n))) break;
            continue;
        }
        if (n > 0) {
            // The rows nest: who holds n atoms also holds n - 1.
            if (!narrow(current, held, row(e, n), narrowed)) break;
            current = &narrowed;
        }
        counts_[e] = n;
        if (before_tail)
            tail(next, *current);
        else
            level(k + 1, next, *current, child.first, child.second);
    }
    counts_[e] = 0;
}

bool FragmentSearch::holds_any(const CandidateWords& set, const std::uint64_t* r)
{
    for (const auto& [w, word] : set)
        if ((word & r[w]) != 0) return true;
    return false;
}

bool FragmentSearch::narrow(const CandidateWords* current, const CandidateWords& held, const std::uint64_t* r,
                            CandidateWords& narrowed)
{
    if (current == &held) {
        narrowed.clear();
        for (const auto& [w, word] : held)
            if (const std::uint64_t both = word & r[w]; both != 0) narrowed.emplace_back(w, both);
    } else {
        std::size_t out = 0;
        for (const auto& [w, word] : narrowed)
            if (const std::uint64_t both = word & r[w]; both != 0) narrowed[out++] = {w, both};
        narrowed.resize(out);
    }
    return !narrowed.empty();
}

std::vector<FragmentSearch::TailPair>::const_iterator FragmentSearch::tail_from(double mass) const
{
    const double from = lower_ - mass - TAIL_SLACK;
    if (from <= 0.0) return tail_.begin();
    const double at_bucket = from * TAIL_BUCKETS_PER_U;
    if (at_bucket >= static_cast<double>(tail_bucket_.size())) return tail_.end();
    const std::size_t bucket = static_cast<std::size_t>(at_bucket);
    auto at = tail_.begin() + tail_bucket_[bucket];
    while (at != tail_.end() && at->mass < from) ++at;
    return at;
}

bool FragmentSearch::tail_reaches(double mass) const
{
    const auto at = tail_from(mass);
    return at != tail_.end() && at->mass <= upper_ - mass + TAIL_SLACK;
}

void FragmentSearch::tail(double mass, const CandidateWords& held)
{
    const std::size_t a = order_[tail_start_];
    const bool pair = tail_start_ + 1 < order_.size();
    const std::size_t b = pair ? order_[tail_start_ + 1] : a;
    CandidateWords& narrowed = scratch_[tail_start_];
    for (auto at = tail_from(mass); at != tail_.end() && at->mass <= upper_ - mass + TAIL_SLACK; ++at) {
        if (left_ == 0) return;
        --left_;
        const CandidateWords* current = &held;
        if (at->a > 0) {
            if (!narrow(current, held, row(a, at->a), narrowed)) continue;
            current = &narrowed;
        }
        if (pair && at->b > 0) {
            if (!narrow(current, held, row(b, at->b), narrowed)) continue;
            current = &narrowed;
        }
        counts_[a] = at->a;
        if (pair) counts_[b] = at->b;
        keep(*current);
        counts_[a] = 0;
        counts_[b] = 0;
    }
}

void FragmentSearch::keep(const CandidateWords& holders)
{
    double mass = 0.0;
    for (std::size_t e = 0; e < counts_.size(); ++e) mass += counts_[e] * alphabet_[e].element.mass;
    if (mass < lower_ || mass > upper_) return;
    const std::int64_t twice = twice_rdb(alphabet_, counts_);
    if (twice < -1) return;  // RDB below -0.5: no structure has it
    FragmentFormulas& into = *into_;
    into.counts.insert(into.counts.end(), counts_.begin(), counts_.end());
    into.mz.push_back(mass - charge_sign_ * ELECTRON_MASS);
    into.twice_rdb.push_back(twice);
    (*found_)(into.mz.size() - 1, holders);
}

}  // namespace masstools::detail
