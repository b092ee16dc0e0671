// Fields of the machine-readable formats (TSV, CSV and JSON Lines), appended to a line being
// built: numbers that read back to the same value, and text escaped for each format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "masstools/named_values.h"

namespace masstools::cli {

// The output formats of the programs; text is each program's classic report, svg isotope's plot.
enum class Format { text, tsv, json, csv, svg };

inline constexpr masstools::Named<Format> FORMAT_NAMES[] = {
    {"text", Format::text}, {"tsv", Format::tsv}, {"csv", Format::csv}, {"json", Format::json}};
// isotope's: the same and the plot.
inline constexpr masstools::Named<Format> PLOT_FORMAT_NAMES[] = {
    {"text", Format::text}, {"tsv", Format::tsv}, {"csv", Format::csv}, {"json", Format::json}, {"svg", Format::svg}};

// Their words, for the option rows.
inline constexpr auto FORMAT_WORDS = masstools::names_of(FORMAT_NAMES);
inline constexpr auto PLOT_FORMAT_WORDS = masstools::names_of(PLOT_FORMAT_NAMES);

// The format of FORMAT_NAMES named by name; false for any other name.
bool parse_format(std::string_view name, Format& format);

// A format of delimited rows: its separator, and how it writes a text field (a label, an
// ion name, a formula as given) so that the field never splits a row. Each program's
// delimited printer lays out its rows once for all of them.
struct Delimiter {
    char separator;
    void (*append_field)(std::string& line, std::string_view text);
};

// The delimiter of tsv and csv; none for a format that writes its records itself.
std::optional<Delimiter> delimiter_of(Format format);

// The fewest digits that read back to the same value, as in 180.0634, 5, -0.0013, 1e-07.
// A float reads back to the same float. Never NaN or an infinity here: callers print those
// as a missing value.
void append_number(std::string& line, double value);
void append_number(std::string& line, float value);
void append_number(std::string& line, std::int64_t value);
void append_number(std::string& line, std::uint64_t value);
void append_number(std::string& line, int value);
// The same in JSON, where a NaN or an infinity (a value computed past the largest double
// from extreme options) is null: JSON has no such number.
void append_json_number(std::string& line, double value);
void append_json_number(std::string& line, float value);
void append_json_number(std::string& line, std::int64_t value);
void append_json_number(std::string& line, std::uint64_t value);
void append_json_number(std::string& line, int value);

// A JSON string with its quotes; bytes that are not UTF-8 become U+FFFD.
void append_json_string(std::string& line, std::string_view text);

// A TSV field: a backslash, tab, line feed or carriage return is written \\, \t, \n or \r,
// so a field never splits a row.
void append_tsv_field(std::string& line, std::string_view text);

// A CSV field: in double quotes, each quote doubled, when it holds a comma, a quote, a
// carriage return or a line feed; as it is otherwise.
void append_csv_field(std::string& line, std::string_view text);

}  // namespace masstools::cli
