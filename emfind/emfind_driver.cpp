#include "emfind_driver.h"

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data_report.h"
#include "data_text.h"
#include "explain_report.h"
#include "ion_report.h"
#include "masstools/composition_search.h"
#include "masstools/explain.h"
#include "masstools/ion_search.h"
#include "masstools/ion_types.h"
#include "masstools/pattern_score.h"
#include "masstools/version.h"
#include "notices.h"
#include "number_text.h"
#include "output_check.h"
#include "range_letters.h"
#include "search_report.h"

namespace emfind {

namespace {

using masstools::COMP_ELEMENTS;
using masstools::MAX_ATOM_COUNT;
using masstools::cli::Format;
using masstools::cli::NumberRead;
using masstools::cli::OptionArg;
using masstools::cli::OptionEntry;

constexpr OptionEntry OPTIONS[] = {
    {'h', "help", OptionArg::none, "", "This Help screen."},
    {'v', "version", OptionArg::none, "", "Display version information."},
    {'t', "tolerance", OptionArg::required, "tol", "Set tolerance to 'tol' mmu (default 5)."},
    {'m', "mass", OptionArg::required, "mz", "Set mass to 'mz'."},
    {'c', "comment", OptionArg::required, "txt", "Set comment to 'txt' (only useful together with '-m')."},
    {'p', "positive", OptionArg::none, "", "Positive ions; electron mass is removed from the formula."},
    {'n', "negative", OptionArg::none, "", "Negative ions; electron mass is added to the formula."},
    // One range option per element row, listed with the rows below the options.
    {'C', "carbon", OptionArg::required, "a-b", ""},
    {'1', "carbon-13", OptionArg::required, "a-b", ""},
    {'H', "hydrogen", OptionArg::required, "a-b", ""},
    {'D', "deuterium", OptionArg::required, "a-b", ""},
    {'N', "nitrogen", OptionArg::required, "a-b", ""},
    {'M', "nitrogen-15", OptionArg::required, "a-b", ""},
    {'O', "oxygen", OptionArg::required, "a-b", ""},
    {'F', "fluorine", OptionArg::required, "a-b", ""},
    {'A', "sodium", OptionArg::required, "a-b", ""},
    {'I', "silicon", OptionArg::required, "a-b", ""},
    {'P', "phosphorus", OptionArg::required, "a-b", ""},
    {'S', "sulfur", OptionArg::required, "a-b", ""},
    {'L', "chlorine", OptionArg::required, "a-b", ""},
    {'B', "bromine", OptionArg::required, "a-b", ""},
    // Not on the help screen, which stays as it always was; the manual page has them.
    {0, "format", OptionArg::required, "name", ""},
    {'j', "jobs", OptionArg::required, "N", ""},
    {0, "ppm", OptionArg::required, "X", ""},
    {0, "ion", OptionArg::required, "list", ""},
    {0, "ion-table", OptionArg::required, "file", ""},
    {0, "explain", OptionArg::required, "formula", ""},
    {0, "pattern", OptionArg::required, "list", ""},
    {0, "sort", OptionArg::required, "order", ""},
};

constexpr const char* DESCRIPTION = "Calculates possible elemental compositions for a given mass.\n\n";
constexpr const char* RANGE_HELP =
    "-X a-b  For element X, use atom range a to b. List of valid atoms:\n\n"
    "           X    key   mass (6 decimals shown)\n"
    "        -------------------------------------\n";

// A comment keeps at most 179 characters, as a line of input does.
constexpr std::size_t COMMENT_LIMIT = 179;
// Room for 179 characters, a line end and the terminator's place.
constexpr std::size_t LINE_SIZE = COMMENT_LIMIT + 1;

// More threads than this are refused as a likely typing error.
constexpr long MAX_JOBS = 1024;
// A worker takes this many lines of a mass list at a time, and each thread has at most
// BATCHES_PER_THREAD batches in flight: memory follows the threads, not the list.
constexpr std::size_t BATCH_LINES = 16;
constexpr std::size_t BATCHES_PER_THREAD = 3;

// An ion table is a few lines; a larger file is not one.
constexpr std::size_t MAX_ION_TABLE_BYTES = 1 << 20;

// Searches the masses of a run one after the other, each into the run's report.
class MassSearch {
public:
    virtual ~MassSearch() = default;
    // The label of the next searches; empty for none.
    virtual void set_label(std::string label) = 0;
    virtual void search(double measured) = 0;
};

// What one run works with: the request of every search and where its report goes.
struct Run {
    const char* program = nullptr;  // invocation name, for messages
    Program kind = Program::emfind;
    std::FILE* in = nullptr;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    masstools::SearchRequest request;
    std::string comment;  // of the -m search
    Format format = Format::text;
    long jobs = 1;
    std::unique_ptr<MassSearch> searcher;  // made once the options are read
    bool mass_given = false;
    // Any option of the ion layer (--ppm, --ion, --ion-table, --pattern, --sort) makes the
    // run an ion run, with its own report; without them the classic report stays as it is.
    bool ion_run = false;
    masstools::ToleranceUnit unit = masstools::ToleranceUnit::mmu;  // of the last of -t and --ppm
    double ppm = 0.0;
    std::vector<std::string> ion_lists;      // every --ion, read once the table is known
    std::vector<masstools::IonType> table;   // of --ion-table
    std::optional<masstools::Composition> explained;  // --explain
    IonSettings ions;                        // complete once the options are read

