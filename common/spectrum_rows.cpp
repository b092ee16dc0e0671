/*
 * Lays out the rows of one ranked spectrum once, then formats them as delimited text or JSON
 * Lines. spectrum_rows fills a single reused vector of RowField in column order and hands a span
 * of it to the callback for each row. Its text fields borrow from the spectrum and ranking, so
 * they hold only during the call. append_spectrum_rows pairs each field with its name from
 * spectrum_columns, whose order must match the order spectrum_rows fills. append_field picks
 * delimiter quoting or JSON encoding by field kind.
 */
#include "spectrum_rows.h"

#include <algorithm>
#include <iterator>

namespace masstools::cli {

namespace {

constexpr std::string_view LEAD_COLUMNS[] = {"spectrum", "title", "precursor_mz", "ion", "rank", "formula", "score"};
constexpr std::string_view TAIL_COLUMNS[] = {"explained_peaks", "peaks", "error_ppm", "limit"};
constexpr std::string_view PEAK_COLUMNS[] = {"peak_mz", "peak_intensity", "fragment", "loss", "peak_error_ppm"};
// Counts the fields before the peak columns, with limit the last of them.
constexpr std::size_t CANDIDATE_FIELDS = std::size(LEAD_COLUMNS) + std::size(SCORE_PART_COLUMNS) + std::size(TAIL_COLUMNS);

RowField text(std::string_view value)
{
    return {RowField::Kind::text, value};
}
RowField real(double value)
{
    return {RowField::Kind::real, {}, value};
}
RowField count(std::size_t value)
{
    return {RowField::Kind::count, {}, 0.0, value};
}

void append_field(std::string& line, Format format, const RowField& field)
{
    switch (field.kind) {
    case RowField::Kind::missing:
        // A missing field is an empty cell in the delimited formats and null in JSON.
        if (!delimiter_of(format))
            line += "null";
        break;
    case RowField::Kind::text:
        if (const std::optional<Delimiter> delimiter = delimiter_of(format))
            delimiter->append_field(line, field.text);
        else
            append_json_string(line, field.text);
        break;
    case RowField::Kind::real:
        // An unscored candidate's score of -inf is null in JSON.
        if (delimiter_of(format))
            append_number(line, field.real);
        else
            append_json_number(line, field.real);
        break;
    case RowField::Kind::count:
        // Counts are written by the same call in every format.
        append_number(line, static_cast<std::uint64_t>(field.count));
        break;
    }
}

}  // namespace

std::vector<std::string_view> spectrum_columns(bool annotate)
{
    std::vector<std::string_view> columns(std::begin(LEAD_COLUMNS), std::end(LEAD_COLUMNS));
    for (const ScorePartColumn& part : SCORE_PART_COLUMNS)
        columns.push_back(part.name);
    columns.insert(columns.end(), std::begin(TAIL_COLUMNS), std::end(TAIL_COLUMNS));
    if (annotate)
        columns.insert(columns.end(), std::begin(PEAK_COLUMNS), std::end(PEAK_COLUMNS));
    return columns;
}

void spectrum_rows(std::size_t number, const Spectrum& spectrum, const SpectrumRanking& ranking, bool annotate,
                   const std::function<void(std::span<const RowField>)>& row)
{
    // The five peak columns are added only with annotate; otherwise the row ends at limit.
    std::vector<RowField> fields(CANDIDATE_FIELDS + (annotate ? std::size(PEAK_COLUMNS) : 0));
    fields[0] = count(number);
    fields[1] = text(spectrum.title);
    fields[2] = real(spectrum.precursor_mz);
    // The spectrum's own ion type shows only on a row without candidates, since each candidate's
    // row overwrites this position with its ion.
    fields[3] = text(spectrum.ion_type);
    // No later step writes this position, so the limit stays on every row of the spectrum.
    if (!ranking.limit.empty())
        fields[CANDIDATE_FIELDS - 1] = text(ranking.limit);
    // With no candidate, a single row goes out with rank through error_ppm missing.
    if (ranking.candidates.empty()) {
        row(fields);
        return;
    }
    for (const RankedCandidate& c : ranking.candidates) {
        // The loop starts at the ion column, because the three columns before it belong to the
        // spectrum.
        std::size_t i = 3;
        fields[i++] = text(c.ion);
        fields[i++] = count(c.rank);
        fields[i++] = text(c.formula);
        fields[i++] = real(c.score);
        for (const ScorePartColumn& part : SCORE_PART_COLUMNS)
            fields[i++] = real(c.parts.*part.value);
        fields[i++] = count(c.explained_peaks);
        fields[i++] = count(c.peaks);
        fields[i++] = real(c.error_ppm);
        // Without annotate the fill covers an empty range, because fields then ends at
        // CANDIDATE_FIELDS.
        if (!annotate || c.annotations.empty()) {
            // No peak of an earlier candidate shows on this one's row.
            std::fill(fields.begin() + CANDIDATE_FIELDS, fields.end(), RowField{});
            row(fields);
            continue;
        }
        // Each annotated peak gets its own row, with the candidate fields repeated, so a candidate
        // with three annotated peaks gives three rows.
        for (const PeakAnnotation& a : c.annotations) {
            std::size_t k = CANDIDATE_FIELDS;
            fields[k++] = real(a.mz);
            fields[k++] = real(a.intensity);
            fields[k++] = text(a.fragment);
            fields[k++] = text(a.loss);
            fields[k++] = real(a.error_ppm);
            row(fields);
        }
    }
}

void append_spectrum_rows(std::string& out, Format format, std::size_t number, const Spectrum& spectrum,
                          const SpectrumRanking& ranking, bool annotate)
{
    const std::vector<std::string_view> columns = spectrum_columns(annotate);
    // A row of the delimited formats, else a JSON object.
    const std::optional<Delimiter> delimiter = delimiter_of(format);
    spectrum_rows(number, spectrum, ranking, annotate, [&](std::span<const RowField> fields) {
        // A JSON object is opened here and closed by the "}\n" below.
        if (!delimiter)
            out += '{';
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out += delimiter ? delimiter->separator : ',';
            if (!delimiter) {
                // columns holds one name per field, since both depend on the same annotate flag.
                append_json_string(out, columns[i]);
                out += ':';
            }
            append_field(out, format, fields[i]);
        }
        out += delimiter ? "\n" : "}\n";
    });
}

}  // namespace masstools::cli
