// An ion run: one measured m/z searched as every ion type of the run, the candidates
// filtered on their exact ion m/z, scored against a measured pattern and ordered, into one
// sink; and, for one formula, what such a run makes of it ion type by ion type.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "masstools/comp_elements.h"
#include "masstools/composition_search.h"
#include "masstools/explain.h"
#include "masstools/formula_alphabet.h"
#include "masstools/formula_rule_sets.h"
#include "masstools/formula_search.h"
#include "masstools/ion_search.h"
#include "masstools/ion_types.h"
#include "masstools/named_values.h"
#include "masstools/ion_pattern.h"
#include "masstools/peak_list.h"
#include "masstools/resolution.h"
#include "masstools/search_door.h"

namespace masstools {

// What every search of an ion run shares.
struct IonRunSettings {
    ElementRanges ranges = default_ranges();
    Tolerance tolerance;
    std::vector<IonType> ions;          // searched in this order
    bool scored = false;                // a measured pattern or measured peaks were given
    std::vector<RelativePeak> pattern;  // its peaks, M left out
    // Measured peaks with their exact m/z: when there are any, each candidate's ion is
    // centroided at this resolution and scored with exact_pattern_score instead.
    std::vector<MeasuredPeak> peaks;
    ResolutionModel resolution;
    CandidateOrder order = CandidateOrder::search;
    // Elements searched instead of the finder's rows (emfind --elements), in this order;
    // empty: the rows with `ranges`. An element without a range gets 0 to
    // default_max_count for the largest neutral mass of the run's ion types.
    std::vector<ElementSpec> elements;
    RuleSet rules = RuleSet::classic;
    RdbMode rdb = RdbMode::integer;
    std::vector<ValenceOverride> valences;  // of the rows or of `elements`
    // Searches an m/z however large its estimate; else a run whose searches together are
    // estimated beyond MAX_SEARCH_SECONDS or MAX_SEARCH_BYTES (the candidates it holds
    // counted) is refused as SearchError::too_large.
    bool force = false;
};

// Peaks match their centroid within the run's tolerance, taken in ppm of the measured m/z;
// a tolerance of 0 would match nothing, so it stands for this one.
inline constexpr double DEFAULT_PEAK_TOLERANCE_PPM = 5.0;
// Peaks pair with centroids up to this many tolerances away (ExactScoreOptions::match_factor):
// measured m/z scatter, and one strong peak just outside the window must not sink the truth.
inline constexpr double PEAK_MATCH_FACTOR = 3.0;
double peak_tolerance_ppm(const Tolerance& tolerance, double measured_mz);

// The exact score of the ion of molecule M (counts over alphabet): its centroids at
// resolution against peaks, scored with options; -1 when the ion cannot be formed or its
// centroids cannot be computed.
double exact_ion_score(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                       const ResolutionModel& resolution, const std::vector<MeasuredPeak>& peaks,
                       const ExactScoreOptions& options);
// The same against the settings' peaks at their resolution, within PEAK_MATCH_FACTOR of the
// settings' tolerance at measured_mz.
double exact_ion_score(std::span<const AlphabetEntry> alphabet, std::span<const int> counts, const IonType& ion,
                       const IonRunSettings& settings, double measured_mz);

// Whether a run of these settings takes the classic walk: the search door's choice
// (search_engine) for its searches, never for a run of its own elements.
bool takes_classic_walk(const IonRunSettings& settings);

// Receives the run of one m/z: begin, the candidates in the order they are listed, end.
class IonRunSink {
public:
    virtual ~IonRunSink() = default;
    // searched: the alphabet of the candidates' counts, with the ranges each entry got for
    // this m/z: the finder's rows (rows_alphabet, with the run's valences) or its own elements.
    virtual void begin(double measured_mz, const Alphabet& searched)
    {
        (void)measured_mz;
        (void)searched;
    }
    virtual void candidate(const IonMatch& match) = 0;
    // False for a sink that only counts: the run then neither scores nor holds candidates.
    virtual bool wants_candidates() const { return true; }
    // found: the candidates listed; evaluated: those of every ion type's search together.
    // The classic walk counts the compositions whose mass it calculated; find_formulas
    // those inside the neutral window with an acceptable RDB, before the rules.
    virtual void end(const SearchSummary& summary) { (void)summary; }
};

// Why an m/z could not be searched: a window that cannot be computed, or a neutral search
// the composition search refuses. Nothing reaches the sink then.
struct IonRunError {
    WindowError window = WindowError::none;
    SearchError search = SearchError::none;
    FormulaSearchError formula = FormulaSearchError::none;
    SearchEstimate estimate;  // of the run's searches together, when search is too_large
    bool refused() const
    {
        return window != WindowError::none || search != SearchError::none || formula != FormulaSearchError::none;
    }
};

struct IonRunResult {
    IonRunError error;
    SearchSummary summary;  // as handed to sink.end
};

// Searches measured_mz as each ion type of settings in turn (options as for
// find_compositions; find_formulas runs on the calling thread) and hands the merged list to
// sink: as it comes in the search order, else held and ordered once every search is in. A score is computed for each candidate
// when settings carry a pattern or peaks (-1 where none can be computed).
IonRunResult run_ion_search(const IonRunSettings& settings, double measured_mz, IonRunSink& sink,
                            const SearchOptions& options = SearchOptions{});

// The size of run_ion_search(settings, measured_mz, ...) before it runs: every ion type's
// search together, with the candidates the run holds when its sink lists them. Empty for
// an m/z the run refuses.
SearchEstimate estimate_ion_run(const IonRunSettings& settings, double measured_mz, bool listing);

// The alphabet a run of its own elements searches for measured_mz, each element's range
// resolved; nullopt for a run of the rows or an m/z the run refuses.
std::optional<Alphabet> run_alphabet(const IonRunSettings& settings, double measured_mz);

// One ion type's part of an explanation.
struct IonExplanation {
    const IonType* ion = nullptr;  // one of the settings' ion types
    Explanation explanation;
    double score = -1.0;  // against the settings' pattern or peaks; -1 without or when none can be computed
    // The first rule of the settings' rule set that the formula fails, empty when it
    // passes; the exclusion and the RDB follow the settings' rules, RDB mode and valences.
    std::string_view rule;
};

struct ExplainRunResult {
    IonRunError error;
    std::vector<IonExplanation> parts;  // one per ion type of the settings, in their order
    // The alphabet of the formula's counts at this m/z (the rows, with the run's valences, or
    // the run's own elements), whose entries Explanation::outside_row counts.
    Alphabet searched;
};

// What a run of measured_mz with settings makes of a formula (taken as M), ion type by ion
// type; counts[i] of the run's alphabet: settings.elements[i], or without elements the
// finder's row i.
ExplainRunResult explain_formula(std::span<const int> counts, const IonRunSettings& settings, double measured_mz);

// The names of the orders as the programs take and show them.
inline constexpr Named<CandidateOrder> ORDER_NAMES[] = {{"search", CandidateOrder::search},
                                                        {"score", CandidateOrder::score},
                                                        {"error", CandidateOrder::error},
                                                        {"mass", CandidateOrder::mass}};

std::string_view order_name(CandidateOrder order);
// The order of that name; false for any other text.
bool parse_order(std::string_view name, CandidateOrder& order);

}  // namespace masstools
