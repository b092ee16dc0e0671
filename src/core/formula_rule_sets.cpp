/*
 * Checks element compositions against one of several rule sets: the classic table shared with
 * plausible(), SENIOR's three valence conditions, and two golden sets of ratio and count limits.
 * rule_table picks a set's ratio rules, count rules and flags. RuleChecker then maps each alphabet
 * entry to a rule element, keeps the rules on the chosen side of a known/unknown split, and
 * tabulates each ratio's passing range per carbon count. first_failed returns the name of the
 * first rule broken, checking SENIOR, then ratios, then counts. twice_rdb and the name lookups
 * serve the same options.
 */
#include "masstools/formula_rule_sets.h"

#include "masstools/formula_rules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace masstools {

namespace {

using E = RuleElement;
using B = SetCountRule::Bound;

// ---- classic: plausible()'s own table (formula_rules.h), read rather than restated, so
// that a limit exists once; the names are rule_name's. ----
constexpr RuleElement rule_element(CompRow row)
{
    // Every row not listed here, CompRow::C included, becomes carbon.
    switch (row) {
    case CompRow::H: return E::H;
    case CompRow::N: return E::N;
    case CompRow::O: return E::O;
    case CompRow::P: return E::P;
    case CompRow::S: return E::S;
    case CompRow::F: return E::F;
    case CompRow::Si: return E::Si;
    case CompRow::Cl: return E::Cl;
    case CompRow::Br: return E::Br;
    default: return E::C;
    }
}

// Each count rule views the first size entries of its row in bounds, which holds at most four
// limits.
struct ClassicTables {
    std::array<SetRatioRule, RATIO_RULE_COUNT> ratios{};
    std::array<std::array<B, 4>, COUNT_RULE_COUNT> bounds{};
    std::array<SetCountRule, COUNT_RULE_COUNT> counts{};
};

// Built once, on first use: the names come from rule_name.
const ClassicTables& classic_tables()
{
    // The static local runs its initializer once, on the first call; rule numbers start at 1 and
    // run through the ratio rules and then the count rules, the order RULE_NAMES in
    // formula_rules.cpp uses, so rule_name gives each its classic name.
    static const ClassicTables tables = [] {
        ClassicTables t;
        int rule = 1;
        for (std::size_t i = 0; i < RATIO_RULE_COUNT; ++i, ++rule) {
            // A one-sided rule has no least string, so its low limit is 0 and only the high limit
            // can fail it.
            const RatioRule& r = RATIO_RULES[i];
            // A one-sided ratio fails without carbon, as plausible() has it; the H/C range
            // applies only where there is carbon.
            t.ratios[i] = SetRatioRule{rule_name(static_cast<PlausibilityRule>(rule)), rule_element(r.row),
                                       r.least.empty() ? 0.0 : static_cast<double>(detail::decimal_limit(r.least)),
                                       static_cast<double>(detail::decimal_limit(r.most)), true, r.least.empty()};
        }
        for (std::size_t i = 0; i < COUNT_RULE_COUNT; ++i, ++rule) {
            const CountRule& r = COUNT_RULES[i];
            // More than `most` of every row fails: at least most + 1 of all of them.
            for (std::size_t k = 0; k < r.size; ++k)
                t.bounds[i][k] = B{rule_element(r.limits[k].row), r.limits[k].most + 1};
            // when stays empty, so the rule always applies, and the final true makes it fail only
            // when every row reaches most + 1: limits N>3 and O>6 become bounds 4 and 7, so N4O6
            // passes and N4O7 fails.
            t.counts[i] = SetCountRule{rule_name(static_cast<PlausibilityRule>(rule)), {},
                                       std::span<const B>(t.bounds[i].data(), r.size), true};
        }
        return t;
    }();
    return tables;
}

// ---- golden rules: element ratios to C and multiple-element counts (below 2000 u) ----
constexpr SetRatioRule GOLDEN_RATIOS[] = {
    {"H/C", E::H, 0.2, 3.1},  {"N/C", E::N, 0.0, 1.3},  {"O/C", E::O, 0.0, 1.2},
    {"P/C", E::P, 0.0, 0.3},  {"S/C", E::S, 0.0, 0.8},  {"F/C", E::F, 0.0, 1.5},
    {"Cl/C", E::Cl, 0.0, 0.8}, {"Br/C", E::Br, 0.0, 0.8}, {"Si/C", E::Si, 0.0, 0.5},
};
constexpr SetRatioRule GOLDEN_EXTENDED_RATIOS[] = {
    {"H/C", E::H, 0.1, 6.0},  {"N/C", E::N, 0.0, 4.0}, {"O/C", E::O, 0.0, 3.0},
    {"P/C", E::P, 0.0, 2.0},  {"S/C", E::S, 0.0, 3.0}, {"F/C", E::F, 0.0, 6.0},
    {"Cl/C", E::Cl, 0.0, 2.0}, {"Br/C", E::Br, 0.0, 2.0}, {"Si/C", E::Si, 0.0, 1.0},
};
// A _WHEN list gates its rule: count_fails applies the limits only when every listed count is
// above its value, so GOLDEN_1 is checked only when N, O, P and S are each at least 2.
constexpr B GOLDEN_1_WHEN[] = {{E::N, 1}, {E::O, 1}, {E::P, 1}, {E::S, 1}};
constexpr B GOLDEN_1[] = {{E::N, 10}, {E::O, 20}, {E::P, 4}, {E::S, 3}};
constexpr B GOLDEN_2_WHEN[] = {{E::N, 3}, {E::O, 3}, {E::P, 3}};
constexpr B GOLDEN_2[] = {{E::N, 11}, {E::O, 22}, {E::P, 6}};
constexpr B GOLDEN_3_WHEN[] = {{E::O, 1}, {E::P, 1}, {E::S, 1}};
constexpr B GOLDEN_3[] = {{E::O, 14}, {E::P, 3}, {E::S, 3}};
constexpr B GOLDEN_4_WHEN[] = {{E::P, 1}, {E::S, 1}, {E::N, 1}};
constexpr B GOLDEN_4[] = {{E::P, 3}, {E::S, 3}, {E::N, 4}};
constexpr B GOLDEN_5_WHEN[] = {{E::N, 6}, {E::O, 6}, {E::S, 6}};
constexpr B GOLDEN_5[] = {{E::N, 19}, {E::O, 14}, {E::S, 8}};
// Shared by golden and golden_extended, which differ only in their ratio tables.
constexpr SetCountRule GOLDEN_COUNTS[] = {
    {"N O P S > 1", GOLDEN_1_WHEN, GOLDEN_1},
    {"N O P > 3", GOLDEN_2_WHEN, GOLDEN_2},
    {"O P S > 1", GOLDEN_3_WHEN, GOLDEN_3},
    {"P S N > 1", GOLDEN_4_WHEN, GOLDEN_4},
    {"N O S > 6", GOLDEN_5_WHEN, GOLDEN_5},
};

// Entry k is the atomic number rule_slots matches for the RuleElement whose value is k, so its
// order has to follow that enum.
constexpr int RULE_ATOMIC_NUMBERS[RULE_ELEMENT_COUNT] = {6, 1, 7, 8, 15, 16, 9, 17, 35, 14};

constexpr std::size_t at(RuleElement e)
{
    return static_cast<std::size_t>(e);
}

using RuleCounts = std::array<long long, RULE_ELEMENT_COUNT>;

// The rule element each alphabet entry counts as, or -1.
std::vector<std::int8_t> rule_slots(std::span<const AlphabetEntry> alphabet, bool labels_count)
{
    // Entries left at -1 are counted by no rule; several entries may share one slot, such as an
    // element and its label when labels count, and first_failed sums them.
    std::vector<std::int8_t> slots(alphabet.size(), -1);
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        const FormulaElement& e = alphabet[i].element;
        if (e.mass_number != 0 && !labels_count)
            continue;
        for (std::size_t k = 0; k < RULE_ELEMENT_COUNT; ++k)
            if (RULE_ATOMIC_NUMBERS[k] == e.atomic_number)
                slots[i] = static_cast<std::int8_t>(k);
    }
    return slots;
}

