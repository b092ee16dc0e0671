#!/usr/bin/python3
"""Memory and time of emfind --spectra as the spectra grow: an MGF of N spectra made from the
public MassBank records of tests/unit/spectra/data/massbank (each pass over the records shifts
every m/z by another step, so that no two entries are the same), written to a temporary
folder, then one run of `emfind --spectra=FILE -j 2 --format=tsv` over it. As the run's rows
go by, the wall time, the peak RSS so far (VmHWM) and the RSS then (VmRSS) are taken when
the first 10,000, 100,000 ... spectra have been answered: flat figures from one checkpoint
to the next mean the run streams.

    bench/spectra_scale.py BUILD_DIR N...        e.g. bench/spectra_scale.py build/release 10000 100000 1000000
        --max-mz=M   only the records whose precursor m/z is at most M (default 600: the
                     records of a metabolomics feature list; the lipid records, 700-950 u,
                     take a few hundred ms each and would make a million a day's run)
        --jobs=J     emfind's -j (default 2)

The largest N is the file's size; each N is a checkpoint of the same run. The records are
CC BY: the folder also holds ATTRIBUTION.txt, each record's accession with its AUTHORS,
LICENSE, COPYRIGHT and PUBLICATION lines, as the records' README asks of any copy."""

import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECORDS = os.path.join(ROOT, "tests/unit/spectra/data/massbank")
CREDIT_KEYS = ("ACCESSION:", "AUTHORS:", "LICENSE:", "COPYRIGHT:", "PUBLICATION:")
STEP = 0.0013  # u, each pass over the records


def entries(masstools, max_mz):
    """[(accession, ion, precursor m/z, peaks)] of the records, and their attribution text."""
    names = sorted(n for n in os.listdir(RECORDS) if n.startswith("MSBNK"))
    spectra = [s for s in masstools.read_spectra([os.path.join(RECORDS, n) for n in names])
               if s.precursor_mz <= max_mz]
    used = {os.path.basename(s.source) for s in spectra}
    credit = []
    for name in names:
        if name in used:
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


def memory(pid):
    """(peak RSS, RSS) of a running process, MB."""
    fields = {}
    with open(f"/proc/{pid}/status", encoding="ascii") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value
    return int(fields["VmHWM"].split()[0]) / 1024, int(fields["VmRSS"].split()[0]) / 1024


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    options = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--"))
    if len(args) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(args[0])
    checkpoints = sorted(map(int, args[1:]))
    sys.path.insert(0, os.path.join(build, "python"))
    import masstools
    emfind = os.path.join(build, "bin", "emfind")
    records, credit = entries(masstools, float(options.get("max-mz", 600)))
    jobs = options.get("jobs", "2")
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "ATTRIBUTION.txt"), "w", encoding="utf-8") as f:
            f.write("MassBank records (CC BY), masses shifted:\n\n" + credit)
        mgf = os.path.join(work, f"spectra-{checkpoints[-1]}.mgf")
        write_mgf(mgf, checkpoints[-1], records)
        print(f"{len(records)} records, {os.path.getsize(mgf) / 1e6:.0f} MB of MGF; "
              f"emfind --spectra=FILE -j {jobs} --format=tsv\n")
        print("| spectra answered | wall time | peak RSS so far | RSS then |\n|---|---|---|---|", flush=True)
        start = time.monotonic()
        child = subprocess.Popen([emfind, f"--spectra={mgf}", "-j", jobs, "--format=tsv"],
                                 stdout=subprocess.PIPE)
        pending = list(checkpoints)
        figures = None

        def report(count):
            peak, now = figures
            then = "(ended)" if now is None else f"{now:.1f} MB"
            print(f"| {count:,} | {time.monotonic() - start:.1f} s | {peak:.1f} MB | {then} |", flush=True)

        last = 0
        for line in child.stdout:
            spectrum = line.split(b"\t", 1)[0]
            if not spectrum.isdigit():
                continue
            number = int(spectrum)
            if number != last:
                # The rows of spectrum last are all out: last spectra answered.
                while pending and last >= pending[0]:
                    figures = memory(child.pid)
                    report(pending.pop(0))
                last = number
        _, status, usage = os.wait4(child.pid, 0)
        if pending:
            figures = (usage.ru_maxrss / 1024, None)
            report(pending.pop(0))
        if status != 0:
            print(f"emfind exited with status {status >> 8}", file=sys.stderr)
        print(f"\nwhole run: {time.monotonic() - start:.1f} s wall, "
              f"{usage.ru_utime + usage.ru_stime:.1f} s CPU, peak RSS {usage.ru_maxrss / 1024:.1f} MB")


if __name__ == "__main__":
    main()
