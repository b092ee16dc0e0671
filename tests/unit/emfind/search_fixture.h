// Shared helpers for the finder tests: build compositions, run a search into its report or
// into a record of everything its sink was handed, run the program on in-memory streams.
#pragma once

#include <memory>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "emfind_driver.h"
#include "masstools/comp_elements.h"
#include "masstools/composition_search.h"
#include "report/report.h"

// The listed counts, every other row zero.
inline masstools::Composition composition(std::initializer_list<std::pair<masstools::CompRow, int>> counts)
{
    masstools::Composition c{};
    for (auto [row, count] : counts)
        c[masstools::row_index(row)] = count;
    return c;
}

// Runs fn(FILE*) and returns what it wrote.
template <typename Fn>
std::string capture(Fn fn)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    fn(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

using SearchFn = masstools::SearchResult (*)(const masstools::SearchRequest&, masstools::SearchSink&);

// The classic emfind report of one search.
inline std::string report_of(const masstools::SearchRequest& request, masstools::SearchResult& result,
                             SearchFn search = masstools::find_compositions, const std::string& comment = "")
{
    return capture([&](std::FILE* out) {
        const std::unique_ptr<emfind::Report> sink = emfind::make_text_report({}, out);
        sink->set_label(comment);
        result = search(request, *sink);
    });
}

// One accepted composition, copied: the sink's view of the counts lasts only for the call.
struct SeenCandidate {
    masstools::Composition counts;
    double mass;
    float rdb;
    // Bit for bit: a mass that differs only past the printed digits is still a fault.
    bool operator==(const SeenCandidate& o) const
    {
        return counts == o.counts && std::bit_cast<std::uint64_t>(mass) == std::bit_cast<std::uint64_t>(o.mass) &&
               std::bit_cast<std::uint32_t>(rdb) == std::bit_cast<std::uint32_t>(o.rdb);
    }
};

inline void PrintTo(const SeenCandidate& c, std::ostream* os)
{
    char mass[32];
    std::snprintf(mass, sizeof mass, "%.17g", c.mass);
    *os << "{";
    for (std::size_t i = 0; i < c.counts.size(); ++i)
        if (c.counts[i] != 0)
            *os << masstools::COMP_ELEMENTS[i].symbol << c.counts[i];
    *os << " mass " << mass << " rdb " << c.rdb << "}";
}

// Everything a search handed its sink, and whether the calls came in their order.
class RecordingSink final : public masstools::SearchSink {
public:
    void begin(const masstools::SearchRequest& request) override
    {
        in_order = in_order && begins == 0;
        ++begins;
        seen = request;
    }
    void candidate(const masstools::SearchRequest& request, const masstools::Candidate& c) override
    {
        in_order = in_order && begins == 1 && ends == 0 && same_request(request, seen);
        candidates.push_back(SeenCandidate{masstools::composition_of(c.counts), c.mass, c.rdb});
    }
    void end(const masstools::SearchRequest& request, const masstools::SearchSummary& s) override
    {
        in_order = in_order && begins == 1 && ends == 0 && same_request(request, seen);
        ++ends;
        summary = s;
    }

    static bool same_request(const masstools::SearchRequest& a, const masstools::SearchRequest& b)
    {
        for (std::size_t i = 0; i < a.ranges.size(); ++i)
            if (a.ranges[i].min != b.ranges[i].min || a.ranges[i].max != b.ranges[i].max)
                return false;
        return a.measured == b.measured && a.tolerance_mmu == b.tolerance_mmu && a.charge == b.charge;
    }

    int begins = 0;
    int ends = 0;
    bool in_order = true;
    masstools::SearchRequest seen;
    std::vector<SeenCandidate> candidates;
    masstools::SearchSummary summary;
};

// What one run of the program wrote, and its status.
struct ProgramRun {
    int status;
    std::string out;
    std::string err;
};

// Runs emfind with the arguments (program name first) and input on in-memory streams.
inline ProgramRun run_emfind(std::vector<std::string> args, const std::string& input = "")
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string in_text = input;
    // fmemopen refuses an empty buffer.
    std::FILE* in = in_text.empty() ? std::fopen("/dev/null", "r") : fmemopen(in_text.data(), in_text.size(), "r");
    ProgramRun run{0, "", ""};
    run.err = capture([&](std::FILE* err) {
        run.out = capture([&](std::FILE* out) {
            run.status = emfind::emfind_main(static_cast<int>(args.size()), argv.data(), in, out, err,
                                              emfind::Program::emfind);
        });
    });
    std::fclose(in);
    return run;
}
