#include "search_modes.h"

#include <vector>

#include "masstools/composition_search.h"
#include "masstools/explain.h"
#include "masstools/ion_search.h"
#include "masstools/pattern_score.h"

namespace emfind {

namespace {

// The classic search and report, as they have always been.
class ClassicSearch final : public MassSearch {
public:
    ClassicSearch(const Settings& settings, std::unique_ptr<Report> report, int threads)
        : MassSearch(std::move(report)), request_(settings.request)
    {
        options_.threads = threads;
    }

    void search(double measured) override
    {
        request_.measured = measured;
        masstools::find_compositions(request_, *report_, options_);
    }

private:
    masstools::SearchRequest request_;
    masstools::SearchOptions options_;
};

// One measured m/z searched as each ion type in turn, the candidates merged into one list:
// passed on as they come in the search order, else held and ordered once all are in.
class IonRunSearch final : public MassSearch, private masstools::IonSink {
public:
    IonRunSearch(const Settings& settings, std::unique_ptr<Report> report, int threads)
        : MassSearch(std::move(report)), settings_(settings.ions), list_(settings.list_candidates)
    {
        base_.ranges = settings_.ranges;
        options_.threads = threads;
    }

    void search(double measured) override
    {
        report_->begin(measured);
        masstools::SearchSummary total;
        for (const masstools::IonType& ion : settings_.ions) {
            const masstools::IonSearchPlan plan = masstools::plan_ion_search(base_, ion, measured, settings_.tolerance);
            if (plan.error != masstools::WindowError::none)
                continue;  // a window that cannot be computed holds no m/z
            const masstools::IonSearchResult r = masstools::find_ion_compositions(plan.search, *this, options_);
            total.found += r.summary.found;
            total.evaluated += r.summary.evaluated;
            total.seconds += r.summary.seconds;
            total.elapsed_ms += r.summary.elapsed_ms;
        }
        if (holding()) {
            masstools::order_matches(held_, settings_.order);
            for (const masstools::IonMatch& match : held_)
                report_->candidate(match);
            held_.clear();
        }
        report_->end(total);
    }

private:
    bool holding() const { return list_ && settings_.order != masstools::CandidateOrder::search; }

    void candidate(const masstools::IonSearch& search, const masstools::IonCandidate& c) override
    {
        if (!list_)
            return;
        masstools::IonMatch match{c.counts, search.ion, search.measured_mz, c.neutral_mass, c.rdb,
                                  c.mz,     c.error_mmu, c.error_ppm,      -1.0};
        if (settings_.scored) {
            const masstools::PatternScoreResult s =
                masstools::pattern_score(match.counts, *match.ion, settings_.pattern);
            if (s.error == masstools::PatternScoreError::none)
                match.score = s.score;
        }
        if (holding())
            held_.push_back(match);
        else
            report_->candidate(match);
    }

    const IonSettings& settings_;
    const bool list_;
    masstools::SearchRequest base_;
    masstools::SearchOptions options_;
    std::vector<masstools::IonMatch> held_;
};

// --explain: no search, one report of the formula per measured m/z.
class ExplainSearch final : public MassSearch {
public:
    ExplainSearch(const Settings& settings, std::unique_ptr<Report> report)
        : MassSearch(std::move(report)), formula_(*settings.explained), settings_(settings.ions)
    {
        base_.ranges = settings_.ranges;
    }

    void search(double measured) override
    {
        std::vector<IonExplanation> parts;
        for (const masstools::IonType& ion : settings_.ions) {
            const masstools::ExplainResult r = masstools::explain(formula_, base_, ion, measured, settings_.tolerance);
            if (r.error != masstools::WindowError::none)
                continue;
            IonExplanation part{&ion, r.explanation};
            if (settings_.scored) {
                const masstools::PatternScoreResult s = masstools::pattern_score(formula_, ion, settings_.pattern);
                if (s.error == masstools::PatternScoreError::none)
                    part.score = s.score;
            }
            parts.push_back(part);
        }
        report_->explanation(measured, parts);
    }

private:
    const masstools::Composition formula_;
    const IonSettings& settings_;
    masstools::SearchRequest base_;
};

}  // namespace

std::unique_ptr<MassSearch> make_mass_search(const Settings& settings, std::FILE* out, int threads)
{
    std::unique_ptr<Report> report = make_report(settings.format, settings.report_setup(), out);
    switch (settings.mode()) {
    case Mode::explain: return std::make_unique<ExplainSearch>(settings, std::move(report));
    case Mode::ion: return std::make_unique<IonRunSearch>(settings, std::move(report), threads);
    case Mode::classic: break;
    }
    return std::make_unique<ClassicSearch>(settings, std::move(report), threads);
}

}  // namespace emfind
