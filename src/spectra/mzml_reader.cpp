// mzML: every <spectrum> of the run, MS1 scans included (ms_level 1, no precursor), with the
// first precursor's selected ion. The peaks are the m/z and intensity arrays: base64 of
// little-endian 32- or 64-bit floats, zlib-compressed or not. pugixml loads the whole
// document, so this reader's memory follows the file, unlike the text formats'. A damaged
// document still gives the spectra that end before the damage.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>
#include <zlib.h>

#include "masstools/spectra.h"
#include "spectra/entry.h"
#include "spectra/readers.h"

namespace masstools {

namespace detail {

namespace {

// The controlled-vocabulary terms the reader looks at.
constexpr std::string_view MS_LEVEL = "MS:1000511";
constexpr std::string_view POSITIVE_SCAN = "MS:1000130";
constexpr std::string_view NEGATIVE_SCAN = "MS:1000129";
constexpr std::string_view SCAN_START_TIME = "MS:1000016";
constexpr std::string_view SECOND = "UO:0000010";
constexpr std::string_view MINUTE = "UO:0000031";
constexpr std::string_view MILLISECOND = "UO:0000028";
constexpr std::string_view SELECTED_ION_MZ = "MS:1000744";
constexpr std::string_view CHARGE_STATE = "MS:1000041";
constexpr std::string_view PEAK_INTENSITY = "MS:1000042";
constexpr std::string_view MZ_ARRAY = "MS:1000514";
constexpr std::string_view INTENSITY_ARRAY = "MS:1000515";
constexpr std::string_view FLOAT_32 = "MS:1000521";
constexpr std::string_view FLOAT_64 = "MS:1000523";
constexpr std::string_view ZLIB = "MS:1000574";
constexpr std::string_view NO_COMPRESSION = "MS:1000576";
// Other encodings of an array: integers, numpress, the truncating and predicting ones that
// zlib wraps (read as plain zlib, they would give wrong numbers).
constexpr std::string_view UNSUPPORTED[] = {"MS:1000519", "MS:1000522", "MS:1002312", "MS:1002313",
                                            "MS:1002314", "MS:1002746", "MS:1002747", "MS:1002748",
                                            "MS:1003088", "MS:1003089", "MS:1003090"};

// A run's referenceableParamGroups by id: writers put a spectrum's or an array's common
// cvParams (MS level, polarity, float width, compression) in one and refer to it.
using ParamGroups = std::vector<std::pair<std::string_view, pugi::xml_node>>;

ParamGroups param_groups(pugi::xml_node mzml)
{
    ParamGroups groups;
    for (const pugi::xml_node group : mzml.child("referenceableParamGroupList").children("referenceableParamGroup"))
        groups.emplace_back(group.attribute("id").value(), group);
    return groups;
}

// The cvParam of node with this accession, its own or in a group it refers to, or an empty node.
pugi::xml_node cv_param(pugi::xml_node node, std::string_view accession, const ParamGroups& groups)
{
    for (const pugi::xml_node p : node.children("cvParam"))
        if (accession == p.attribute("accession").value())
            return p;
    for (const pugi::xml_node ref : node.children("referenceableParamGroupRef")) {
        const std::string_view id = ref.attribute("ref").value();
        for (const auto& [name, group] : groups)
            if (name == id)
                for (const pugi::xml_node p : group.children("cvParam"))
                    if (accession == p.attribute("accession").value())
                        return p;
    }
    return {};
}

bool base64_decode(std::string_view text, std::vector<unsigned char>& bytes)
{
    bytes.clear();
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=')
            ++padding;
        else if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        else
            return false;
        if (value < 0)
            continue;
        if (padding > 0)
            return false;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<unsigned char>(bits >> held));
        }
    }
    return padding <= 2 && held < 6;
}

// At most limit bytes inflated from a zlib stream; false on bad data or more than limit.
bool inflate_bytes(const std::vector<unsigned char>& in, std::size_t limit, std::vector<unsigned char>& out)
{
    out.clear();
    if (in.size() >= (std::size_t{1} << 32))
        return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    unsigned char chunk[1 << 14];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (out.size() > limit)
            status = Z_DATA_ERROR;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END;
}

double little_endian_real(const unsigned char* at, std::size_t width)
{
    std::uint64_t bits = 0;
    for (std::size_t i = width; i-- > 0;)
        bits = (bits << 8) | at[i];
    if (width == 4)
        return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    return std::bit_cast<double>(bits);
}