    bool list_candidates() const { return kind == Program::emfind; }
};

// One mass of a mass list, with its label (empty for none).
struct MassLine {
    std::string label;
    double mass;
};

std::string comment_text(const char* text)
{
    return std::string(text, strnlen(text, COMMENT_LIMIT));
}

// Reads one line, keeping at most LINE_SIZE - 1 bytes of it (line end included) and
// dropping the rest of a longer line, so a long line never turns into several; cut tells
// whether anything but a line end was dropped. False at the end of the input.
bool read_line(std::FILE* in, char (&line)[LINE_SIZE], bool& cut)
{
    std::size_t n = 0;
    cut = false;
    int c = std::getc(in);
    if (c == EOF)
        return false;
    for (; c != EOF; c = std::getc(in)) {
        if (n + 1 < LINE_SIZE)
            line[n++] = static_cast<char>(c);
        else if (c != '\n' && c != '\r')
            cut = true;
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return true;
}

bool read_line(std::FILE* in, char (&line)[LINE_SIZE])
{
    bool cut = false;
    return read_line(in, line, cut);
}

// A mass as "%lf" reads it: 0.0 unless a finite number starts the text. Warns unless the
// whole text was that number.
double read_mass(const Run& run, const std::string& where, const char* text)
{
    double mass = 0.0;
    const NumberRead read = masstools::cli::read_real(text, mass);
    if (read == NumberRead::none || !std::isfinite(mass)) {
        mass = 0.0;
        const std::size_t blank = std::strspn(text, " \t\n\v\f\r");
        if (text[blank] == '\0')
            std::fprintf(run.err, "%s: warning: %s: no mass; read as 0.\n", run.program, where.c_str());
        else
            masstools::cli::warn_read_as(run.err, run.program, where, text, "0");
    } else if (read == NumberRead::partial) {
        masstools::cli::warn_read_as(run.err, run.program, where, text, masstools::cli::shortest_text(mass));
    }
    return mass;
}

// A decimal integer as "%d" reads it: leading white space, a sign, digits. Saturates far
// outside the int range instead of overflowing. Returns the text after it, or null.
const char* scan_count(const char* s, long long& value)
{
    while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
        ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    if (*s < '0' || *s > '9')
        return nullptr;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v < 10'000'000'000LL)
            v = v * 10 + (*s - '0');
    value = negative ? -v : v;
    return s;
}

// Reads "a-b" (or "a" alone, keeping the upper bound) into the range; a field that cannot
// be read keeps its value. False when a bound read lies outside 0..MAX_ATOM_COUNT.
bool read_range(const Run& run, char key, masstools::ElementRange& range, const char* text)
{
    long long min = range.min, max = range.max;
    const char* rest = scan_count(text, min);
    bool whole = rest != nullptr;
    if (rest != nullptr && *rest == '-') {
        rest = scan_count(rest + 1, max);
        whole = rest != nullptr;
    }
    if (min < 0 || min > MAX_ATOM_COUNT || max < 0 || max > MAX_ATOM_COUNT)
        return false;
    if (min > max)
        std::swap(min, max);
    range = masstools::ElementRange{static_cast<int>(min), static_cast<int>(max)};
    if (!whole || rest[std::strspn(rest, " \t\n\v\f\r")] != '\0') {
        const std::string where = std::string("option -") + key;
        masstools::cli::warn_read_as(run.err, run.program, where, text,
                                     std::to_string(range.min) + "-" + std::to_string(range.max));
    }
    return true;
}

// The version line names the suite's finder, whichever program prints it.
void print_version(const Run& run)
{
    std::fprintf(run.out, "emfind version %s. %s\n", masstools::VERSION, AUTHORS_NOTICE);
}

void print_help(const Run& run)
{
    print_version(run);
    std::fputs(DESCRIPTION, run.out);
    std::fprintf(run.out, "usage: %s [options] file\n\n", run.kind == Program::emfind ? "emfind" : "emfind-count");
    std::fputs("Valid command line options are:\n", run.out);
    std::fputs(masstools::cli::format_option_help(OPTIONS, 0, 8).c_str(), run.out);
    std::fputs(RANGE_HELP, run.out);
    for (std::size_t i = 0; i < COMP_ELEMENTS.size(); ++i) {
        const masstools::CompElement& row = COMP_ELEMENTS[i];
        std::fprintf(run.out, "        %4.*s     -%c %15.6f\n", static_cast<int>(row.symbol.size()), row.symbol.data(),
                     RANGE_LETTERS[i], row.mass);
    }
    std::fputs(LICENCE_NOTICE, run.out);
}

int usage_error(const Run& run)
{
    std::fprintf(run.out, "'%s -h' for help.\n", run.program);
    return 1;
}

// The classic search and report, as they have always been.
class ClassicSearch final : public MassSearch {
public:
    ClassicSearch(const Run& run, std::FILE* out, int threads)
        : request_(run.request), report_(make_report_sink(run.format, run.list_candidates(), out))
    {
        options_.threads = threads;
    }

    void set_label(std::string label) override { report_->set_label(std::move(label)); }

    void search(double measured) override
    {
        request_.measured = measured;
        masstools::find_compositions(request_, *report_, options_);
    }

private:
    masstools::SearchRequest request_;
    std::unique_ptr<LabelledSink> report_;
    masstools::SearchOptions options_;
};

// One measured m/z searched as each ion type in turn, the candidates merged into one list:
// passed on as they come in the search order, else held and ordered once all are in.
class IonRunSearch final : public MassSearch, private masstools::IonSink {
public:
    IonRunSearch(const Run& run, std::FILE* out, int threads)
        : settings_(run.ions), list_(run.list_candidates()),
          report_(make_ion_report(run.format, list_, settings_, out))
    {
        base_.ranges = settings_.ranges;
        options_.threads = threads;
    }

    void set_label(std::string label) override { report_->set_label(std::move(label)); }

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
    std::unique_ptr<IonReport> report_;
    masstools::SearchRequest base_;
    masstools::SearchOptions options_;
    std::vector<masstools::IonMatch> held_;
};

// --explain: no search, one report of the formula per measured m/z.
class ExplainSearch final : public MassSearch {
public:
    ExplainSearch(const Run& run, std::FILE* out)
        : report_(make_explain_report(run.format, *run.explained, run.ions, out))
    {
    }

    void set_label(std::string label) override { report_->set_label(std::move(label)); }
    void search(double measured) override { report_->explain(measured); }

private:
    std::unique_ptr<ExplainReport> report_;
};

std::unique_ptr<MassSearch> make_mass_search(const Run& run, std::FILE* out, int threads)
{
    if (run.explained)
        return std::make_unique<ExplainSearch>(run, out);
    if (run.ion_run)
        return std::make_unique<IonRunSearch>(run, out, threads);
    return std::make_unique<ClassicSearch>(run, out, threads);
}

// The header row of a data format, once per run.
void print_run_header(const Run& run)
{
    if (run.explained)
        print_explain_header(run.format, run.out);
    else if (run.ion_run)
        print_ion_header(run.format, run.list_candidates(), run.out);
    else
        print_header(run.format, run.list_candidates(), run.out);
}

void search(Run& run, double measured)
{
    run.searcher->search(measured);
}

// Asks for a comment and a mass. False when the user asked to quit (an empty mass line
// or the end of the input).
bool prompt_for_mass(Run& run, double& mass)
{
    char line[LINE_SIZE];
    mass = 0.0;
    std::fputs("Comment             : ", run.out);
    if (!read_line(run.in, line))
        return false;
    strip_line_end(line);
    run.searcher->set_label(comment_text(line));
    std::fputs("Mass (ENTER to quit): ", run.out);
    if (!read_line(run.in, line) || strip_line_end(line) == 0)
        return false;
    mass = read_mass(run, "mass prompt", line);
    return true;
}

// Control bytes of a quoted line would break the message over lines; they show as '?'.
// A table line keeps its tabs, which separate its fields and break no line.
std::string printable(const char* text, bool keep_tabs = false)
{
    std::string shown(text);
    for (char& c : shown)
        if ((static_cast<unsigned char>(c) < 0x20 && !(keep_tabs && c == '\t')) || c == '\x7f')
            c = '?';
    return shown;
}

// The lines of a mass list, one search each, up to the end of the input or the first empty
// line. The text report reads them as it always has (a mass that cannot be read is 0, with
// a warning); the data formats skip a malformed line with a message instead.
class MassList {
public:
    MassList(Run& run, std::FILE* file, std::string name) : run_(run), file_(file), name_(std::move(name)) {}

    // The next search; false at the end of the list.
    bool next(MassLine& next)
    {
        char line[LINE_SIZE];
        bool cut = false;
        while (read_line(file_, line, cut)) {
            ++line_number_;
            if (line[0] == ';')
                continue;
            if (strip_line_end(line) == 0)
                return false;
            const std::string where = name_ + " line " + std::to_string(line_number_);
            if (run_.format == Format::text ? read_classic(where, line, next) : read_strict(where, line, cut, next))
                return true;
            ++skipped_;
        }
        return false;
    }

    // Lines left out: a reason for status 1.
    long skipped() const { return skipped_; }

private:
    bool read_classic(const std::string& where, const char* line, MassLine& next)
    {
        char word[LINE_SIZE] = "";
        char number[LINE_SIZE] = "";
        const int words = std::sscanf(line, "%179s %179s", word, number);
        // A line of one number alone is that mass, without a label.
        if (words == 1 && masstools::cli::read_real(word, next.mass) == NumberRead::whole && std::isfinite(next.mass)) {
            word[0] = '\0';
        } else {
            next.mass = read_mass(run_, where, number);
        }
        next.label = word;
        return true;
    }

    // "label mass" or "mass", each mass a finite number read to its end.
    bool read_strict(const std::string& where, const char* line, bool cut, MassLine& next)
    {
        if (cut) {
            std::fprintf(run_.err, "%s: %s: longer than %zu characters; line skipped.\n", run_.program, where.c_str(),
                         COMMENT_LIMIT);
            return false;
        }
        char word[LINE_SIZE] = "";
        char number[LINE_SIZE] = "";
        char rest[LINE_SIZE] = "";
        const int words = std::sscanf(line, "%179s %179s %179s", word, number, rest);
        const char* mass_text = words == 1 ? word : number;
        if ((words == 1 || words == 2) && masstools::cli::read_real(mass_text, next.mass) == NumberRead::whole &&
            std::isfinite(next.mass)) {
            next.label = words == 2 ? word : "";
            return true;
        }
        std::fprintf(run_.err, "%s: %s: '%s' is not a label and a mass; line skipped.\n", run_.program, where.c_str(),
                     printable(line).c_str());
        return false;
    }

    Run& run_;
    std::FILE* file_;
    std::string name_;
    long line_number_ = 0;
    long skipped_ = 0;
};

// Searches a mass list on several threads and prints the reports in the order of the list,
// as one thread would. The main thread reads and prints; each worker searches a batch of
// lines into a buffer of its own. The search keeps all its state in the call, so the
// workers share the request only for reading.
class ParallelSearch {
public:
    ParallelSearch(const Run& run, long threads) : run_(run), limit_(static_cast<std::size_t>(threads) * BATCHES_PER_THREAD)
    {
        for (long t = 0; t < threads; ++t)
            workers_.emplace_back([this] { work(); });
    }

    ~ParallelSearch()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        work_ready_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    // Queues one search. False once the output failed: nothing more is printed then.
    bool add(MassLine line)
    {
        if (!filling_)
            filling_ = std::make_unique<Batch>();
        filling_->lines.push_back(std::move(line));
        return filling_->lines.size() < BATCH_LINES || submit();
    }

    // Prints every search still in flight. False when the output failed.
    bool finish()
    {
        if (filling_ && !submit())
            return false;
        while (!window_.empty())
            if (!print_first())
                return false;
        return true;
    }

private:
    struct FreeBuffer {
        void operator()(char* buffer) const { std::free(buffer); }
    };

    struct Batch {
        std::vector<MassLine> lines;
        std::unique_ptr<char, FreeBuffer> output;  // the reports, as the memory stream left them
        std::size_t output_size = 0;
        bool done = false;
        bool failed = false;  // no memory for the output
    };

    bool submit()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(filling_.get());
            window_.push_back(std::move(filling_));
        }
        work_ready_.notify_one();
        while (window_.size() > limit_)
            if (!print_first())
                return false;
        return true;
    }

