// The score of one candidate from the fragment formulas of its spectrum.
#include "spectra/spectrum_score.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numeric>
#include <string_view>

#include "masstools/formula_rule_sets.h"
#include "masstools/ion_types.h"

namespace masstools::detail {
namespace {

// Neutral molecules that molecules commonly lose on collision, small ones and those of
// the classes MS/MS libraries hold (sugars, phosphate head groups), and the halogen atoms
// that aryl halides lose as radicals.
constexpr std::string_view COMMON_LOSSES[] = {
    "H2",    "CH3",  "CH4",   "NH3",    "H2O",    "HF",    "C2H2",   "HCN",     "CO",        "C2H4",
    "CH2O",  "NO",   "CH4O",  "H2S",    "HCl",    "C3H6",  "CO2",    "C2H2O",   "CH2O2",     "NO2",
    "SO2",   "C2H4O2", "HBr", "SO3",    "HPO3",   "H3PO4", "HI",     "C3H9N",   "C6H10O5",   "C5H14NO4P",
    "CHNO",  "Cl",   "Br",    "I",
};

// Where the alphabet holds the element of an ion element's symbol, -1 where it does not.
int alphabet_position(const Alphabet& alphabet, std::string_view symbol)
{
    for (std::size_t j = 0; j < alphabet.size(); ++j)
        if (alphabet[j].element.mass_number == 0 && element_text(alphabet[j].element) == symbol)
            return static_cast<int>(j);
    return -1;
}

// GenForm's match value: full within half the tolerance, falling linearly to 0 at it.
double match_value(double error, double tolerance)
{
    const double x = std::abs(error) / tolerance;
    return x <= 0.5 ? 1.0 : std::max(0.0, 2.0 * (1.0 - x));
}

}  // namespace

bool uncommon_element(const FormulaElement& element)
{
    const int z = element.atomic_number;
    return z != 1 && z != 6 && z != 7 && z != 8;
}

std::size_t uncommon_elements(const Alphabet& alphabet, std::span<const int> counts)
{
    std::size_t held = 0;
    for (std::size_t k = 0; k < counts.size(); ++k) held += counts[k] > 0 && uncommon_element(alphabet[k].element);
    return held;
}

bool hypervalent(const Alphabet& alphabet, std::span<const int> counts)
{
    // The RDB at the alphabet's valences, less what those of P and S above their lowest add.
    std::int64_t twice = twice_rdb(alphabet, counts);
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const FormulaElement& e = alphabet[k].element;
        int lowest = e.valence;
        switch (e.atomic_number) {
        case 15: case 33: case 51: case 83: lowest = std::min(lowest, 3); break;
        case 16: case 34: case 52: case 84: lowest = std::min(lowest, 2); break;
        default: break;
        }
        twice -= static_cast<std::int64_t>(counts[k]) * (e.valence - lowest);
    }
    return twice < -1;
}

double prior_cost(double error, const Alphabet& alphabet, std::span<const int> counts, const ScoreWeights& weights)
{
    const double z = error / weights.mass_sigma;
    return 0.5 * z * z + weights.element * static_cast<double>(uncommon_elements(alphabet, counts)) +
           (hypervalent(alphabet, counts) ? weights.hypervalent : 0.0);
}

LossTable common_losses(const Alphabet& alphabet)
{
    struct Loss {
        std::vector<int> counts;
        double mass;
    };
    std::vector<Loss> found;
    for (std::string_view text : COMMON_LOSSES) {
        const AtomsResult atoms = parse_atoms(text);
        Loss loss{std::vector<int>(alphabet.size(), 0), 0.0};
        bool fits = atoms.error.error == IonError::none;
        for (std::size_t i = 0; fits && i < atoms.counts.size(); ++i) {
            if (atoms.counts[i] == 0) continue;
            const int j = alphabet_position(alphabet, ION_ELEMENTS[i].symbol);
            if (j < 0) {
                fits = false;
                break;
            }
            loss.counts[static_cast<std::size_t>(j)] = atoms.counts[i];
            loss.mass += atoms.counts[i] * alphabet[static_cast<std::size_t>(j)].element.mass;
        }
        if (fits) found.push_back(std::move(loss));
    }
    std::stable_sort(found.begin(), found.end(), [](const Loss& a, const Loss& b) { return a.mass < b.mass; });
    LossTable table;
    table.width = alphabet.size();
    for (const Loss& loss : found) {
        table.counts.insert(table.counts.end(), loss.counts.begin(), loss.counts.end());
        table.mass.push_back(loss.mass);
    }
    return table;
}

