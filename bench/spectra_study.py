#!/usr/bin/python3
"""How often the true formula of a MassBank record ranks first, among the first five, and
at all: ranked by the MS/MS spectrum (emfind --spectra) against ranked by the precursor's
mass error alone (emfind -m PRECURSOR --sort=error), by polarity and instrument, with the
time per spectrum of each.

The records' own answer (CH$FORMULA) is read here only to score the ranking; the program
never sees it. Orbitrap records (AC$INSTRUMENT_TYPE ...QFT...) are searched at 5 ppm,
QTOF records at 10 ppm, over the alphabet and rules below. Not a test.

Usage: bench/spectra_study.py BUILD_DIR [RECORDS_DIR]
       (RECORDS_DIR defaults to tests/unit/spectra/data/massbank)
"""

import collections
import csv
import io
import os
import re
import subprocess
import sys
import time

ELEMENTS = "C H N O P S F Cl Br I Si"
RULES = "golden"
PPM = {"Orbitrap": 5, "QTOF": 10}
TOPS = (1, 5)
# The MS/MS run lists this many candidates per spectrum; recall counts the true formula
# among them (mass only: among all the search lists).
LISTED = 1000


def read_record(path):
    fields = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(": ")
            if key in ("CH$FORMULA", "AC$INSTRUMENT_TYPE", "MS$FOCUSED_ION", "AC$MASS_SPECTROMETRY"):
                words = value.split(" ", 1)
                if key in ("MS$FOCUSED_ION", "AC$MASS_SPECTROMETRY") and len(words) == 2:
                    fields[words[0]] = words[1].strip()
                else:
                    fields[key] = value.strip()
    instrument = "Orbitrap" if "QFT" in fields.get("AC$INSTRUMENT_TYPE", "") else "QTOF"
    return {
        "path": path,
        "formula": counts(fields.get("CH$FORMULA", "")),
        "instrument": instrument,
        "polarity": fields.get("ION_MODE", "").lower(),
        "precursor": fields.get("PRECURSOR_M/Z", ""),
        "ion": fields.get("PRECURSOR_TYPE", ""),
    }


def counts(formula):
    total = collections.Counter()
    for symbol, number in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        total[symbol] += int(number) if number else 1
    return total


def run(args):
    start = time.perf_counter()
    result = subprocess.run(args, capture_output=True, text=True, check=False)
    return result, time.perf_counter() - start


def rank_of(record, formulas):
    for rank, formula in enumerate(formulas, 1):
        if counts(formula) == record["formula"]:
            return rank
    return None


def msms_ranks(emfind, records, ppm):
    """The true formula's rank per record from one run over all of them, and its seconds."""
    args = [emfind, "--elements=" + ELEMENTS, "--rules=" + RULES, "--ppm=%g" % ppm, "--top=%d" % LISTED,
            "--format=tsv"] + ["--spectra=" + r["path"] for r in records]
    result, seconds = run(args)
    if result.stderr:
        sys.stderr.write(result.stderr)
    by_spectrum = collections.defaultdict(list)
    for row in csv.DictReader(io.StringIO(result.stdout), delimiter="\t"):
        if row["formula"]:
            by_spectrum[int(row["spectrum"])].append((int(row["rank"]), row["formula"]))
    # One spectrum per record, numbered in the order of the files given.
    return [rank_of(r, [f for _, f in sorted(by_spectrum.get(i, []))]) for i, r in enumerate(records, 1)], seconds


def mass_rank(emfind, record, ppm):
    args = [emfind, "--elements=" + ELEMENTS, "--rules=" + RULES, "--ppm=%g" % ppm, "--ion=" + record["ion"],
            "-m", record["precursor"], "--sort=error", "--format=tsv"]
    result, seconds = run(args)
    rows = list(csv.DictReader(io.StringIO(result.stdout), delimiter="\t"))
    return rank_of(record, [row["formula"] for row in rows]), seconds


def summary(name, ranks):
    n = len(ranks)
    found = [r for r in ranks if r is not None]
    parts = ["%-28s %4d" % (name, n)]
    for top in TOPS:
        hits = sum(1 for r in found if r <= top)
        parts.append("%5.1f %%" % (100.0 * hits / n if n else 0.0))
    parts.append("%5.1f %%" % (100.0 * len(found) / n if n else 0.0))
    return "  ".join(parts)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    emfind = os.path.join(sys.argv[1], "bin", "emfind")
    if not os.path.exists(emfind):
        emfind = os.path.join(sys.argv[1], "emfind")
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, os.pardir, "tests", "unit", "spectra",
                                                                 "data", "massbank")
    records = [read_record(os.path.join(folder, name)) for name in sorted(os.listdir(folder))
               if name.endswith(".txt")]
    results = []  # (record, msms rank, mass rank)
    msms_seconds = mass_seconds = 0.0
    for instrument, ppm in PPM.items():
        group = [r for r in records if r["instrument"] == instrument]
        if not group:
            continue
        ranks, seconds = msms_ranks(emfind, group, ppm)
        msms_seconds += seconds
        for record, rank in zip(group, ranks):
            mass, seconds = mass_rank(emfind, record, ppm)
            mass_seconds += seconds
            results.append((record, rank, mass))

    header = "%-28s %4s  %7s  %7s  %7s" % ("", "n", "top-1", "top-5", "recall")
    groups = [("all", lambda r: True)]
    for polarity in ("positive", "negative"):
        groups.append((polarity, lambda r, p=polarity: r["polarity"] == p))
    for instrument, ppm in PPM.items():
        groups.append(("%s (%g ppm)" % (instrument, ppm), lambda r, i=instrument: r["instrument"] == i))
    for title, column in (("MS/MS ranking (emfind --spectra --top=%d)" % LISTED, 1),
                          ("mass only (emfind -m --sort=error)", 2)):
        print(title)
        print(header)
        for name, keep in groups:
            print(summary(name, [row[column] for row in results if keep(row[0])]))
        print()
    n = max(len(results), 1)
    print("time per spectrum, whole process: MS/MS %.1f ms (one run per instrument), mass only %.1f ms (one run each)"
          % (1000.0 * msms_seconds / n, 1000.0 * mass_seconds / n))


if __name__ == "__main__":
    main()
