// Rule sets for compositions over any alphabet: classic (the finder's plausible()), SENIOR's
// valence conditions, the golden rules of element ratios and counts (99.7 % and 99.99 %
// coverage), or none; and the RDB test. Each set is a table of named rules; a check reports
// the first rule that fails, so an explanation can name it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <optional>
#include <span>
#include <string_view>

#include "masstools/formula_alphabet.h"
#include "masstools/named_values.h"

namespace masstools {

enum class RuleSet { classic, senior, golden, golden_extended, none };

// integer: RDB whole and >= 0 (acceptable_rdb); half: whole or half and >= 0; any: no test.
enum class RdbMode { integer, half, any };

inline constexpr Named<RuleSet> RULE_SET_NAMES[] = {{"classic", RuleSet::classic},
                                                   {"senior", RuleSet::senior},
                                                   {"golden", RuleSet::golden},
                                                   {"golden-extended", RuleSet::golden_extended},
                                                   {"none", RuleSet::none}};
inline constexpr Named<RdbMode> RDB_MODE_NAMES[] = {
    {"integer", RdbMode::integer}, {"half", RdbMode::half}, {"any", RdbMode::any}};

// The names of RULE_SET_NAMES and RDB_MODE_NAMES; nullopt for anything else.
std::optional<RuleSet> parse_rule_set(std::string_view name);
std::string_view rule_set_name(RuleSet set);
std::optional<RdbMode> parse_rdb_mode(std::string_view name);
std::string_view rdb_mode_name(RdbMode mode);

// Twice the RDB of the neutral molecule, 2 + sum(n * (valence - 2)): whole, so exact.
std::int64_t twice_rdb(std::span<const AlphabetEntry> alphabet, std::span<const int> counts);
// Inline: the formula search tests it once per entry a table lookup finds.
inline bool rdb_passes(std::int64_t twice_rdb, RdbMode mode)
{
    switch (mode) {
    case RdbMode::integer:
        return twice_rdb >= 0 && twice_rdb % 2 == 0;
    case RdbMode::half:
        return twice_rdb >= 0;
    case RdbMode::any:
        break;
    }
    return true;
}

// The name of the first rule of the set that the composition fails ("H/C", "SENIOR ii",
// "N O P S > 1"), or an empty view when it passes them all. counts[i] belongs to
// alphabet[i]. Not the RDB test.
std::string_view first_failed_rule(RuleSet set, std::span<const AlphabetEntry> alphabet, std::span<const int> counts);

inline bool passes_rules(RuleSet set, std::span<const AlphabetEntry> alphabet, std::span<const int> counts)
{
    return first_failed_rule(set, alphabet, counts).empty();
}


// ---- the tables (read by the checks and by the tests) ----

// Elements the ratio and count rules look at.
enum class RuleElement : std::uint8_t { C, H, N, O, P, S, F, Cl, Br, Si };
inline constexpr int RULE_ELEMENT_COUNT = 10;

// Fails when part / C lies outside [low, high]. Formulas without carbon are not tested,
// except that classic, as plausible() always did, fails any N, O, P or S without carbon
// (needs_carbon), and tests H only when present (absent_passes).
struct SetRatioRule {
    std::string_view name;
    RuleElement part;
    double low;
    double high;
    bool absent_passes = false;
    bool needs_carbon = false;
};

// Applies when every element of `when` has more atoms than its value. Then the composition
// fails when any element of `limit` (all of them, with all_broken) has at least its value:
// the golden rules' "N, O, P, S all > 1 -> N < 10, O < 20, P < 4, S < 3", and plausible()'s
// "N > 10 and O > 20 and P > 4 and S > 1" as limits 11, 21, 5, 2, all broken.
struct SetCountRule {
    struct Bound {
        RuleElement element;
        int value;
    };
    std::string_view name;
    std::span<const Bound> when;
    std::span<const Bound> limit;
    bool all_broken = false;
};

struct RuleTable {
    std::span<const SetRatioRule> ratios;
    std::span<const SetCountRule> counts;
    bool senior;        // the three SENIOR conditions before the ratios
    bool labels_count;  // a [13C] counts as a carbon
    bool single_precision;  // classic's float arithmetic
};

RuleTable rule_table(RuleSet set);

// first_failed_rule with what depends on the alphabet alone worked out once, for a search
// that checks many compositions of one alphabet. The alphabet must outlive the checker.
class RuleChecker {
public:
    RuleChecker(RuleSet set, std::span<const AlphabetEntry> alphabet);
    // Part of the set, for a search that knows some entries' counts before the others: with
    // `within`, the rules that read no count but those of the entries marked in `known` (a
    // composition of them alone decides these); without, the rest. A composition passes the
    // set when it passes both parts.
    RuleChecker(RuleSet set, std::span<const AlphabetEntry> alphabet, const std::vector<bool>& known, bool within);
    std::string_view first_failed(std::span<const int> counts) const;
    bool empty() const { return !senior_ && ratios_.empty() && counts_.empty(); }

private:
    std::span<const AlphabetEntry> alphabet_;
    RuleTable table_;
    bool senior_;
    std::vector<SetRatioRule> ratios_;  // the ones held, in the table's order
    std::vector<SetCountRule> counts_;
    std::vector<std::int8_t> slot_;  // per alphabet entry: the rule element it counts as, or -1
    // The same, read per composition: only the entries that count for a rule held, and
    // every valence.
    struct Counted {
        std::size_t entry;
        std::size_t slot;
    };
    std::vector<Counted> counted_;
    std::vector<int> valence_;
    // Per ratio rule and carbon count up to the alphabet's most, the part counts that pass:
    // the quotient grows with the part, so they are an interval, found once with the rule's
    // own arithmetic. Counts beyond the alphabet's ranges take the quotient itself.
    struct PartBounds {
        long long most_part;
        std::vector<long long> least;  // by carbon count
        std::vector<long long> most;
    };
    std::vector<PartBounds> bounds_;  // one per ratio rule held, or none
};

}  // namespace masstools
