/*
 * Builds the text of report lines by appending to a std::string. Integers go through std::to_chars
 * and reals through shortest_chars. JSON writes non-finite reals as null and escapes strings
 * through nlohmann::json. delimiter_of gives TSV and CSV their separator and the matching field
 * appender.
 */
#include "data_text.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "float_text.h"

namespace masstools::cli {

namespace {

template <typename T>
void append_chars(std::string& line, T value)
{
    // 32 chars fit any 64-bit integer in decimal: at most 20 digits plus a sign.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    line.append(text, end);
}

template <typename T>
void append_real(std::string& line, T value)
{
    char text[48];
    line.append(text, shortest_chars(text, text + sizeof text, value));
}

}  // namespace

bool parse_format(std::string_view name, Format& format)
{
    // If the name is unknown, format is left unchanged and the function returns false.
    const std::optional<Format> named = masstools::value_named<Format>(FORMAT_NAMES, name);
    if (named)
        format = *named;
    return named.has_value();
}

std::optional<Delimiter> delimiter_of(Format format)
{
    switch (format) {
    case Format::tsv: return Delimiter{'\t', append_tsv_field};
    case Format::csv: return Delimiter{',', append_csv_field};
    case Format::text:
    case Format::json:
    case Format::svg: break;
    }
    // Text, JSON and SVG are not delimited, so callers get no delimiter for them.
    return std::nullopt;
}

void append_number(std::string& line, double value) { append_real(line, value); }
void append_number(std::string& line, float value) { append_real(line, value); }
void append_number(std::string& line, std::int64_t value) { append_chars(line, value); }
void append_number(std::string& line, std::uint64_t value) { append_chars(line, value); }
void append_number(std::string& line, int value) { append_chars(line, value); }

namespace {

template <class Real>
void append_json_real(std::string& line, Real value)
{
    // JSON has no form for NaN or infinity, so these are written as null.
    if (std::isfinite(value))
        append_real(line, value);
    else
        line += "null";
}

}  // namespace

void append_json_number(std::string& line, double value) { append_json_real(line, value); }
void append_json_number(std::string& line, float value) { append_json_real(line, value); }
void append_json_number(std::string& line, std::int64_t value) { append_chars(line, value); }
void append_json_number(std::string& line, std::uint64_t value) { append_chars(line, value); }
void append_json_number(std::string& line, int value) { append_chars(line, value); }

void append_json_string(std::string& line, std::string_view text)
{
    // The library's escaping and UTF-8 check; labels are short and come once per search.
    line += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void append_tsv_field(std::string& line, std::string_view text)
{
    // Each special character becomes a two-character escape: a tab becomes a backslash and "t".
    // The backslash itself is doubled so the escape can be undone.
    for (const char c : text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
        }
    }
}

void append_csv_field(std::string& line, std::string_view text)
{
    // The field is quoted only if it contains a comma, a quote, CR or LF. Inside the quotes each
    // quote is doubled, so ab"c becomes "ab""c".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += text;
        return;
    }
    line += '"';
    for (const char c : text) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

}  // namespace masstools::cli
