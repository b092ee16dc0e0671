// The classic text report of a search: header, one line per accepted composition, summary.
#pragma once

#include <cstdio>
#include <string>

#include "masstools/composition_search.h"

namespace emfind {

// Prints each search as it runs. Without candidate lines it is emfind-count's report:
// the same header and counts.
class TextReportSink final : public masstools::SearchSink {
public:
    TextReportSink(std::FILE* out, bool list_candidates) : out_(out), list_candidates_(list_candidates) {}

    // Shown on the "Text" line of the next searches; empty shows none.
    void set_comment(std::string comment) { comment_ = std::move(comment); }

    void begin(const masstools::SearchRequest& request) override;
    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate) override;
    void end(const masstools::SearchRequest& request, const masstools::SearchSummary& summary) override;

private:
    std::FILE* out_;
    bool list_candidates_;
    std::string comment_;
    std::string line_;  // the candidate line being written, kept to reuse its memory
};

}  // namespace emfind