namespace {

// Whether heavier - lighter is one of the losses.
bool differ_by_loss(std::span<const int> lighter, double lighter_mz, std::span<const int> heavier, double heavier_mz,
                    const LossTable& losses)
{
    // Sums of the same atoms agree far closer than this; distinct formulas differ far more.
    constexpr double SAME_MASS = 1e-5;
    const double difference = heavier_mz - lighter_mz;
    auto at = std::lower_bound(losses.mass.begin(), losses.mass.end(), difference - SAME_MASS);
    for (; at != losses.mass.end() && *at <= difference + SAME_MASS; ++at) {
        std::span<const int> loss = losses.loss(static_cast<std::size_t>(at - losses.mass.begin()));
        bool equal = true;
        for (std::size_t k = 0; k < loss.size() && equal; ++k) equal = heavier[k] - lighter[k] == loss[k];
        if (equal) return true;
    }
    return false;
}

// Whether two masses may differ by one of the losses, their tolerances added.
bool may_differ_by_loss(double difference, double tolerance, const LossTable& losses)
{
    auto at = std::lower_bound(losses.mass.begin(), losses.mass.end(), difference - tolerance);
    return at != losses.mass.end() && *at <= difference + tolerance;
}

struct Sums {
    double match = 0.0, evidence = 0.0, intensity = 0.0;
};

}  // namespace