bool ratio_fails(const SetRatioRule& r, const RuleCounts& c, bool single_precision)
{
    const long long part = c[at(r.part)];
    const long long carbon = c[at(E::C)];
    // Tested before carbon, so a rule that lets an absent part pass also passes a formula with
    // neither.
    if (r.absent_passes && part == 0)
        return false;
    // Without carbon there is no quotient: the rule fails only if it needs carbon and the part is
    // present.
    if (carbon == 0)
        return r.needs_carbon && part > 0;
    if (single_precision) {
        // As plausible(): a float quotient against float limits, so C5H1 and C5O6 pass.
        const float q = static_cast<float>(part) / static_cast<float>(carbon);
        return q < static_cast<float>(r.low) || q > static_cast<float>(r.high);
    }
    const double q = static_cast<double>(part) / static_cast<double>(carbon);
    return q < r.low || q > r.high;
}

bool count_fails(const SetCountRule& r, const RuleCounts& c)
{
    // Every when bound must be strictly exceeded for the rule to apply; an empty when always
    // applies.
    for (const B& w : r.when)
        if (!(c[at(w.element)] > w.value))
            return false;
    // The first limit that decides: one kept when all must break, one broken otherwise.
    for (const B& l : r.limit)
        if ((c[at(l.element)] >= l.value) != r.all_broken)
            return !r.all_broken;
    // Reached when no limit decided: with all_broken every limit was reached, so the rule fails;
    // otherwise none was, so it passes.
    return r.all_broken;
}

