// Ranking a spectrum's precursor candidates: the candidates from the ion run, the fragment
// formulas that some candidate's ion holds found once per peak, and each candidate scored
// by the peaks its sub-formulas explain.
#include "masstools/spectrum_rank.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <functional>
#include <optional>
#include <queue>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "masstools/ion_run.h"
#include "masstools/ion_search.h"
#include "spectra/fragment_match.h"
#include "spectra/precursor_isotopes.h"
#include "spectra/spectrum_score.h"

namespace masstools {
namespace {

// A precursor's mass error in its tolerances.
double error_in_tolerances(const IonMatch& match, const Tolerance& precursor)
{
    return (precursor.unit == ToleranceUnit::ppm ? match.error_ppm : match.error_mmu) /
           std::max(precursor.value, 1e-9);
}

// Where the input pairs an MS1 scan with the entry, each scored candidate's fit to the
// precursor's isotope peaks (isotope_fit, matched within 3 precursor tolerances) multiplies
// its mass score, and its log joins the score. A fit only lowers a score, so with top above
// 0, once a candidate's score falls below the top-th best fitted one neither it nor any
// after it can be listed, and they are left unfitted (each fit computes a fine structure).
void score_isotopes(const Spectrum& spectrum, const Tolerance& precursor, const detail::ScoreWeights& weights,
                    std::size_t top, const Alphabet& alphabet, std::span<const IonMatch> matches,
                    std::vector<detail::CandidateScore>& scores)
{
    // A fit of 0 would make a log of -inf, below the unscored candidates.
    constexpr double LEAST_FIT = 1e-300;
    if (!(precursor.value > 0.0)) return;
    const double mz = spectrum.precursor_mz;
    ExactScoreOptions options;
    options.tolerance_ppm = peak_tolerance_ppm(precursor, mz);
    const double tolerance = options.tolerance_ppm * 1e-6 * mz;
    options.match_factor = PEAK_MATCH_FACTOR;
    options.intensity_spread = weights.isotope_spread;
    std::vector<std::size_t> order(matches.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return scores[a].score > scores[b].score; });
    std::priority_queue<double, std::vector<double>, std::greater<>> best;  // the top fitted scores
    std::vector<MeasuredPeak> isotopes;
    int charge = 0;
    for (const std::size_t i : order) {
        if (top > 0 && best.size() == top && scores[i].score < best.top()) break;
        const int z = std::max(1, std::abs(matches[i].ion->charge));
        if (z != charge) {
            charge = z;
            isotopes = detail::precursor_isotopes(spectrum.ms1_peaks, mz, tolerance, z);
        }
        const double fit =
            isotopes.empty() ? -1.0 : detail::isotope_fit(alphabet, matches[i].counts, *matches[i].ion, isotopes, options);
        if (fit >= 0.0) {
            scores[i].parts.mass *= fit;
            scores[i].score += std::log(std::max(fit, LEAST_FIT));
        }
        if (top == 0) continue;
        best.push(scores[i].score);
        if (best.size() > top) best.pop();
    }
}

// The candidates of best prior: the `keep` lowest prior costs (all when keep is 0), ties
// in the order the run found them, as a stable sort of every candidate would give; the
// rest only counted. A large precursor has hundreds of thousands of candidates, and
// holding them all would cost more than searching them.
class BestPrior final : public IonRunSink {
public:
    BestPrior(std::size_t keep, const Tolerance& precursor, const detail::ScoreWeights& weights)
        : keep_(keep), precursor_(precursor), weights_(weights)
    {
    }
    void begin(double, const Alphabet& searched) override { alphabet = searched; }
    void candidate(const IonMatch& match) override
    {
        double cost = detail::prior_cost(error_in_tolerances(match, precursor_), alphabet, match.counts,
                                         weights_);
        // NaN sorts last, so that the key is a strict weak order.
        if (std::isnan(cost)) cost = HUGE_VAL;
        const Key key{cost, found++};
        // Past a cut every later candidate comes after those of equal cost.
        if (cut_ && !(key.cost < worst_)) return;
        held_.emplace_back(key, match);
        if (keep_ != 0 && held_.size() >= 2 * keep_) cut(keep_);
    }
    // Whether `keep` of the candidates held cost less than `cost`: then none costing as much
    // or more would be kept.
    bool full_below(double cost) const
    {
        if (keep_ == 0) return false;
        std::size_t below = 0;
        for (const auto& [key, match] : held_) below += key.cost < cost;
        return below >= keep_;
    }
    std::size_t keep() const { return keep_; }
    // The kept candidates, best prior first.
    std::vector<IonMatch> take()
    {
        if (keep_ != 0 && held_.size() > keep_) cut(keep_);
        std::sort(held_.begin(), held_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<IonMatch> matches;
        matches.reserve(held_.size());
        for (auto& [key, match] : held_) matches.push_back(std::move(match));
        held_.clear();
        return matches;
    }
    Alphabet alphabet;
    std::size_t found = 0;

private:
    struct Key {
        double cost;
        std::size_t arrival;
        bool operator<(const Key& other) const
        {
            return cost < other.cost || (cost == other.cost && arrival < other.arrival);
        }
    };
    void cut(std::size_t size)
    {
        auto nth = held_.begin() + static_cast<std::ptrdiff_t>(size);
        std::nth_element(held_.begin(), nth, held_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        held_.erase(nth, held_.end());
        worst_ = std::max_element(held_.begin(), held_.end(), [](const auto& a, const auto& b) {
                     return a.first < b.first;
                 })->first.cost;
        cut_ = true;
    }
    std::size_t keep_;
    Tolerance precursor_;
    detail::ScoreWeights weights_;
    std::vector<std::pair<Key, IonMatch>> held_;
    bool cut_ = false;
    double worst_ = 0.0;
};

// Hands on the candidates with at least `level` elements other than C, H, N and O: the rest
// of a search by levels, in one search.
class FromLevel final : public IonRunSink {
public:
    FromLevel(BestPrior& inner, const Alphabet& alphabet, std::size_t level)
        : inner_(inner), alphabet_(alphabet), level_(level)
    {
    }
    void begin(double measured_mz, const Alphabet& searched) override
    {
        inner_.begin(measured_mz, searched);
    }
    void candidate(const IonMatch& match) override
    {
        if (detail::uncommon_elements(alphabet_, match.counts) >= level_) inner_.candidate(match);
    }

private:
    BestPrior& inner_;
    const Alphabet& alphabet_;
    std::size_t level_;
};

// Past the levels of none and of one such element (1 + n searches), a search by levels that
// has found fewer than an eighth of the candidates it keeps, and has more than this many
// searches left, searches the rest at once: a precursor whose compositions the rules mostly
// refuse would never close a level and be searched once for each of the 2^n subsets.
constexpr std::size_t MOST_SEARCHES_LEFT = 8;

struct LevelsResult {
    IonRunResult run;  // its error, where a search refused the m/z
    // The level (elements other than C, H, N and O) from which nothing was searched, as
    // no candidate of it could be kept; 0 when every level was.
    std::size_t unsearched_from = 0;
};

// The run as searches that part its candidates by which elements other than C, H, N and O
// they hold: level k is every subset of k such elements, one search each, those elements
// at least 1 and the others 0. A candidate of level k costs its prior at least k element
// costs, so once the candidates kept all cost less, later levels cannot enter and are left
// unsearched; a large precursor's millions of candidates are mostly of the levels past
// that. The run's element ranges are changed in place: the candidates point at its ion
// types.
LevelsResult search_by_levels(IonRunSettings& run, const Alphabet& alphabet, double precursor_mz,
                              const detail::ScoreWeights& weights, BestPrior& collect)
{
    LevelsResult result;
    std::vector<std::size_t> uncommon, required;
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        if (!detail::uncommon_element(alphabet[i].element) || alphabet[i].range.max <= 0) continue;
        uncommon.push_back(i);
        if (alphabet[i].range.min > 0) required.push_back(i);
    }
    for (std::size_t i = 0; i < alphabet.size(); ++i) run.elements[i].range = alphabet[i].range;
    // Subsets of k of n: the searches of level k.
    auto subsets = [](std::size_t n, std::size_t k) {
        double c = 1.0;
        for (std::size_t i = 1; i <= k; ++i) c = c * static_cast<double>(n - k + i) / static_cast<double>(i);
        return c;
    };
    for (std::size_t level = required.size(); level <= uncommon.size(); ++level) {
        if (collect.full_below(weights.element * static_cast<double>(level))) {
            result.unsearched_from = level;
            break;
        }
        double left = 0.0;
        for (std::size_t k = level; k <= uncommon.size(); ++k) left += subsets(uncommon.size(), k);
        if (level >= 2 && collect.found < collect.keep() / 8 && left > static_cast<double>(MOST_SEARCHES_LEFT)) {
            for (std::size_t i = 0; i < alphabet.size(); ++i) run.elements[i].range = alphabet[i].range;
            FromLevel rest(collect, alphabet, level);
            const IonRunResult r = run_ion_search(run, precursor_mz, rest);
            if (r.error.refused()) result.run = r;
            return result;
        }
        // Each subset of `level` of the uncommon elements, as a mask over them, in order.
        std::vector<char> chosen(uncommon.size(), 0);
        std::fill(chosen.end() - static_cast<std::ptrdiff_t>(level), chosen.end(), 1);
        do {
            bool holds_required = true;
            for (std::size_t j = 0; j < uncommon.size(); ++j) {
                const std::size_t i = uncommon[j];
                const bool in = chosen[j] != 0;
                if (!in && alphabet[i].range.min > 0) holds_required = false;
                run.elements[i].range = in ? ElementRange{std::max(1, alphabet[i].range.min), alphabet[i].range.max}
                                            : ElementRange{0, 0};
            }
            if (!holds_required) continue;
            const IonRunResult r = run_ion_search(run, precursor_mz, collect);
            if (r.error.refused()) {
                result.run = r;
                return result;
            }
        } while (std::next_permutation(chosen.begin(), chosen.end()));
    }
    return result;
}

bool negative_mode(const Spectrum& spectrum)
{
    return spectrum.polarity == Polarity::negative || spectrum.charge < 0;
}

// The entry's ion type; else the settings'; else the usual protonated or deprotonated ion.
// Empty, with the message set, when the entry's cannot be read and none is given.
std::vector<IonType> spectrum_ions(const Spectrum& spectrum, const RankSettings& settings, std::string& message)
{
    if (!spectrum.ion_type.empty()) {
        IonTypeResult parsed = parse_ion_type(spectrum.ion_type);
        if (parsed.error.error == IonError::none) return {parsed.ion};
        if (settings.ions.empty()) {
            message = "unknown ion type \"" + spectrum.ion_type + "\"";
            return {};
        }
    }
    if (!settings.ions.empty()) return settings.ions;
    // An entry's charge of 2 or more is its precursor's: searched as [M+H]+, its neutral mass
    // would be half what it is.
    // Wide: the library's callers may hand any int, and -INT_MIN is none.
    const long long z = std::llabs(static_cast<long long>(spectrum.charge));
    const std::string count = z > 1 ? std::to_string(z) : "";
    const std::string name =
        negative_mode(spectrum) ? "[M-" + count + "H]" + count + "-" : "[M+" + count + "H]" + count + "+";
    const IonTypeResult ion = parse_ion_type(name);
    if (ion.error.error != IonError::none) {
        message = "charge " + std::to_string(spectrum.charge) + " has no ion type; give --ion";
        return {};
    }
    return {ion.ion};
}

// The candidates' ions over one alphabet: the searched elements, then any element an ion
// type adds that they lack.
detail::CandidateIons candidate_ions(const Alphabet& searched, std::span<const IonMatch> matches,
                                     const Tolerance& precursor)
{
    detail::CandidateIons ions;
    ions.alphabet = searched;
    for (AlphabetEntry& entry : ions.alphabet) entry.range = {0, 0};
    std::vector<AlphabetAtoms> atoms;
    atoms.reserve(matches.size());
    for (const IonMatch& match : matches) {
        ions.mz.push_back(match.mz);
        ions.error.push_back(error_in_tolerances(match, precursor));
        // The run only lists candidates whose ion can be formed.
        atoms.push_back(*ion_atoms(searched, match.counts, *match.ion));
        for (const AlphabetEntry& entry : atoms.back().elements) {
            auto same = [&](const AlphabetEntry& e) { return same_element(e.element, entry.element); };
            if (std::none_of(ions.alphabet.begin(), ions.alphabet.end(), same))
                ions.alphabet.push_back({entry.element, {0, 0}});
        }
    }
    const std::size_t width = ions.alphabet.size();
    ions.counts.assign(matches.size() * width, 0);
    ions.neutral.assign(matches.size() * width, 0);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        // The searched elements open the ions' alphabet, in their order.
        std::copy(matches[i].counts.begin(), matches[i].counts.end(),
                  ions.neutral.begin() + static_cast<std::ptrdiff_t>(i * width));
        for (std::size_t k = 0; k < atoms[i].elements.size(); ++k) {
            std::size_t j = 0;
            while (!same_element(ions.alphabet[j].element, atoms[i].elements[k].element)) ++j;
            ions.counts[i * width + j] = atoms[i].counts[k];
            ions.alphabet[j].range.max = std::max(ions.alphabet[j].range.max, atoms[i].counts[k]);
        }
    }
    return ions;
}

// The scored candidates of one charge sign, with their ions and fragment formulas.
struct SignGroup {
    int charge_sign = 1;
    std::vector<std::size_t> members;  // indexes into the candidates, in their order
    detail::CandidateIons ions;
    detail::FragmentFormulas formulas;
};

// The groups in the order of their first candidate: one, unless --ion mixes polarities.
std::vector<SignGroup> sign_groups(std::span<const IonMatch> matches)
{
    std::vector<SignGroup> groups;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const int sign = matches[i].ion->charge < 0 ? -1 : 1;
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const SignGroup& g) { return g.charge_sign == sign; });
        if (group == groups.end()) {
            groups.push_back(SignGroup{sign, {}, {}, {}});
            group = groups.end() - 1;
        }
        group->members.push_back(i);
    }
    return groups;
}