std::vector<CandidateScore> score_candidates(const CandidateIons& ions, int charge_sign,
                                             std::span<const FragmentPeak> peaks, const LossTable& losses,
                                             const ScoreWeights& weights, FragmentFormulas& formulas,
                                             std::size_t& unsearched)
{
    unsearched = 0;
    const std::size_t n = ions.size();
    std::vector<CandidateScore> scores(n);
    std::vector<Sums> sums(n);
    FragmentSearch search(ions, charge_sign, weights.walk);
    // Per candidate, for the peak at hand: its best explanation and how many it has.
    std::vector<double> best(n, -1.0), best_error(n, 0.0);
    std::vector<std::size_t> best_formula(n, 0), explanations(n, 0), touched;
    // The uncommon elements that every sub-formula of a candidate fitting the peak holds,
    // and those some peak so demanded: bit j of words stands for alphabet position
    // uncommon[j].
    std::vector<std::size_t> uncommon;
    for (std::size_t k = 0; k < ions.alphabet.size(); ++k)
        if (uncommon_element(ions.alphabet[k].element)) uncommon.push_back(k);
    const std::size_t words = std::max<std::size_t>(1, (uncommon.size() + 63) / 64);
    std::vector<std::uint64_t> demanded(n * words, 0), shown(n * words, 0), holds(words, 0);

    double weight_sum = 0.0, intensity_sum = 0.0;
    for (std::size_t p = 0; p < peaks.size(); ++p) {
        const FragmentPeak& peak = peaks[p];
        const double weight = std::sqrt(peak.intensity);
        weight_sum += weight;
        intensity_sum += peak.intensity;
        const bool whole = search.peak(peak, formulas, [&](std::size_t f, const CandidateWords& holders) {
            const std::span<const int> fragment = formulas.formula(f);
            // No atoms is no fragment: its "ion", an electron, would explain a peak near m/z 0.
            if (std::all_of(fragment.begin(), fragment.end(), [](int count) { return count == 0; })) return;
            const double error = std::abs(peak.mz - formulas.mz[f]);
            double value = match_value(error, peak.tolerance);
            // An even twice-RDB is an odd-electron ion: possible, less likely.
            if (formulas.twice_rdb[f] % 2 == 0) value *= weights.radical;
            std::fill(holds.begin(), holds.end(), 0);
            for (std::size_t j = 0; j < uncommon.size(); ++j)
                if (fragment[uncommon[j]] > 0) holds[j / 64] |= std::uint64_t{1} << (j % 64);
            for (const auto& [w, held] : holders) {
                for (std::uint64_t word = held; word != 0; word &= word - 1) {
                    const std::size_t c =
                        search.candidate(std::size_t{w} * 64 + static_cast<std::size_t>(std::countr_zero(word)));
                    std::uint64_t* demands = demanded.data() + c * words;
                    if (explanations[c]++ == 0) {
                        touched.push_back(c);
                        std::copy(holds.begin(), holds.end(), demands);
                    } else {
                        for (std::size_t i = 0; i < words; ++i) demands[i] &= holds[i];
                    }
                    if (value > best[c] || (value == best[c] && error < best_error[c])) {
                        best[c] = value;
                        best_error[c] = error;
                        best_formula[c] = f;
                    }
                }
            }
        });
        if (!whole) {
            // Part of a peak's formulas would favour the candidates the walk reached first.
            ++unsearched;
            for (std::size_t c : touched) {
                best[c] = -1.0;
                explanations[c] = 0;
            }
            touched.clear();
        }
        // A peak that every candidate explains tells them apart no better than none: its
        // evidence falls with the share of the candidates that explain it, to 0 for all.
        const double candidates = static_cast<double>(n);
        const double rarity =
            n > 1 ? std::log(candidates / static_cast<double>(touched.size())) / std::log(candidates) : 1.0;
        for (std::size_t c : touched) {
            scores[c].explained.push_back({p, best_formula[c]});
            for (std::size_t i = 0; i < words; ++i) shown[c * words + i] |= demanded[c * words + i];
            sums[c].intensity += peak.intensity;
            sums[c].match += weight * best[c];
            // The more sub-formulas of the candidate fit the peak, the less one of them
            // says: one is full evidence, two about 0.58 of it, ten 0.14.
            sums[c].evidence +=
                weight * best[c] * rarity * std::log2(1.0 + 1.0 / static_cast<double>(explanations[c]));
            best[c] = -1.0;
            explanations[c] = 0;
        }
        touched.clear();
    }

    // Pairs of peaks, and peaks and the precursor, whose masses may differ by a loss: only
    // these can relate explanations.
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<char> from_precursor(peaks.size(), 0);
    const double precursor_mz = n > 0 ? ions.mz[0] : 0.0;
    for (std::size_t a = 0; a < peaks.size(); ++a) {
        // Candidate ions differ from each other by far less than a peak's tolerance.
        from_precursor[a] = may_differ_by_loss(precursor_mz - peaks[a].mz, 2.0 * peaks[a].tolerance, losses);
        for (std::size_t b = a + 1; b < peaks.size(); ++b)
            if (may_differ_by_loss(peaks[b].mz - peaks[a].mz, peaks[a].tolerance + peaks[b].tolerance, losses))
                pairs.emplace_back(a, b);
    }

    std::vector<std::size_t> explained_as(peaks.size());
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    for (std::size_t c = 0; c < n; ++c) {
        CandidateScore& result = scores[c];
        std::fill(explained_as.begin(), explained_as.end(), NONE);
        std::size_t relations = 0;
        for (const ExplainedPeak& e : result.explained) {
            explained_as[e.peak] = e.formula;
            if (from_precursor[e.peak] &&
                differ_by_loss(formulas.formula(e.formula), formulas.mz[e.formula], ions.of(c), ions.mz[c], losses))
                ++relations;
        }
        for (const auto& [a, b] : pairs) {
            const std::size_t fa = explained_as[a], fb = explained_as[b];
            if (fa != NONE && fb != NONE &&
                differ_by_loss(formulas.formula(fa), formulas.mz[fa], formulas.formula(fb), formulas.mz[fb], losses))
                ++relations;
        }
        ScoreParts& parts = result.parts;
        const std::span<const int> neutral = ions.neutral_of(c);
        std::size_t unshown = 0;
        for (std::size_t j = 0; j < uncommon.size(); ++j)
            unshown += neutral[uncommon[j]] > 0 && ((shown[c * words + j / 64] >> (j % 64)) & 1) == 0;
        parts.unshown_elements = static_cast<double>(unshown);
        parts.hypervalent = hypervalent(ions.alphabet, neutral) ? 1.0 : 0.0;
        const double z = ions.error[c] / weights.mass_sigma;
        parts.mass = std::exp(-0.5 * z * z);
        if (weight_sum > 0.0) {
            parts.msms = sums[c].match / weight_sum;
            parts.specificity = sums[c].evidence / weight_sum;
            parts.explained_intensity = sums[c].intensity / intensity_sum;
            parts.relations = static_cast<double>(relations) / static_cast<double>(peaks.size());
        }
        result.score = -0.5 * z * z - weights.element * parts.unshown_elements -
                       weights.hypervalent * parts.hypervalent + weights.evidence * parts.specificity +
                       weights.relations * parts.relations;
    }
    return scores;
}

}  // namespace masstools::detail
