#!/usr/bin/env bash
# Writes WORK/spectra.txt, a list of spectra files for the Slurm recipe: public MassBank
# records as they are, and some of them again as MGF (with an MS1 scan among them) and as
# MSP entries, written into WORK/spectra/. The files hold 5, 3 (one each), 3, 5 and 4
# entries, in the list's order: 20, the first of b.mgf and the last of all skipped for a
# fault (a part's spectra are numbered on past the skipped entries of the parts before).
#
#   make-spectra-list.sh WORK SOURCE_ROOT
set -euo pipefail
work=$1 root=$2
records=("$root"/tests/unit/spectra/data/massbank/*.txt)
mkdir -p "$work/spectra"
as_entries() {  # mgf|msp RECORD...
  awk -v format="$1" '
    function key(mgf, msp, value) { print (format == "mgf" ? mgf "=" : msp ": ") value }
    FNR == 1 { peaks = 0; if (format == "mgf") print "BEGIN IONS" }
    /^ACCESSION: / { key("TITLE", "Name", $2) }
    /^MS\$FOCUSED_ION: PRECURSOR_M\/Z / { key("PEPMASS", "PrecursorMZ", $3) }
    /^MS\$FOCUSED_ION: PRECURSOR_TYPE / { key("ION", "Precursor_type", $3) }
    /^PK\$PEAK:/ { peaks = 1; next }
    /^\/\// { peaks = 0; print format == "mgf" ? "END IONS" : "" }
    peaks { print $1, $2 }' "${@:2}"
}
as_entries mgf "${records[@]:0:4}" >"$work/spectra/a.mgf"
printf 'BEGIN IONS\nTITLE=a survey scan\nMSLEVEL=1\n100.1 10\nEND IONS\n' >>"$work/spectra/a.mgf"
{ printf 'BEGIN IONS\nTITLE=unreadable precursor\nPEPMASS=abc\n100.1 10\nEND IONS\n'
  as_entries mgf "${records[@]:4:4}"; } >"$work/spectra/b.mgf"
as_entries msp "${records[@]:8:3}" >"$work/spectra/c.msp"
{ echo "$work/spectra/a.mgf"; printf '%s\n' "${records[@]:11:3}"; echo "$work/spectra/c.msp"
  echo "$work/spectra/b.mgf"; echo "$root/tests/unit/spectra/data/arrays.mzML"; } >"$work/spectra.txt"