    // Waits for the oldest batch and prints it.
    bool print_first()
    {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            batch_done_.wait(lock, [this] { return window_.front()->done; });
            batch = std::move(window_.front());
            window_.pop_front();
        }
        if (batch->failed) {
            std::fprintf(run_.err, "%s: out of memory.\n", run_.program);
            return false;
        }
        std::fwrite(batch->output.get(), 1, batch->output_size, run_.out);
        return !output_failed(run_.out);
    }

    void work()
    {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                batch = queue_.front();
                queue_.pop_front();
            }
            search(*batch);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                batch->done = true;
            }
            batch_done_.notify_one();
        }
    }

    void search(Batch& batch) const
    {
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        if (out == nullptr) {
            batch.failed = true;
            return;
        }
        const std::unique_ptr<MassSearch> searcher = make_mass_search(run_, out, 1);
        for (MassLine& line : batch.lines) {
            searcher->set_label(std::move(line.label));
            searcher->search(line.mass);
        }
        batch.failed = std::fclose(out) != 0;
        batch.output.reset(buffer);
        batch.output_size = size;
        batch.lines = {};
    }

    const Run& run_;
    const std::size_t limit_;
    std::unique_ptr<Batch> filling_;
    std::deque<std::unique_ptr<Batch>> window_;  // in the order of the list; main thread only
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable batch_done_;
    std::deque<Batch*> queue_;  // waiting for a worker
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Searches every line of a mass list, stopping early once out fails. 0 after reading it,
// 1 when it cannot be read or a line was skipped.
int process_mass_list(Run& run, std::FILE* file, const std::string& name)
{
    MassList list(run, file, name);
    MassLine line;
    if (run.jobs > 1) {
        ParallelSearch parallel(run, run.jobs);
        bool printing = true;
        while (printing && list.next(line))
            printing = parallel.add(std::move(line));
        if (printing)
            parallel.finish();
    } else {
        while (list.next(line)) {
            run.searcher->set_label(std::move(line.label));
            search(run, line.mass);
            if (output_failed(run.out))  // nobody reads the rest
                break;
        }
    }
    if (std::ferror(file) != 0) {
        std::fprintf(run.err, "Error: Cannot read %s.\n", name.c_str());
        return 1;
    }
    return list.skipped() > 0 ? 1 : 0;
}