// SENIOR's three conditions on the valences of all atoms; the first one failed, or "".
std::string_view senior_failure(std::span<const int> valences, std::span<const int> counts)
{
    // counts needs at least as many entries as valences; entries with a zero count add nothing, so
    // largest covers only the elements present.
    long long sum = 0, odd = 0, atoms = 0;
    int largest = 0;
    for (std::size_t i = 0; i < valences.size(); ++i) {
        if (counts[i] == 0)
            continue;
        const int v = valences[i];
        sum += static_cast<long long>(counts[i]) * v;
        odd += v % 2 != 0 ? counts[i] : 0;
        atoms += counts[i];
        largest = std::max(largest, v);
    }
    // CH4 with valences 4 and 1 gives sum 8, atoms 5 and largest 4, and passes all three: 8 is
    // even, 8 ≥ 2·4 and 8 ≥ 2·(5−1); an empty composition passes too.
    if (sum % 2 != 0 && odd % 2 != 0)
        return "SENIOR i";
    if (sum < 2LL * largest)
        return "SENIOR ii";
    if (sum < 2 * (atoms - 1))
        return "SENIOR iii";
    return {};
}

}  // namespace

RuleTable rule_table(RuleSet set)
{
    // classic keeps plausible()'s float arithmetic and neither counts labels nor checks SENIOR;
    // senior and the golden sets do both and divide in double; none and any unlisted value check
    // nothing.
    switch (set) {
    case RuleSet::classic:
        return RuleTable{classic_tables().ratios, classic_tables().counts, false, false, true};
    case RuleSet::senior:
        return RuleTable{{}, {}, true, true, false};
    case RuleSet::golden:
        return RuleTable{GOLDEN_RATIOS, GOLDEN_COUNTS, true, true, false};
    case RuleSet::golden_extended:
        return RuleTable{GOLDEN_EXTENDED_RATIOS, GOLDEN_COUNTS, true, true, false};
    case RuleSet::none:
        break;
    }
    return RuleTable{{}, {}, false, false, false};
}

// Every entry known and within true: the checker holds every rule of the set.
RuleChecker::RuleChecker(RuleSet set, std::span<const AlphabetEntry> alphabet)
    : RuleChecker(set, alphabet, std::vector<bool>(alphabet.size(), true), true)
{
}

