/*
 * Implements the three kinds of mass search and make_mass_search, which builds the report for the
 * format and hands its ownership to the search of the settings' mode. Each search(measured) runs
 * one mass into that report and returns an empty view, or the message of a refusal. A too_large
 * message is kept in the object so the returned view stays valid until the next refusal. The
 * explain search runs no search and feeds the library's explanation straight to the report.
 */
#include "search_modes.h"

#include "masstools/composition_search.h"
#include "masstools/ion_run.h"
#include "masstools/messages.h"
#include "messages.h"

namespace emfind {

namespace {

// The classic search and report, as they have always been.
class ClassicSearch final : public MassSearch {
public:
    ClassicSearch(const Settings& settings, std::unique_ptr<Report> report, int threads)
        : MassSearch(std::move(report)), request_(settings.request)
    {
        options_.threads = threads;
        options_.force = settings.force;
    }

    std::string_view search(double measured) override
    {
        request_.measured = measured;
        const masstools::SearchResult r = masstools::find_compositions(request_, *report_, options_);
        if (r.error == masstools::SearchError::too_large) {
            // why_ owns the message, so the returned string_view points at live memory until the
            // next too_large refusal overwrites it.
            why_ = too_large_text(r.estimate);
            return why_;
        }
        return {};
    }

    masstools::SearchEstimate estimate(double measured) const override
    {
        // A copy, because estimate is const and must leave the measured mass used by search
        // untouched.
        masstools::SearchRequest request = request_;
        request.measured = measured;
        return masstools::estimate_search(request);
    }

private:
    masstools::SearchRequest request_;
    masstools::SearchOptions options_;
    std::string why_;
};

// One measured m/z searched as each ion type of the run, the library merging, scoring and
// ordering the candidates.
class IonRunSearch final : public MassSearch {
public:
    IonRunSearch(const Settings& settings, std::unique_ptr<Report> report, int threads)
        : MassSearch(std::move(report)), settings_(settings.ions)
    {
        options_.threads = threads;
    }

    std::string_view search(double measured) override
    {
        const masstools::IonRunResult r = masstools::run_ion_search(settings_, measured, *report_, options_);
        if (r.error.search == masstools::SearchError::too_large) {
            why_ = too_large_text(r.error.estimate);
            return why_;
        }
        // Any other refusal gets the library's text; too_large is handled above because its
        // message carries the estimate.
        return r.error.refused() ? masstools::error_text(r.error) : std::string_view{};
    }

    masstools::SearchEstimate estimate(double measured) const override
    {
        // The estimate is told whether candidates are wanted, so emfind-count's runs are sized
        // without listing.
        return masstools::estimate_ion_run(settings_, measured, report_->wants_candidates());
    }

private:
    const masstools::IonRunSettings& settings_;
    masstools::SearchOptions options_;
    std::string why_;
};

// --explain: no search, one report of the formula per measured m/z.
class ExplainSearch final : public MassSearch {
public:
    ExplainSearch(const Settings& settings, std::unique_ptr<Report> report)
        : MassSearch(std::move(report)),
          formula_(*settings.explained),
          settings_(settings.ions)
    {
    }

    std::string_view search(double measured) override
    {
        const masstools::ExplainRunResult r = masstools::explain_formula(formula_, settings_, measured);
        if (r.error.refused())
            return masstools::error_text(r.error);
        // set_searched must come before explanation, because the formula text, names and ranges
        // all read the alphabet the library returned for this m/z.
        report_->set_searched(r.searched);
        report_->explanation(measured, r.parts);
        return {};
    }

    // Nothing is searched, so the estimate is empty.
    masstools::SearchEstimate estimate(double) const override { return {}; }

private:
    // The formula is copied from *settings.explained, which an explain run must have set.
    const std::vector<int> formula_;  // over the run's alphabet
    const masstools::IonRunSettings& settings_;
};

}  // namespace

std::unique_ptr<MassSearch> make_mass_search(const Settings& settings, std::FILE* out, int threads)
{
    std::unique_ptr<Report> report = make_report(settings.format, settings.report_setup(), out);
    switch (settings.mode()) {
    case Mode::explain: return std::make_unique<ExplainSearch>(settings, std::move(report));
    case Mode::ion: return std::make_unique<IonRunSearch>(settings, std::move(report), threads);
    // break leads to the classic search below, which also serves any value the switch does not
    // name.
    case Mode::classic: break;
    }
    return std::make_unique<ClassicSearch>(settings, std::move(report), threads);
}

}  // namespace emfind
