// The MGF reader on any bytes, and the choice of a format by content with the reader it
// picks: see spectra_checks.h for what they must hold.
#include "masstools/spectra.h"
#include "spectra_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_reader(data, size, [](std::istream& in, CheckingSink& sink) { masstools::read_mgf(in, "fuzz", sink); });
    check_reader(data, size, [](std::istream& in, CheckingSink& sink) { masstools::read_spectra(in, "fuzz", sink); });
    return 0;
}
