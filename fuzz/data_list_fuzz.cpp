// Standard input as a mass list for emfind and emfind-count in the data formats, and as a
// formula list for isotope: on one thread and on three the output must be the same bytes,
// every JSON line must parse, every CSV record has the header's number of fields, and the
// status is 0 or 1. The first byte picks the format.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "emfind_driver.h"
#include "fuzz_support.h"
#include "isotope_driver.h"

namespace {

struct Run {
    int status;
    std::string out;
    std::string err;
};

template <typename Main>
Run capture(const std::uint8_t* data, std::size_t size, Main run_main)
{
    std::string buffer;
    std::FILE* in = open_input(data, size, buffer);
    char* out_text = nullptr;
    char* err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    const int status = run_main(in, out, err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    Run r{status, std::string(out_text, out_size), std::string(err_text, err_size)};
    std::free(out_text);
    std::free(err_text);
    require(r.status == 0 || r.status == 1);
    return r;
}

// Every line a JSON object; without the milliseconds, which differ from run to run.
std::string json_without_time(const std::string& text)
{
    std::istringstream lines(text);
    std::string line, all;
    while (std::getline(lines, line)) {
        nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        require(object.is_object());
        object.erase("elapsed_ms");
        all += object.dump() + "\n";
    }
    return all;
}

// Reads text as RFC 4180 records ("\n" line ends): each must have as many fields as the
// header, so that no label's quoting split or joined a record.
void require_even_csv(const std::string& text)
{
    std::size_t fields = 1, header = 0;
    bool quoted = false, first = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            require(i == 0 || text[i - 1] == ',' || text[i - 1] == '\n');
            quoted = true;
        } else if (c == ',') {
            ++fields;
        } else if (c == '\n') {
            if (first)
                header = fields;
            require(fields == header);
            first = false;
            fields = 1;
        }
    }
    require(!quoted && (text.empty() || text.back() == '\n'));
}

// isotope folds one atom at a time: every number of the input, added up, bounds the atoms.
bool few_atoms(const std::uint8_t* data, std::size_t size)
{
    long total = 0, number = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] >= '0' && data[i] <= '9') {
            number = std::min(number * 10 + (data[i] - '0'), 1'000'000'000L);
        } else {
            total += number;
            number = 0;
        }
    }
    return total <= 5000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool json = data[0] % 2 == 0;
    const bool csv = !json && (data[0] & 4) != 0;
    const emfind::Program program = data[0] % 4 < 2 ? emfind::Program::emfind : emfind::Program::emfind_count;
    ++data;
    --size;

    char name[] = "emfind", format[16], c[] = "-C0-3", h[] = "-H0-6", n[] = "-N0-2", o[] = "-O0-2", dash[] = "-";
    std::snprintf(format, sizeof format, "--format=%s", json ? "json" : csv ? "csv" : "tsv");
    char one[] = "-j1", three[] = "-j3";
    Run runs[2];
    for (int k = 0; k < 2; ++k) {
        char* argv[] = {name, format, k == 0 ? one : three, c, h, n, o, dash, nullptr};
        runs[k] = capture(data, size, [&](std::FILE* in, std::FILE* out, std::FILE* err) {
            return emfind::emfind_main(8, argv, in, out, err, program);
        });
    }
    require(runs[0].status == runs[1].status && runs[0].err == runs[1].err);
    if (json)
        require(json_without_time(runs[0].out) == json_without_time(runs[1].out));
    else
        require(runs[0].out == runs[1].out);
    if (csv)
        require_even_csv(runs[0].out);

    if (few_atoms(data, size)) {
        PeakBudget budget(1 << 16, 1 << 21);
        char isotope_name[] = "isotope";
        char* argv[] = {isotope_name, format, dash, nullptr};
        const Run r = capture(data, size, [&](std::FILE* in, std::FILE* out, std::FILE* err) {
            return isotope::isotope_main(3, argv, in, out, err, budget);
        });
        if (json)
            json_without_time(r.out);
        if (csv)
            require_even_csv(r.out);
    }
    return 0;
}