// The mass list at path, or standard input for "-", under the header of the format.
int process_mass_file(Run& run, const char* path)
{
    const bool standard_input = std::strcmp(path, "-") == 0;
    std::FILE* file = standard_input ? run.in : std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(run.err, "Error: Cannot open %s.", path);
        return 1;
    }
    print_run_header(run);
    const int status = process_mass_list(run, file, standard_input ? "standard input" : path);
    if (!standard_input)
        std::fclose(file);
    return status;
}

// "Option --name: 'text' why." on standard error; false, for the caller to refuse.
bool refuse(const Run& run, std::string_view option, const char* text, const std::string& why)
{
    std::fprintf(run.err, "Option --%.*s: '%s' %s.\n", static_cast<int>(option.size()), option.data(),
                 printable(text).c_str(), why.c_str());
    return false;
}

// "(what at character n)", counting from 1.
std::string at_character(std::string_view what, std::size_t position)
{
    return "(" + std::string(what) + " at character " + std::to_string(position + 1) + ")";
}

std::string_view pattern_error_text(masstools::PatternListError error)
{
    switch (error) {
    case masstools::PatternListError::none: break;
    case masstools::PatternListError::empty: return "no peak but M";
    case masstools::PatternListError::bad_label: return "a label other than M, M+k or M-k";
    case masstools::PatternListError::bad_value: return "expected label:percent with a number of 0 or more";
    case masstools::PatternListError::duplicate: return "a peak given twice";
    case masstools::PatternListError::zero_reference: return "M given as 0";
    }
    return "unreadable";
}

