// The classic text report of a search: header, one line per accepted composition, summary.
#pragma once

#include <cstdio>
#include <string>

#include "masstools/composition_search.h"

namespace emfind {

// A report of searches, each under the label of its mass (the mass list's label, -c, or the
// comment prompt): the text report and the data formats.
class LabelledSink : public masstools::SearchSink {
public:
    // The label of the next searches; empty for none.
    virtual void set_label(std::string label) = 0;
};

// Prints each search as it runs. Without candidate lines it is emfind-count's report:
// the same header and counts.
class TextReportSink final : public LabelledSink {
public:
    TextReportSink(std::FILE* out, bool list_candidates) : out_(out), list_candidates_(list_candidates) {}

    // Shown on the "Text" line of the next searches; empty shows none.
    void set_comment(std::string comment) { comment_ = std::move(comment); }
    void set_label(std::string label) override { set_comment(std::move(label)); }

    void begin(const masstools::SearchRequest& request) override;
    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate) override;
    bool wants_candidates() const override { return list_candidates_; }
    void end(const masstools::SearchRequest& request, const masstools::SearchSummary& summary) override;

private:
    std::FILE* out_;
    bool list_candidates_;
    std::string comment_;
    std::string line_;  // the candidate line being written, kept to reuse its memory
};

// The "Composition" header line: the range of every element whose upper bound is above 0.
void print_composition_line(const masstools::ElementRanges& ranges, std::FILE* out);

// The closing lines of a search: the counts (or "No matching combination found") and the
// RDB note.
void print_summary(const masstools::SearchSummary& summary, std::FILE* out);

}  // namespace emfind
