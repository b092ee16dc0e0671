// The page's build has no spectra readers (they need pugixml and zlib): --spectra says so.
#include "spectra_run.h"

namespace emfind {

int run_spectra(const Io& io, const Settings&)
{
    std::fprintf(io.err, "%s: --spectra is not available in this build.\n", io.program);
    return 1;
}

}  // namespace emfind
