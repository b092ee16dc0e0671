#include "data_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using masstools::cli::Format;

// A CSV field is quoted exactly when it holds a comma, a quote, a CR or an LF; a quote in
// it is doubled. Anything else, a tab or a backslash among them, is written as it is.
TEST(CsvField, QuotedWhereRfc4180NeedsIt)
{
    const struct Case {
        const char* text;
        const char* field;
    } cases[] = {
        {"", ""},
        {"glucose", "glucose"},
        {"run 2", "run 2"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\r", "\"cr\r\""},
        {"tab\there", "tab\there"},
        {"back\\slash", "back\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        std::string line = "x,";
        masstools::cli::append_csv_field(line, c.text);
        EXPECT_EQ(line, std::string("x,") + c.field) << c.text;
    }
}

TEST(FormatName, EachFormatByItsNameAndNoOther)
{
    const struct Case {
        const char* name;
        bool known;
        Format format;
    } cases[] = {
        {"text", true, Format::text}, {"tsv", true, Format::tsv},  {"json", true, Format::json},
        {"csv", true, Format::csv},   {"CSV", false, Format::text}, {"csv ", false, Format::text},
        {"", false, Format::text},    {"xml", false, Format::text},
    };
    for (const Case& c : cases) {
        Format format = Format::text;
        EXPECT_EQ(masstools::cli::parse_format(c.name, format), c.known) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
    }
}

}  // namespace
