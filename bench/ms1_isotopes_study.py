#!/usr/bin/python3
"""What MS1 isotope peaks would add to the MS/MS ranking of the 160 MassBank records, whose
files carry none: each record's true [M+H]+/[M-H]- pattern as a survey scan would report it
(masstools.isotope_peaks at R 60,000 orbitrap for the Orbitrap records, 30,000 tof for the
QTOF ones; each m/z off by a normal 2 or 5 ppm, each intensity by a normal share NOISE of
itself, DRAWS draws with a fixed seed per record and draw; peaks under 0.5 % left out; the monoisotopic peak at the
record's precursor m/z) handed to masstools.rank_spectrum as ms1_peaks, against the same
ranking without them; the counts are the draws' means. A simulation, not a test: the true formula is read only to draw the
pattern and score the ranking.

Usage: PYTHONPATH=BUILD_DIR/python bench/ms1_isotopes_study.py [NOISE...]   (default 0.02 0.05 0.1 0.2)
"""

import os
import random
import sys
import zlib

import masstools

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import spectra_study as study  # noqa: E402

RECORDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "unit", "spectra", "data",
                       "massbank")
DRAWS = 3
SURVEY = {"Orbitrap": ("60000", "orbitrap", 2.0), "QTOF": ("30000", "tof", 5.0)}


def survey_peaks(record, noise, seed):
    resolution, analyzer, ppm = SURVEY[record["instrument"]]
    draw = random.Random(zlib.crc32(os.path.basename(record["path"]).encode()) + seed)
    formula = "".join(symbol + str(n) for symbol, n in record["formula"].items())
    peaks = masstools.isotope_peaks(formula, resolution, analyzer=analyzer, ion=record["ion"])
    shift = float(record["precursor"]) - peaks[0].mz
    return [((p.mz + shift) * (1 + draw.gauss(0, ppm) * 1e-6), p.percent * (1 + draw.gauss(0, noise)))
            for p in peaks if p.percent >= 0.5]


def firsts(records, spectra, noise, seed):
    first = {"Orbitrap": 0, "QTOF": 0}
    among_five = dict(first)
    for record, s in zip(records, spectra):
        ms1 = survey_peaks(record, noise, seed) if noise is not None else ()
        ranked = masstools.rank_spectrum(s.precursor_mz, s.peaks, ion=s.ion_type or None, polarity=s.polarity,
                                         top=5, elements=study.ELEMENTS, rules=study.RULES,
                                         ppm=study.PPM[record["instrument"]], ms1_peaks=ms1)
        hits = [study.counts(r["formula"]) == record["formula"] for r in ranked]
        first[record["instrument"]] += bool(hits and hits[0])
        among_five[record["instrument"]] += any(hits)
    return first, among_five


def main(argv):
    noises = [float(a) for a in argv[1:]] or [0.02, 0.05, 0.1, 0.2]
    names = sorted(n for n in os.listdir(RECORDS) if n.endswith(".txt"))
    records = [study.read_record(os.path.join(RECORDS, n)) for n in names]
    spectra = masstools.read_spectra([os.path.join(RECORDS, n) for n in names])
    print("| MS1 | first (Orbitrap, QTOF) | among five (Orbitrap, QTOF) |")
    print("|---|---|---|")
    for noise in [None] + noises:
        runs = [firsts(records, spectra, noise, seed) for seed in range(1 if noise is None else DRAWS)]
        mean = {}
        for k, part in enumerate(("first", "five")):
            for instrument in SURVEY:
                mean[part, instrument] = sum(run[k][instrument] for run in runs) / len(runs)
        label = "none" if noise is None else "intensities off by %g %%" % (noise * 100)
        print("| %s | %.1f (%.1f, %.1f) | %.1f (%.1f, %.1f) |" % (
            label, mean["first", "Orbitrap"] + mean["first", "QTOF"], mean["first", "Orbitrap"], mean["first", "QTOF"],
            mean["five", "Orbitrap"] + mean["five", "QTOF"], mean["five", "Orbitrap"], mean["five", "QTOF"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