std::string_view formula_error_text(masstools::CompositionError error)
{
    switch (error) {
    case masstools::CompositionError::none: break;
    case masstools::CompositionError::empty: return "nothing to read";
    case masstools::CompositionError::unknown_element: return "not an element of the search";
    case masstools::CompositionError::bad_count: return "atom count above 2147483646";
    case masstools::CompositionError::bad_syntax: return "unexpected text";
    }
    return "unreadable";
}

bool read_order(std::string_view name, masstools::CandidateOrder& order)
{
    using masstools::CandidateOrder;
    for (const CandidateOrder o : {CandidateOrder::search, CandidateOrder::score, CandidateOrder::error,
                                   CandidateOrder::mass})
        if (name == order_name(o)) {
            order = o;
            return true;
        }
    return false;
}

// The table of --ion-table: read whole, at most MAX_ION_TABLE_BYTES.
bool read_ion_table(Run& run, const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    std::string text;
    bool read = file != nullptr;
    if (read) {
        char block[4096];
        std::size_t n = 0;
        while (text.size() <= MAX_ION_TABLE_BYTES && (n = std::fread(block, 1, sizeof block, file)) > 0)
            text.append(block, n);
        read = std::ferror(file) == 0;
        std::fclose(file);
    }
    if (!read)
        return refuse(run, "ion-table", path, "cannot be read");
    if (text.size() > MAX_ION_TABLE_BYTES)
        return refuse(run, "ion-table", path, "is larger than 1 MiB");
    masstools::IonListResult table = masstools::parse_ion_table(text);
    if (table.error.error != masstools::IonError::none) {
        // The line at fault, quoted as it stands.
        std::size_t start = 0;
        for (std::size_t line = 1; line < table.error.line; ++line)
            start = text.find('\n', start) + 1;
        std::string line = text.substr(start, text.find('\n', start) - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = printable(path) + " line " + std::to_string(table.error.line);
        std::fprintf(run.err, "Option --ion-table: %s: '%s' is not an ion type %s.\n", where.c_str(),
                     printable(line.c_str(), true).c_str(),
                     at_character(masstools::ion_error_text(table.error.error), table.error.position).c_str());
        return false;
    }
    if (table.ions.empty())
        return refuse(run, "ion-table", path, "holds no ion type");
    run.table = std::move(table.ions);
    return true;
}

// The options of the ion layer, each read whole or refused. --ion is read once the options
// are all in, as it may name an ion type of a table given after it.
bool read_ion_option(Run& run, std::string_view name, const char* text)
{
    if (name == "explain") {
        const masstools::CompositionResult formula = masstools::parse_composition(text);
        if (formula.error != masstools::CompositionError::none)
            return refuse(run, name, text,
                          "is not a formula " + at_character(formula_error_text(formula.error), formula.position));
        run.explained = formula.counts;
        return true;
    }
    run.ion_run = true;
    if (name == "ppm") {
        double ppm = 0.0;
        if (masstools::cli::read_real(text, ppm) != NumberRead::whole || !std::isfinite(ppm) || ppm < 0.0)
            return refuse(run, name, text, "is not a non-negative number");
        run.ppm = ppm;
        run.unit = masstools::ToleranceUnit::ppm;
        return true;
    }
    if (name == "ion") {
        run.ion_lists.emplace_back(text);
        return true;
    }
    if (name == "ion-table")
        return read_ion_table(run, text);
    if (name == "pattern") {
        masstools::PatternListResult pattern = masstools::parse_pattern_list(text);
        if (pattern.error != masstools::PatternListError::none)
            return refuse(run, name, text,
                          "is not a pattern " + at_character(pattern_error_text(pattern.error), pattern.position));
        run.ions.pattern = std::move(pattern.peaks);
        run.ions.scored = true;
        return true;
    }
    if (name == "sort") {
        if (!read_order(text, run.ions.order))
            return refuse(run, name, text, "is not search, score, error or mass");
        return true;
    }
    return false;
}

// The ion types of every --ion, each list against the table; no name twice.
bool read_ion_lists(Run& run)
{
    std::vector<masstools::IonType>& ions = run.ions.ions;
    for (const std::string& text : run.ion_lists) {
        const char* what = text.find(',') == std::string::npos ? "is not an ion type " : "is not a list of ion types ";
        masstools::IonListResult list = masstools::parse_ion_list(text, run.table);
        if (list.error.error != masstools::IonError::none)
            return refuse(run, "ion", text.c_str(),
                          what + at_character(masstools::ion_error_text(list.error.error), list.error.position));
        for (masstools::IonType& ion : list.ions) {
            for (const masstools::IonType& known : ions)
                if (known.name == ion.name)
                    return refuse(run, "ion", text.c_str(),
                                  what + at_character(masstools::ion_error_text(masstools::IonError::duplicate),
                                                      text.find(ion.name)));
            ions.push_back(std::move(ion));
        }
    }
    return true;
}

// The settings of the ion layer, once every option is read: the ion types (--ion, else the
// table, else the molecule with the charge of -p or -n), the window and the ranges.
bool finish_ion_settings(Run& run)
{
    IonSettings& s = run.ions;
    s.ranges = run.request.ranges;
    s.tolerance = run.unit == masstools::ToleranceUnit::ppm
                      ? masstools::Tolerance{run.ppm, masstools::ToleranceUnit::ppm}
                      : masstools::Tolerance{run.request.tolerance_mmu, masstools::ToleranceUnit::mmu};
    if (!read_ion_lists(run))
        return false;
    if (s.ions.empty())
        s.ions = run.table.empty() ? std::vector{masstools::molecule_ion(static_cast<int>(run.request.charge))}
                                   : run.table;
    if (s.order == masstools::CandidateOrder::score && !s.scored) {
        std::fputs("Option --sort: 'score' needs --pattern.\n", run.err);
        return false;
    }
    return true;
}

// A whole number of threads from 1 to MAX_JOBS, nothing else.
bool read_jobs(const char* text, long& jobs)
{
    if (*text < '1' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    jobs = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && jobs <= MAX_JOBS;
}

int run_emfind(Run& run, int argc, char* argv[])
{
    double measured = 0.0;
    masstools::cli::OptionScanner scanner(argc, argv, OPTIONS, run.err);
    for (;;) {
        const masstools::cli::ScanResult option = scanner.next();
        if (option.status == masstools::cli::ScanStatus::end)
            break;
        if (option.status == masstools::cli::ScanStatus::error)
            return usage_error(run);
        const char c = option.entry->letter;
        switch (c) {
        case 'p':
            run.request.charge = +1.0;
            break;
        case 'n':
            run.request.charge = -1.0;
            break;
        case 't':
        case 'm': {
            double value = c == 't' ? run.request.tolerance_mmu : 0.0;
            const NumberRead read = masstools::cli::read_real(option.arg, value);
            if (read != NumberRead::none && !std::isfinite(value)) {
                std::fprintf(run.err, "Option -%c: '%s' is not a finite number.\n", c, option.arg);
                return usage_error(run);
            }
            if (read != NumberRead::whole)
                masstools::cli::warn_read_as(run.err, run.program, std::string("option -") + c, option.arg,
                                             masstools::cli::shortest_text(value));
            if (c == 't') {
                run.request.tolerance_mmu = value;
                run.unit = masstools::ToleranceUnit::mmu;
            } else {
                measured = value;
                run.mass_given = true;
            }
            break;
        }
        case 'c':
            run.comment = comment_text(option.arg);
            break;
        case 'j':
            if (!read_jobs(option.arg, run.jobs)) {
                std::fprintf(run.err, "Option -j: '%s' is not a whole number from 1 to %ld.\n", option.arg, MAX_JOBS);
                return usage_error(run);
            }
            break;
        case 'h':
            print_help(run);
            return 0;
        case 'v':
            print_version(run);
            return 0;
        case 0:  // options with a long form only
            if (option.entry->long_name == "format") {
                if (!masstools::cli::parse_format(option.arg, run.format)) {
                    std::fprintf(run.err, "Option --format: '%s' is not text, tsv or json.\n", option.arg);
                    return usage_error(run);
                }
            } else if (!read_ion_option(run, option.entry->long_name, option.arg)) {
                return usage_error(run);
            }
            break;
        default: {
            const int row = range_row(c);
            if (row < 0)
                return usage_error(run);
            if (!read_range(run, c, run.request.ranges[static_cast<std::size_t>(row)], option.arg)) {
                std::fprintf(run.err, "Option -%c: atom counts must lie between 0 and %d.\n", c, MAX_ATOM_COUNT);
                return usage_error(run);
            }
        }
        }
    }

    if (!finish_ion_settings(run))
        return usage_error(run);
    // A single search, -m or at the console, runs on the -j threads; a list on one each.
    run.searcher = make_mass_search(run, run.out, static_cast<int>(run.jobs));
    run.searcher->set_label(run.comment);
    const int operand = scanner.index();
    const char* list = operand < argc && argv[operand] != nullptr ? argv[operand]
                       : scanner.ended_at_dash()                  ? "-"
                                                                  : nullptr;
    // The data formats never prompt: without a list or a mass they read standard input.
    if (list == nullptr && !run.mass_given && run.format != Format::text)
        list = "-";
    if (list != nullptr)
        return process_mass_file(run, list);
    print_run_header(run);
    if (run.mass_given) {
        search(run, measured);
        return 0;
    }
    while (prompt_for_mass(run, measured)) {
        search(run, measured);
        std::fputs("\n", run.out);
        if (output_failed(run.out))
            break;
    }
    return 0;
}

}  // namespace

std::span<const OptionEntry> emfind_options()
{
    return OPTIONS;
}

std::size_t strip_line_end(char* line)
{
    const std::size_t n = std::strcspn(line, "\r\n");
    line[n] = '\0';
    return n;
}

int emfind_main(int argc, char* argv[], std::FILE* in, std::FILE* out, std::FILE* err, Program program)
{
    const char* name = program == Program::emfind ? "emfind" : "emfind-count";
    Run run;
    run.program = argc > 0 && argv[0] != nullptr ? argv[0] : name;
    run.kind = program;
    run.in = in;
    run.out = out;
    run.err = err;
    return finish_output(run_emfind(run, argc, argv), out, err);
}

}  // namespace emfind