// whole less part, as a formula's Hill text.
std::string difference_text(const HillWriter& hill, std::span<const int> whole, std::span<const int> part)
{
    std::vector<int> rest(whole.begin(), whole.end());
    for (std::size_t k = 0; k < rest.size(); ++k) rest[k] -= part[k];
    return hill.text(rest);
}

}  // namespace

namespace detail {

SpectrumRanking rank_spectrum(const Spectrum& spectrum, const RankSettings& settings, const ScoreWeights& weights)
{
    SpectrumRanking ranking;
    if (!std::isfinite(spectrum.precursor_mz) || spectrum.precursor_mz <= 0.0) {
        ranking.error = RankError::no_precursor;
        ranking.message = "no precursor m/z";
        return ranking;
    }
    IonRunSettings run;
    run.elements = settings.elements;
    run.rules = settings.rules;
    run.rdb = settings.rdb;
    run.valences = settings.valences;
    run.tolerance = settings.precursor;
    run.ions = spectrum_ions(spectrum, settings, ranking.message);
    if (run.ions.empty()) {
        ranking.error = RankError::unknown_ion;
        return ranking;
    }
    // Fragments are singly charged: those of a precursor of charge z reach up to z times its m/z.
    int most_charged = 1;
    for (const IonType& ion : run.ions) most_charged = std::max(most_charged, std::abs(ion.charge));
    const std::vector<FragmentPeak> peaks = fragment_peaks(spectrum.peaks, spectrum.precursor_mz * most_charged,
                                                           settings.fragment_ppm, settings.fragment_floor_mmu);
    if (peaks.empty()) {
        ranking.error = RankError::no_peaks;
        ranking.message = "no fragment peak up to the precursor m/z";
        return ranking;
    }
    run.force = settings.force;
    // Streamed: only the candidates of best prior are ever scored or listed.
    run.order = CandidateOrder::search;
    const std::size_t keep = settings.top == 0 ? 0 : std::max(settings.top, weights.scored);
    BestPrior collect(keep, settings.precursor, weights);
    // Weighed once here: a run within the limits need not weigh itself again.
    const SearchEstimate size = estimate_ion_run(run, spectrum.precursor_mz, true);
    if (size.within_limits()) run.force = true;
    std::optional<Alphabet> alphabet;
    if (keep != 0 && !run.elements.empty() && size.candidates > weights.levels_from)
        alphabet = run_alphabet(run, spectrum.precursor_mz);
    LevelsResult levels;
    if (alphabet)
        levels = search_by_levels(run, *alphabet, spectrum.precursor_mz, weights, collect);
    else
        levels.run = run_ion_search(run, spectrum.precursor_mz, collect);
    const IonRunResult& result = levels.run;
    if (result.error.refused()) {
        ranking.error = result.error.search == SearchError::too_large ? RankError::too_large : RankError::search;
        ranking.message = "precursor m/z cannot be searched";
        return ranking;
    }
    ranking.found = collect.found;
    const std::vector<IonMatch> matches = collect.take();
    if (matches.empty()) return ranking;

    // The candidates come by their prior: past the cap, the rest follow unscored, so that a
    // large precursor answers in seconds.
    const std::size_t scored = std::min(matches.size(), weights.scored);
    if (scored < collect.found)
        ranking.limit = "the fragments scored the " + std::to_string(scored) + " candidates of best prior of " +
                        std::to_string(collect.found) +
                        " (a bound on the time per spectrum); the others follow by their prior (mass error and "
                        "elements other than C, H, N and O)";
    if (levels.unsearched_from > 0) {
        if (!ranking.limit.empty()) ranking.limit += "; ";
        ranking.limit += "candidates with " + std::to_string(levels.unsearched_from) +
                         " or more elements other than C, H, N and O were not searched: none could be among the " +
                         std::to_string(keep) + " of best prior kept";
    }
    // A fragment's m/z takes its ion's charge sign, so the candidates of a mixed --ion list
    // are scored apart, each sign's among its own.
    std::vector<SignGroup> groups = sign_groups(std::span(matches).first(scored));
    std::vector<CandidateScore> scores(scored);
    std::vector<std::size_t> group_of(scored), local_of(scored);
    std::size_t unsearched = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        SignGroup& group = groups[g];
        std::vector<IonMatch> members;
        if (groups.size() > 1)
            for (const std::size_t i : group.members) members.push_back(matches[i]);
        group.ions = candidate_ions(collect.alphabet,
                                    groups.size() > 1 ? std::span<const IonMatch>(members)
                                                      : std::span<const IonMatch>(matches).first(scored),
                                    settings.precursor);
        std::size_t group_unsearched = 0;
        std::vector<CandidateScore> group_scores =
            score_candidates(group.ions, group.charge_sign, peaks, common_losses(group.ions.alphabet), weights,
                             group.formulas, group_unsearched);
        unsearched = std::max(unsearched, group_unsearched);
        for (std::size_t l = 0; l < group.members.size(); ++l) {
            const std::size_t i = group.members[l];
            scores[i] = std::move(group_scores[l]);
            group_of[i] = g;
            local_of[i] = l;
        }
    }
    if (unsearched > 0) {
        if (!ranking.limit.empty()) ranking.limit += "; ";
        ranking.limit += std::to_string(unsearched) + " of " + std::to_string(peaks.size()) +
                         " peaks had too many fragment formulas to walk and explain no candidate";
    }
    if (!spectrum.ms1_peaks.empty())
        score_isotopes(spectrum, settings.precursor, weights, settings.top, collect.alphabet,
                       std::span(matches).first(scored), scores);
    for (std::size_t i = scored; i < matches.size(); ++i) {
        CandidateScore unscored;
        const IonMatch& match = matches[i];
        const double z = error_in_tolerances(match, settings.precursor) / weights.mass_sigma;
        unscored.parts.mass = std::exp(-0.5 * z * z);
        // No fragment was matched to it: none shows its elements.
        unscored.parts.unshown_elements =
            static_cast<double>(detail::uncommon_elements(collect.alphabet, match.counts));
        unscored.parts.hypervalent = detail::hypervalent(collect.alphabet, match.counts) ? 1.0 : 0.0;
        unscored.score = -std::numeric_limits<double>::infinity();
        scores.push_back(std::move(unscored));
    }
    std::vector<std::size_t> order(scores.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Candidates come in by their prior: ties keep that order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return scores[a].score > scores[b].score; });
    const std::size_t kept = settings.top == 0 ? order.size() : std::min(settings.top, order.size());
    const HillWriter candidate_hill(collect.alphabet);
    for (std::size_t r = 0; r < kept; ++r) {
        const std::size_t i = order[r];
        const IonMatch& match = matches[i];
        RankedCandidate candidate;
        candidate.rank = r + 1;
        candidate.formula = candidate_hill.text(match.counts);
        candidate.ion = match.ion->name;
        candidate.mz = match.mz;
        candidate.error_ppm = match.error_ppm;
        candidate.error_mmu = match.error_mmu;
        candidate.score = scores[i].score;
        candidate.parts = scores[i].parts;
        candidate.explained_peaks = scores[i].explained.size();
        candidate.peaks = peaks.size();
        if (settings.annotate && i < scored) {
            const SignGroup& group = groups[group_of[i]];
            const FragmentFormulas& formulas = group.formulas;
            const HillWriter ion_hill(group.ions.alphabet);
            for (const ExplainedPeak& explained : scores[i].explained) {
                const FragmentPeak& peak = peaks[explained.peak];
                const std::span<const int> fragment = formulas.formula(explained.formula);
                const double calculated = formulas.mz[explained.formula];
                PeakAnnotation note;
                note.peak = peak.index;
                note.mz = peak.mz;
                note.intensity = spectrum.peaks[peak.index].intensity;
                note.fragment = ion_hill.text(fragment);
                note.loss = difference_text(ion_hill, group.ions.of(local_of[i]), fragment);
                note.error_mmu = (peak.mz - calculated) * 1e3;
                note.error_ppm = (peak.mz - calculated) / calculated * 1e6;
                candidate.annotations.push_back(std::move(note));
            }
        }
        ranking.candidates.push_back(std::move(candidate));
    }
    return ranking;
}

}  // namespace detail

SpectrumRanking rank_spectrum(const Spectrum& spectrum, const RankSettings& settings)
{
    return detail::rank_spectrum(spectrum, settings, detail::ScoreWeights{});
}

}  // namespace masstools