struct ArrayBuffers {
    std::vector<unsigned char> encoded;
    std::vector<unsigned char> decoded;
    std::vector<double> mz;
    std::vector<double> intensity;
};

// One binaryDataArray into values (count of them); an empty message when it went well.
std::string read_array(pugi::xml_node array, std::size_t count, const ParamGroups& groups, ArrayBuffers& buffers,
                       std::vector<double>& values)
{
    for (const std::string_view term : UNSUPPORTED)
        if (cv_param(array, term, groups))
            return "unsupported array encoding " + std::string(term);
    const bool f64 = cv_param(array, FLOAT_64, groups), f32 = cv_param(array, FLOAT_32, groups);
    if (f64 && f32)
        return "array with two float widths";
    const std::size_t width = f64 ? 8 : f32 ? 4 : 0;
    if (width == 0)
        return "array without its float width";
    const bool zlib = cv_param(array, ZLIB, groups), none = cv_param(array, NO_COMPRESSION, groups);
    if (zlib && none)
        return "array with two compressions";
    if (!zlib && !none)
        return "array without its compression";
    if (array.attribute("arrayLength"))
        count = array.attribute("arrayLength").as_ullong();
    const std::string_view text = array.child("binary").child_value();
    if (!base64_decode(text, buffers.encoded))
        return "array is not base64";
    // The decoded bytes bound what a count may ask for before anything is allocated for it.
    const std::size_t limit = zlib ? std::max<std::size_t>(buffers.encoded.size(), 1) * 1032 : buffers.encoded.size();
    if (count > limit / width)
        return "array is shorter than its length";
    const std::vector<unsigned char>* bytes = &buffers.encoded;
    if (zlib) {
        if (!inflate_bytes(buffers.encoded, count * width, buffers.decoded))
            return "array is not zlib data of its length";
        bytes = &buffers.decoded;
    }
    if (bytes->size() != count * width)
        return "array is not as long as its length";
    values.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = little_endian_real(bytes->data() + i * width, width);
    return {};
}

// Line numbers of offsets given in increasing order.
class LineCounter {
public:
    explicit LineCounter(const std::string& text) : text_(text) {}
    std::size_t line_at(std::ptrdiff_t offset)
    {
        const std::size_t to = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), text_.size());
        if (to < at_) {
            at_ = 0;
            line_ = 1;
        }
        line_ += static_cast<std::size_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                                                     text_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
        at_ = to;
        return line_;
    }

private:
    const std::string& text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

// A scan start time in seconds, from seconds, minutes or milliseconds (by unit accession, else
// by unit name; seconds when no unit is named); none for another unit.
std::optional<double> retention_seconds(pugi::xml_node time, double value)
{
    const std::string_view accession = time.attribute("unitAccession").value();
    const std::string_view name = time.attribute("unitName").value();
    const auto is = [&](std::string_view unit, std::string_view unit_name) {
        return accession == unit || (accession.empty() && name == unit_name);
    };
    if (is(SECOND, "second") || (accession.empty() && name.empty()))
        return value;
    if (is(MINUTE, "minute"))
        return value * 60.0;
    if (is(MILLISECOND, "millisecond"))
        return value / 1000.0;
    return std::nullopt;
}

