// The searches of a run, one per mass, each into the run's report: classic, an ion run
// (every ion type of one m/z), or the explanation of one formula.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "report/report.h"
#include "settings.h"

namespace emfind {

class MassSearch {
public:
    virtual ~MassSearch() = default;
    // The label of the next searches; empty for none.
    void set_label(std::string label) { report_->set_label(std::move(label)); }
    // The run's header row, once before its first search.
    void header() { report_->header(); }
    // Searches one mass into the report. The message of a refusal, of which nothing was
    // printed, or empty when the mass was searched.
    virtual std::string_view search(double measured) = 0;
    // The size of the search of this mass, before it runs.
    virtual masstools::SearchEstimate estimate(double measured) const = 0;

protected:
    explicit MassSearch(std::unique_ptr<Report> report) : report_(std::move(report)) {}

    std::unique_ptr<Report> report_;
};

// The search of the settings' mode, reporting to out on the given number of threads. The
// settings must outlive it.
std::unique_ptr<MassSearch> make_mass_search(const Settings& settings, std::FILE* out, int threads);

}  // namespace emfind
