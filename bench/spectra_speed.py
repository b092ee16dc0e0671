#!/usr/bin/python3
"""Time per spectrum of emfind --spectra, whole process, on the MassBank records of
tests/unit/spectra/data/massbank:

1. per record with a precursor of at most 600 u, one process (-j 1) over an MGF of that
   record REPEAT times (each copy's m/z shifted by 1.3 mu, so no answer is reused), its
   user + system time divided by REPEAT: the process's start and set-up shared out as a
   user running a file of spectra has them. Printed: the median, 90th percentile and most
   over the records, with the same for one process per single spectrum beside it.
2. all records in one run with -j 1 and -j 2: wall times, their ratio, and whether the two
   outputs are byte for byte the same.

    bench/spectra_speed.py BUILD_DIR [REPEAT]      (REPEAT defaults to 20)

Not a test: the figures depend on the machine; bench/README.md keeps them."""

import os
import statistics
import subprocess
import sys
import tempfile
import time

from spectra_scale import RECORDS, write_mgf


def run(command, output=subprocess.DEVNULL):
    """(wall s, cpu s) of one whole process."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=output, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status not in (0, 256):
        sys.exit(f"{command[0]} ended with status {status}")
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime


def figures(values):
    ordered = sorted(values)
    return (f"median {statistics.median(ordered) * 1e3:.1f} ms, "
            f"90th percentile {ordered[int(0.9 * (len(ordered) - 1))] * 1e3:.1f} ms, most {ordered[-1] * 1e3:.1f} ms")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    sys.path.insert(0, os.path.join(build, "python"))
    import masstools
    emfind = os.path.join(build, "bin", "emfind")
    paths = sorted(os.path.join(RECORDS, n) for n in os.listdir(RECORDS) if n.startswith("MSBNK"))
    spectra = masstools.read_spectra(paths)

    shared, single = [], []
    with tempfile.TemporaryDirectory() as work:
        mgf = os.path.join(work, "record.mgf")
        for s in spectra:
            if s.precursor_mz > 600:
                continue
            # One record repeated: each copy shifted by another step.
            write_mgf(mgf, repeat, [(os.path.basename(s.source), s.ion_type, s.precursor_mz, s.peaks)])
            shared.append(run([emfind, f"--spectra={mgf}", "--format=tsv", "-j", "1"])[1] / repeat)
            single.append(run([emfind, f"--spectra={s.source}", "--format=tsv", "-j", "1"])[1])
    print(f"{len(shared)} records up to 600 u, CPU per spectrum, -j 1:")
    print(f"  in a file of {repeat} copies: {figures(shared)}")
    print(f"  one process per spectrum:  {figures(single)}")

    outputs = {}
    with tempfile.TemporaryDirectory() as work:
        for jobs in ("1", "2"):
            path = os.path.join(work, f"j{jobs}.tsv")
            with open(path, "wb") as out:
                wall, cpu = run([emfind, "--format=tsv", "-j", jobs] + [f"--spectra={p}" for p in paths], out)
            with open(path, "rb") as f:
                outputs[jobs] = f.read()
            print(f"all {len(paths)} records, -j {jobs}: {wall:.2f} s wall, {cpu:.2f} s CPU")
            if jobs == "1":
                one = wall
        print(f"-j 2 against -j 1: {one / wall:.2f}x; outputs "
              f"{'byte for byte the same' if outputs['1'] == outputs['2'] else 'DIFFER'}")


if __name__ == "__main__":
    main()