// known needs one flag per alphabet entry. within picks a side: true keeps the rules reading only
// known elements, false those reading at least one unknown, so checkers built with both values
// split the set between them; SENIOR reads every entry, so it goes with true only when all are
// known.
RuleChecker::RuleChecker(RuleSet set, std::span<const AlphabetEntry> alphabet, const std::vector<bool>& known,
                         bool within)
    : alphabet_(alphabet), table_(rule_table(set)), slot_(rule_slots(alphabet, table_.labels_count))
{
    // A rule element is known when every entry counting as it is.
    std::array<bool, RULE_ELEMENT_COUNT> slot_known{};
    slot_known.fill(true);
    bool all_known = true;
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        all_known = all_known && known[i];
        if (slot_[i] >= 0 && !known[i])
            slot_known[static_cast<std::size_t>(slot_[i])] = false;
    }
    senior_ = table_.senior && all_known == within;
    // Only slots some kept rule reads go into counted_, so first_failed sums no more than it
    // needs.
    std::array<bool, RULE_ELEMENT_COUNT> read{};  // by a rule held
    for (const SetRatioRule& r : table_.ratios)
        if ((slot_known[at(E::C)] && slot_known[at(r.part)]) == within) {
            ratios_.push_back(r);
            read[at(E::C)] = read[at(r.part)] = true;
        }
    for (const SetCountRule& r : table_.counts) {
        bool reads_known = true;
        for (const B& b : r.when)
            reads_known = reads_known && slot_known[at(b.element)];
        for (const B& b : r.limit)
            reads_known = reads_known && slot_known[at(b.element)];
        if (reads_known == within) {
            counts_.push_back(r);
            for (const B& b : r.when)
                read[at(b.element)] = true;
            for (const B& b : r.limit)
                read[at(b.element)] = true;
        }
    }
    RuleCounts most{};
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        valence_.push_back(alphabet[i].element.valence);
        if (slot_[i] >= 0) {
            const std::size_t slot = static_cast<std::size_t>(slot_[i]);
            if (read[slot])
                counted_.push_back(Counted{i, slot});
            // most holds the largest count each slot can reach, negative range maxima taken as 0;
            // it sizes the tables below.
            most[slot] += std::max(alphabet[i].range.max, 0);
        }
    }
    // A search checks millions of compositions: the quotients are worked out here instead,
    // for the carbon counts the ranges allow.
    constexpr long long MOST_TABULATED = 4096;
    const long long carbon = most[at(E::C)];
    // Beyond 4096 carbons no table is built; bounds_ stays empty and first_failed computes every
    // quotient through ratio_fails.
    if (carbon > MOST_TABULATED)
        return;
    // bounds_ runs parallel to ratios_; entry 0 of each table is the empty interval 0 to −1, as
    // carbon 0 is never looked up.
    for (const SetRatioRule& r : ratios_) {
        PartBounds b{most[at(r.part)], {}, {}};
        b.least.assign(static_cast<std::size_t>(carbon) + 1, 0);
        b.most.assign(static_cast<std::size_t>(carbon) + 1, -1);
        for (long long c = 1; c <= carbon; ++c) {
            auto quotient_is = [&](long long part, bool above) {
                if (table_.single_precision) {
                    const float q = static_cast<float>(part) / static_cast<float>(c);
                    return above ? q > static_cast<float>(r.high) : q < static_cast<float>(r.low);
                }
                const double q = static_cast<double>(part) / static_cast<double>(c);
                return above ? q > r.high : q < r.low;
            };
            // The first part not below the low limit, then the first above the high one.
            long long lo = 0, hi = b.most_part + 1;
            // Both searches rely on the quotient growing with part. For H/C 0.2 to 3.1 at c = 10
            // with most_part 40, first_pass is 2 and the first part above 3.1 is 32, so the table
            // keeps 2 to 31.
            while (lo < hi) {
                const long long mid = lo + (hi - lo) / 2;
                (quotient_is(mid, false) ? lo = mid + 1 : hi = mid);
            }
            const long long first_pass = lo;
            hi = b.most_part + 1;
            while (lo < hi) {
                const long long mid = lo + (hi - lo) / 2;
                (quotient_is(mid, true) ? hi = mid : lo = mid + 1);
            }
            const long long last_pass = lo - 1;
            // Held to the rule itself at the ends, so that the interval is the rule's.
            RuleCounts k{};
            k[at(E::C)] = c;
            auto passes = [&](long long part) {
                k[at(r.part)] = part;
                return !ratio_fails(r, k, table_.single_precision);
            };
            // If either end disagrees with ratio_fails, every table is dropped, not only this
            // rule's, which keeps bounds_ either empty or one per ratio rule.
            if (first_pass <= last_pass && !(passes(first_pass) && passes(last_pass))) {
                bounds_.clear();
                return;
            }
            b.least[static_cast<std::size_t>(c)] = first_pass;
            b.most[static_cast<std::size_t>(c)] = last_pass;
        }
        bounds_.push_back(std::move(b));
    }
}