void read_spectrum(pugi::xml_node node, const ParamGroups& groups, Entry& entry, std::size_t line,
                   ArrayBuffers& buffers)
{
    Spectrum& s = entry.spectrum();
    s.title = node.attribute("id").value();
    const std::string_view id = s.title;
    if (const std::size_t scan = id.find("scan="); scan != std::string_view::npos)
        s.scans = id.substr(scan + 5, id.find(' ', scan) - (scan + 5));
    if (const pugi::xml_node level = cv_param(node, MS_LEVEL, groups)) {
        if (!read_ms_level(level.attribute("value").value(), s.ms_level))
            return entry.fail(line, "MS level is not readable");
    }
    s.polarity = cv_param(node, POSITIVE_SCAN, groups)   ? Polarity::positive
                 : cv_param(node, NEGATIVE_SCAN, groups) ? Polarity::negative
                                                         : Polarity::unknown;
    std::string message;
    if (const pugi::xml_node time = cv_param(node.child("scanList").child("scan"), SCAN_START_TIME, groups)) {
        double value = 0.0;
        if (!read_real(time.attribute("value").value(), "retention time", value, message))
            return entry.fail(line, message);
        s.retention_time = retention_seconds(time, value);
        if (!s.retention_time)
            return entry.fail(line, "retention time in an unknown unit");
    }
    const pugi::xml_node ion =
        node.child("precursorList").child("precursor").child("selectedIonList").child("selectedIon");
    if (const pugi::xml_node mz = cv_param(ion, SELECTED_ION_MZ, groups)) {
        entry.read_precursor(mz.attribute("value").value(), line);
        if (entry.failed())
            return;
    }
    if (const pugi::xml_node z = cv_param(ion, CHARGE_STATE, groups)) {
        int charge = 0;
        bool signed_charge = false;
        if (!read_charge(z.attribute("value").value(), charge, signed_charge))
            return entry.fail(line, "charge is not readable");
        // mzML writes the charge state unsigned; the scan's polarity gives its sign.
        entry.set_charge(s.polarity == Polarity::negative && charge > 0 ? -charge : charge, signed_charge);
    }
    if (const pugi::xml_node intensity = cv_param(ion, PEAK_INTENSITY, groups)) {
        if (!read_real(intensity.attribute("value").value(), "precursor intensity", s.precursor_intensity, message))
            return entry.fail(line, message);
    }
    const std::size_t count = node.attribute("defaultArrayLength").as_ullong();
    bool have_mz = false;
    bool have_intensity = false;
    for (const pugi::xml_node array : node.child("binaryDataArrayList").children("binaryDataArray")) {
        const bool is_mz = cv_param(array, MZ_ARRAY, groups);
        if (!is_mz && !cv_param(array, INTENSITY_ARRAY, groups))
            continue;
        bool& have = is_mz ? have_mz : have_intensity;
        if (have)
            return entry.fail(line, is_mz ? "two m/z arrays" : "two intensity arrays");
        message = read_array(array, count, groups, buffers, is_mz ? buffers.mz : buffers.intensity);
        if (!message.empty())
            return entry.fail(line, message);
        have = true;
    }
    if (!have_mz || !have_intensity) {
        if (count > 0)
            entry.fail(line, "spectrum without its m/z or intensity array");
        return;
    }
    if (buffers.mz.size() != buffers.intensity.size())
        return entry.fail(line, "m/z and intensity arrays differ in length");
    for (std::size_t i = 0; i < buffers.mz.size(); ++i) {
        const MeasuredPeak peak{buffers.mz[i], buffers.intensity[i] + 0.0};
        if (!check_peak(peak, message))
            return entry.fail(line, message);
        s.peaks.push_back(peak);
    }
}

// The document's mzML elements: one, bare or in indexedmzML, or several where documents were
// joined end to end.
std::vector<pugi::xml_node> mzml_elements(const pugi::xml_document& document)
{
    std::vector<pugi::xml_node> found;
    for (const pugi::xml_node node : document.children()) {
        const std::string_view name = node.name();
        if (name == "mzML")
            found.push_back(node);
        else if (name == "indexedmzML" && node.child("mzML"))
            found.push_back(node.child("mzML"));
    }
    return found;
}

}  // namespace

void read_mzml_text(std::string text, std::string_view source, SpectrumSink& sink)
{
    Entry entry(source, sink);
    LineCounter lines(text);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    // pugixml keeps what it parsed before a fault: a spectrum whose end tag comes before the
    // fault is whole and is read.
    const std::ptrdiff_t whole_before = parsed ? std::numeric_limits<std::ptrdiff_t>::max() : parsed.offset;
    const std::vector<pugi::xml_node> runs = mzml_elements(document);
    if (runs.empty() && parsed) {
        entry.stray(0, "no mzML element");
        return;
    }
    ArrayBuffers buffers;
    for (const pugi::xml_node mzml : runs) {
        const ParamGroups groups = param_groups(mzml);
        for (const pugi::xml_node node : mzml.child("run").child("spectrumList").children("spectrum")) {
            const std::ptrdiff_t start = node.offset_debug();
            if (!parsed) {
                const std::size_t end =
                    text.find("</spectrum>", static_cast<std::size_t>(std::max<std::ptrdiff_t>(start, 0)));
                if (end == std::string::npos || static_cast<std::ptrdiff_t>(end) >= whole_before)
                    break;
            }
            entry.begin(lines.line_at(start));
            read_spectrum(node, groups, entry, entry.spectrum().line, buffers);
            entry.end();
        }
    }
    if (!parsed)
        entry.stray(lines.line_at(parsed.offset), std::string("not well-formed XML: ") + parsed.description());
}

}  // namespace detail

void read_mzml(std::istream& in, std::string_view source, SpectrumSink& sink)
{
    detail::read_mzml_text(std::string(std::istreambuf_iterator<char>(in), {}), source, sink);
}

}  // namespace masstools
