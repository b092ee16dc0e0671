// The notations of measured peaks and resolving power, chosen by the first byte: 'r' a
// resolution ("60000@200"), 'a' an analyser, 'w' a peak width, 'l' a peak list, anything
// else a peak file. A read value is within its documented range and a read peak list gives
// finite centroids, profile and score; a refused one keeps nothing and names a place in
// the text.
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "masstools/formula_parser.h"
#include "masstools/peak_list.h"
#include "fuzz_support.h"

namespace {

using namespace masstools;

void check_model(const ResolutionParse& r, std::size_t size)
{
    if (r.error != ResolutionError::none) {
        require(r.position <= size);
        return;
    }
    const ResolutionModel& m = r.model;
    require(m.fixed_fwhm > 0.0 ? m.fixed_fwhm >= MIN_FWHM && m.fixed_fwhm <= MAX_FWHM
                               : m.resolving_power > 0.0 && m.resolving_power <= MAX_RESOLVING_POWER &&
                                     std::isfinite(m.reference_mz) && m.reference_mz > 0.0);
    for (const double mz : {1e-9, 1.0, 200.0, 5e4, 1e7}) {
        const double w = fwhm_at(m, mz);
        require(std::isfinite(w) && w > 0.0);
    }
}

void check_peaks(const PeakListResult& r, std::size_t size, bool file)
{
    if (r.error != PeakListError::none) {
        require(r.peaks.empty() && r.position <= size);
        require(file || r.line == 0);
        return;
    }
    require(!r.peaks.empty());
    bool any = false;
    for (std::size_t i = 0; i < r.peaks.size(); ++i) {
        const MeasuredPeak& p = r.peaks[i];
        require(std::isfinite(p.mz) && p.mz > 0.0 && std::isfinite(p.intensity) && p.intensity >= 0.0);
        require(i == 0 || r.peaks[i - 1].mz <= p.mz);
        any = any || p.intensity > 0.0;
    }
    require(any);

    static const CentroidPattern computed = [] {
        const ElementTable table;
        return centroid_pattern(parse_formula("C15H20O3S", table).formula, table,
                                resolving_power(60000, 200, Analyser::orbitrap));
    }();
    const ExactScore score = exact_pattern_score(computed.centroids, r.peaks);
    require(score.score >= 0.0 && score.score <= 1.0);
    require(score.matched + score.unexplained == r.peaks.size());
    // As the ion run scores, peaks matched up to three tolerances away.
    const ExactScore wider = exact_pattern_score(computed.centroids, r.peaks, {5.0, 1.0, 3.0});
    require(wider.score >= 0.0 && wider.score <= 1.0);
    require(wider.matched + wider.unexplained == r.peaks.size());

    // The measured peaks as sticks, as a profile of them would be drawn.
    if (r.peaks.size() > 256)
        return;
    std::vector<MzStick> sticks;
    for (const MeasuredPeak& p : r.peaks)
        sticks.push_back(MzStick{p.mz, p.intensity});
    const ResolutionModel model = resolving_power(20000);
    for (const Centroid& c : centroid_sticks(sticks, model))
        require(c.count > 0 && c.percent <= 100.0 + 1e-9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0]) {
    case 'r':
        check_model(parse_resolution(text), text.size());
        break;
    case 'a': {
        Analyser analyser = Analyser::tof;
        const ResolutionParse r = parse_analyser(text, analyser);
        require(r.error == ResolutionError::none || r.position <= text.size());
        break;
    }
    case 'w':
        check_model(parse_fwhm(text), text.size());
        break;
    case 'l':
        check_peaks(parse_peak_list(text), text.size(), false);
        break;
    default:
        check_peaks(parse_peak_file(text), text.size(), true);
        break;
    }
    return 0;
}
