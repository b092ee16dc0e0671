#!/usr/bin/python3
"""Memory and time of emfind --spectra as the spectra grow: for each N, an MGF of N spectra made
from the public MassBank records of tests/unit/spectra/data/massbank (each pass over the
records shifts every m/z by another step, so that no two entries are the same) in a temporary
folder, then `emfind --spectra=FILE -j 2 --format=tsv > /dev/null`, with its wall time and
peak RSS (the child's own rusage, what /usr/bin/time -v shows as its maximum resident set).

    bench/spectra_scale.py BUILD_DIR N...     e.g. bench/spectra_scale.py build/dev 10000 100000

The records are CC BY: the folder also holds ATTRIBUTION.txt, each record's accession with its
AUTHORS, LICENSE, COPYRIGHT and PUBLICATION lines, as the records' README asks of any copy."""

import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECORDS = os.path.join(ROOT, "tests/unit/spectra/data/massbank")
CREDIT_KEYS = ("ACCESSION:", "AUTHORS:", "LICENSE:", "COPYRIGHT:", "PUBLICATION:")
STEP = 0.0013  # u, each pass over the records


def entries(masstools):
    """[(accession, ion, precursor m/z, peaks)] of the records, and their attribution text."""
    names = sorted(n for n in os.listdir(RECORDS) if n.startswith("MSBNK"))
    spectra = masstools.read_spectra([os.path.join(RECORDS, n) for n in names])
    credit = []
    for name in names:
        with open(os.path.join(RECORDS, name), encoding="utf-8") as f:
            credit += [line for line in f if line.startswith(CREDIT_KEYS)] + ["\n"]
    return [(os.path.basename(s.source)[:-4], s.ion_type, s.precursor_mz, s.peaks) for s in spectra], "".join(credit)


def write_mgf(path, count, records):
    with open(path, "w", encoding="utf-8") as f:
        for k in range(count):
            name, ion, precursor, peaks = records[k % len(records)]
            shift = STEP * (k // len(records) % 1000)
            f.write(f"BEGIN IONS\nTITLE={name} {k + 1}\nPEPMASS={precursor + shift:.5f}\nION={ion}\n")
            f.write("".join(f"{mz + shift:.5f} {intensity:g}\n" for mz, intensity in peaks))
            f.write("END IONS\n")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    sys.path.insert(0, os.path.join(build, "python"))
    import masstools
    emfind = os.path.join(build, "bin", "emfind")
    records, credit = entries(masstools)
    print("| spectra | MGF size | wall time | peak RSS |\n|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "ATTRIBUTION.txt"), "w", encoding="utf-8") as f:
            f.write("MassBank records (CC BY), masses shifted:\n\n" + credit)
        for count in map(int, sys.argv[2:]):
            mgf = os.path.join(work, f"spectra-{count}.mgf")
            write_mgf(mgf, count, records)
            start = time.monotonic()
            with open(os.devnull, "wb") as null:
                child = subprocess.Popen([emfind, f"--spectra={mgf}", "-j", "2", "--format=tsv"], stdout=null)
                _, status, usage = os.wait4(child.pid, 0)
            seconds = time.monotonic() - start
            if status != 0:
                print(f"emfind exited with status {status >> 8}", file=sys.stderr)
            print(f"| {count:,} | {os.path.getsize(mgf) / 1e6:.0f} MB | {seconds:.1f} s | "
                  f"{usage.ru_maxrss / 1024:.1f} MB |", flush=True)
            os.remove(mgf)


if __name__ == "__main__":
    main()