std::string_view RuleChecker::first_failed(std::span<const int> counts) const
{
    // The first failing name wins, SENIOR before the ratio rules in table order and those before
    // the count rules; empty means all pass.
    if (senior_) {
        const std::string_view senior = senior_failure(valence_, counts);
        if (!senior.empty())
            return senior;
    }
    if (ratios_.empty() && counts_.empty())
        return {};
    RuleCounts c{};
    // counts is indexed by alphabet entry; entries sharing a slot add up.
    for (const Counted& k : counted_)
        c[k.slot] += counts[k.entry];
    const long long carbon = c[at(E::C)];
    for (std::size_t i = 0; i < ratios_.size(); ++i) {
        const SetRatioRule& r = ratios_[i];
        const long long part = c[at(r.part)];
        // The table answers only inside what it was built for: carbon in range, part between 0 and
        // most_part, and not an absent part the rule lets pass; any other case goes to
        // ratio_fails, which computes the quotient directly.
        const bool fails = carbon > 0 && !bounds_.empty() &&
                                   static_cast<std::size_t>(carbon) < bounds_[i].least.size() &&
                                   part >= 0 && part <= bounds_[i].most_part && !(r.absent_passes && part == 0)
                               ? part < bounds_[i].least[static_cast<std::size_t>(carbon)] ||
                                     part > bounds_[i].most[static_cast<std::size_t>(carbon)]
                               : ratio_fails(r, c, table_.single_precision);
        if (fails)
            return r.name;
    }
    for (const SetCountRule& r : counts_)
        if (count_fails(r, c))
            return r.name;
    return {};
}

std::string_view first_failed_rule(RuleSet set, std::span<const AlphabetEntry> alphabet, std::span<const int> counts)
{
    // Builds a full checker, tables included, for a single composition.
    return RuleChecker(set, alphabet).first_failed(counts);
}

std::int64_t twice_rdb(std::span<const AlphabetEntry> alphabet, std::span<const int> counts)
{
    // Twice the ring-plus-double-bond count, kept whole so half values stay exact: C6H6 with
    // valences 4 and 1 gives 2 + 6·2 − 6 = 8, an RDB of 4.
    std::int64_t x = 2;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        x += static_cast<std::int64_t>(counts[i]) * (alphabet[i].element.valence - 2);
    return x;
}

std::optional<RuleSet> parse_rule_set(std::string_view name)
{
    return value_named<RuleSet>(RULE_SET_NAMES, name);
}

std::string_view rule_set_name(RuleSet set)
{
    return name_of<RuleSet>(RULE_SET_NAMES, set);
}

std::optional<RdbMode> parse_rdb_mode(std::string_view name)
{
    return value_named<RdbMode>(RDB_MODE_NAMES, name);
}

std::string_view rdb_mode_name(RdbMode mode)
{
    return name_of<RdbMode>(RDB_MODE_NAMES, mode);
}

}  // namespace masstools
