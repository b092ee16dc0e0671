// Every record emfind and emfind-count print, behind one interface with a printer per
// format (text.cpp, delimited.cpp for TSV and CSV, json.cpp). Each printer writes every kind of record:
// the run's header row, the classic searches, the ion searches and the explanations.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data_text.h"
#include "masstools/composition_search.h"
#include "masstools/explain.h"
#include "masstools/ion_search.h"
#include "masstools/ion_run.h"

namespace emfind {

// Which searches a run makes, and so which records and header row it prints.
enum class Mode {
    classic,  // one search per mass, with the charge of -p or -n
    ion,      // every ion type of one m/z, merged into one list
    explain,  // no search: one formula against each m/z
};

// What a report is made for; the pointers outlive it.
struct ReportSetup {
    Mode mode = Mode::classic;
    bool list_candidates = true;                      // false for emfind-count
    const masstools::IonRunSettings* settings = nullptr;  // ion and explain runs
    const std::vector<int>* formula = nullptr;        // explain runs: counts over the run's alphabet
};

// A classic search reaches it as the library's SearchSink, an ion run as its IonRunSink.
class Report : public masstools::SearchSink, public masstools::IonRunSink {
public:
    using masstools::SearchSink::begin;
    using masstools::SearchSink::candidate;
    using masstools::SearchSink::end;

    // The label of the next searches (the mass list's label, -c, or the comment prompt);
    // empty for none.
    virtual void set_label(std::string label) = 0;
    // The run's header row, once before its first search; nothing in the text report.
    virtual void header() = 0;

    // Keeps the alphabet of the m/z for its candidates, then begins the printer's record.
    void begin(double measured, const masstools::Alphabet& searched) final
    {
        set_searched(searched);
        begin_ion_run(measured);
    }
    void candidate(const masstools::IonMatch& match) override = 0;
    // found: the candidates listed; evaluated: those of every ion type's search together.
    void end(const masstools::SearchSummary& summary) override = 0;

    // The formula of the setup at this m/z, with a part per ion type of the settings.
    virtual void explanation(double measured, std::span<const masstools::IonExplanation> parts) = 0;
    // Before an explanation: the alphabet of the m/z.
    void set_searched(const masstools::Alphabet& searched)
    {
        searched_ = searched;
        hill_ = masstools::HillWriter(searched);
        names_ = masstools::entry_names(searched);
        rows_ = masstools::is_rows_alphabet(searched);
    }

    bool wants_candidates() const override { return setup_.list_candidates; }

protected:
    Report(const ReportSetup& setup, std::FILE* out) : setup_(setup), out_(out) {}

    // An ion run's record of one m/z, its alphabet kept.
    virtual void begin_ion_run(double measured) = 0;

    const masstools::IonRunSettings& settings() const { return *setup_.settings; }

    // What an explanation shows of the setup's formula: its Hill text, the element outside
    // its range ("C 50 not in 0-41"), and what excludes it in words (empty when listed).
    std::string explained_formula() const;
    std::string outside_text(const masstools::Explanation& e) const;
    std::string reason(const masstools::IonExplanation& part) const;

    ReportSetup setup_;
    std::FILE* out_;
    // The alphabet of the m/z being reported, which the candidates' counts follow, its
    // entries' names, and whether it is the finder's rows, which print as they always have.
    masstools::Alphabet searched_;
    masstools::HillWriter hill_{masstools::Alphabet{}};
    std::vector<std::string> names_;
    bool rows_ = false;
};

std::unique_ptr<Report> make_text_report(const ReportSetup& setup, std::FILE* out);
std::unique_ptr<Report> make_json_report(const ReportSetup& setup, std::FILE* out);

// The printer of the format, writing to out.
std::unique_ptr<Report> make_report(masstools::cli::Format format, const ReportSetup& setup, std::FILE* out);

}  // namespace emfind
