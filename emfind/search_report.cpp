/*
 * Prints the classic text report as a search sink: begin writes a block of header lines, candidate
 * writes one line per composition unless candidates are off, and end closes with the counts and
 * the fixed RDB note. The label given through set_label becomes the "Text" line of every following
 * block until it is changed.
 */
#include "search_report.h"

#include "candidate_text.h"

namespace emfind {

using masstools::COMP_ELEMENTS;

void print_composition_line(const masstools::ElementRanges& ranges, std::FILE* out)
{
    std::fputs("Composition\t", out);
    // Elements whose maximum is 0 are left out; each symbol prints with %.*s and its size, so it
    // need not end in a null.
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i)
        if (ranges[i].max > 0)
            std::fprintf(out, "%.*s:%d-%d ", static_cast<int>(COMP_ELEMENTS[i].symbol.size()),
                         COMP_ELEMENTS[i].symbol.data(), ranges[i].min, ranges[i].max);
    std::fputs("\n", out);
}

void print_summary(const masstools::SearchSummary& summary, std::FILE* out)
{
    if (summary.found == 0)
        std::fprintf(out, "No matching combination found in %6.0f seconds.\n", summary.seconds);
    else
        std::fprintf(out, "\n%llu formulas found in %6.0f seconds by evaluating %llu formulae.\n",
                     static_cast<unsigned long long>(summary.found), summary.seconds,
                     static_cast<unsigned long long>(summary.evaluated));
    std::fputs("RDBs are overloaded to maximum valence values (N=3,P=5,S=6).\n", out);
}

void TextReportSink::begin(const masstools::SearchRequest& request)
{
    // The leading empty line separates consecutive searches, so the first search also starts with
    // one.
    std::fputs("\n", out_);
    if (!comment_.empty())
        std::fprintf(out_, "Text      \t%s\n", comment_.c_str());
    print_composition_line(request.ranges, out_);
    std::fprintf(out_, "Tol (mmu)\t%.1f\n", request.tolerance_mmu);
    std::fprintf(out_, "Measured\t%.4f\n", request.measured);
    std::fprintf(out_, "Charge  \t%+.1f\n", request.charge);
}

void TextReportSink::candidate(const masstools::SearchRequest& request, const masstools::Candidate& candidate)
{
    if (!list_candidates_)
        return;
    line_.clear();
    // The deviation is in mmu: the measured mass minus the candidate's, times 1000.
    append_candidate_line(line_, candidate.counts, candidate.rdb, candidate.mass,
                          (request.measured - candidate.mass) * 1000);
    std::fwrite(line_.data(), 1, line_.size(), out_);
}

void TextReportSink::end(const masstools::SearchRequest&, const masstools::SearchSummary& summary)
{
    print_summary(summary, out_);
}

}  // namespace emfind
