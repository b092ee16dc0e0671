// emfind --spectra: every MS/MS spectrum of the files read, its precursor's candidates
// ranked and printed in reading order; bad entries named on standard error and skipped.
#pragma once

#include "settings.h"

namespace emfind {

// 0 when every spectrum was answered, 1 when one was skipped or a file could not be read.
int run_spectra(const Io& io, const Settings& settings);

}  // namespace emfind
