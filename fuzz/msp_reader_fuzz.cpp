// The MSP reader on any bytes: see spectra_checks.h for what it must hold.
#include "masstools/spectra.h"
#include "spectra_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    check_reader(data, size, [](std::istream& in, CheckingSink& sink) { masstools::read_msp(in, "fuzz", sink); });
    return 0;
}
