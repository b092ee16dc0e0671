// mzML in a build without pugixml or zlib (the page's): the file is a problem of its own,
// and the text formats are read as everywhere.
#include <istream>
#include <string>

#include "masstools/spectra.h"
#include "spectra/entry.h"
#include "spectra/readers.h"

namespace masstools {

namespace detail {

void read_mzml_text(std::string, std::string_view source, SpectrumSink& sink)
{
    Entry(source, sink).stray(0, "mzML is not available in this build");
}

}  // namespace detail

void read_mzml(std::istream&, std::string_view source, SpectrumSink& sink)
{
    detail::read_mzml_text({}, source, sink);
}

}  // namespace masstools
