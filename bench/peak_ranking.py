#!/usr/bin/python3
"""How often the true formula ranks first: scored by nominal heights (emfind --pattern)
against scored by exact peaks at the resolution (emfind --peaks).

Each compound's [M+H]+ is centroided at the resolution, the centroids of at least
MIN_PERCENT of the strongest are kept and perturbed (each intensity by a normal 5 % of
itself, each m/z by a normal 2 ppm; a fixed seed per compound and resolution), and the perturbed monoisotopic peak is
searched in a 5 ppm window over wide ranges, its candidates ranked (a) by the nominal
heights of the same noisy peaks and (b) by the noisy peaks themselves. Also counted, for
the sulfur-free compounds of m/z 300-600: how often a formula with sulfur outranks the truth.

Usage: PYTHONPATH=build/dev/python bench/peak_ranking.py [RESOLUTION ...]
       (default 60000 and 120000, orbitrap, R at m/z 200)
"""

import random
import re
import sys

import masstools

# Drugs and metabolites with well-known formulas, [M+H]+ between m/z 150 and 800.
COMPOUNDS = [
    ("caffeine", "C8H10N4O2"), ("paracetamol", "C8H9NO2"), ("ibuprofen", "C13H18O2"),
    ("aspirin", "C9H8O4"), ("naproxen", "C14H14O3"), ("nicotine", "C10H14N2"),
    ("phenylalanine", "C9H11NO2"), ("tryptophan", "C11H12N2O2"), ("glucose", "C6H12O6"),
    ("citric acid", "C6H8O7"), ("carbamazepine", "C15H12N2O"), ("resveratrol", "C14H12O3"),
    ("propranolol", "C16H21NO2"), ("adenosine", "C10H13N5O4"), ("morphine", "C17H19NO3"),
    ("codeine", "C18H21NO3"), ("cocaine", "C17H21NO4"), ("quercetin", "C15H10O7"),
    ("testosterone", "C19H28O2"), ("zolpidem", "C19H21N3O"), ("warfarin", "C19H16O4"),
    ("fluoxetine", "C17H18F3NO"), ("ciprofloxacin", "C17H18FN3O3"), ("sucrose", "C12H22O11"),
    ("cortisol", "C21H30O5"), ("tamoxifen", "C26H29NO"), ("riboflavin", "C17H20N4O6"),
    ("cholesterol", "C27H46O"), ("dexamethasone", "C22H29FO5"), ("simvastatin", "C25H38O5"),
    ("folic acid", "C19H19N7O6"), ("verapamil", "C27H38N2O4"), ("atorvastatin", "C33H35FN2O5"),
    ("reserpine", "C33H40N2O9"), ("erythromycin", "C37H67NO13"),
    # With S, Cl or Br.
    ("methionine", "C5H11NO2S"), ("biotin", "C10H16N2O3S"), ("sulfamethoxazole", "C10H11N3O3S"),
    ("tolbutamide", "C12H18N2O3S"), ("glutathione", "C10H17N3O6S"), ("olanzapine", "C17H20N4S"),
    ("penicillin G", "C16H18N2O4S"), ("amoxicillin", "C16H19N3O5S"), ("ranitidine", "C13H22N4O3S"),
    ("quetiapine", "C21H25N3O2S"), ("celecoxib", "C17H14F3N3O2S"), ("sildenafil", "C22H30N6O4S"),
    ("diazepam", "C16H13ClN2O"), ("diclofenac", "C14H11Cl2NO2"), ("sertraline", "C17H17Cl2N"),
    ("lorazepam", "C15H10Cl2N2O2"), ("haloperidol", "C21H23ClFNO2"), ("loratadine", "C22H23ClN2O2"),
    ("ketoconazole", "C26H28Cl2N4O4"), ("chlorpromazine", "C17H19ClN2S"),
    ("clopidogrel", "C16H16ClNO2S"), ("furosemide", "C12H11ClN2O5S"),
    ("hydrochlorothiazide", "C7H8ClN3O4S2"), ("glibenclamide", "C23H28ClN3O5S"),
    ("bromazepam", "C14H10BrN3O"), ("brompheniramine", "C16H19BrN2"),
    ("bromocriptine", "C32H40BrN5O5"),
]

RANGES = {"C": (0, 60), "H": (0, 100), "N": (0, 10), "O": (0, 15), "S": (0, 3), "P": (0, 2),
          "Cl": (0, 4), "Br": (0, 2), "F": (0, 6)}
ION = "[M+H]+"
PPM = 5
MIN_PERCENT = 0.5  # of the strongest peak: what the instrument is taken to report
INTENSITY_NOISE = 0.05
MZ_NOISE_PPM = 2.0
SEED = 20261212


def finder_formula(formula):
    """The search's Hill text of a formula: same atoms, its own writing."""
    counts = {}
    for symbol, n in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        counts[symbol] = counts.get(symbol, 0) + (int(n) if n else 1)
    return counts


def noisy_peaks(formula, resolution, rng):
    centroids = masstools.ion_centroids(formula, ION, resolution=resolution, analyzer="orbitrap")
    peaks = []
    for mz, percent in centroids:
        if percent < MIN_PERCENT:
            continue
        mz *= 1 + rng.gauss(0, MZ_NOISE_PPM * 1e-6)
        intensity = max(percent * (1 + rng.gauss(0, INTENSITY_NOISE)), 0.0)
        peaks.append((mz, intensity))
    return peaks


def nominal_pattern(peaks, mono_mz):
    """The same peaks summed by nominal offset from the monoisotopic one, in percent of it."""
    sums = {}
    for mz, intensity in peaks:
        offset = round(mz - mono_mz)
        sums[offset] = sums.get(offset, 0.0) + intensity
    return ",".join(f"M+{k}:{sums[k] / sums[0] * 100:.4f}" for k in sorted(sums) if k > 0)


def ranked(candidates):
    return sorted(candidates, key=lambda c: -c.score)  # stable, as emfind --sort=score


def noise(name, resolution):
    """Each compound's own noise: the same whatever else the list holds."""
    return random.Random(f"{SEED} {name} {resolution}")


def study_one(name, formula, resolution, rng):
    """The m/z, and for heights and for peaks: the rank of the truth (1 = first, None = not
    found), whether a sulfur formula outranks it, and the number of candidates."""
    truth = finder_formula(formula)
    peaks = noisy_peaks(formula, resolution, rng)
    mono = min(peaks)[0]  # the monoisotopic peak is the lightest of these ions
    by_height = masstools.find_compositions(mono, ppm=PPM, ranges=RANGES, ion=ION,
                                            pattern=nominal_pattern(peaks, mono), sort="score")
    by_peaks = masstools.find_compositions(mono, ppm=PPM, ranges=RANGES, ion=ION, peaks=peaks,
                                           resolution=resolution, analyzer="orbitrap", sort="score")
    out = []
    for result in (by_height, by_peaks):
        order = [c.counts for c in result.candidates]
        rank = order.index(truth) + 1 if truth in order else None
        sulfur_above = rank is not None and any("S" in c for c in order[:rank - 1])
        out.append((rank, sulfur_above, len(order)))
    return mono, out


def main(resolutions):
    figures = {}
    for resolution in resolutions:
        first = [0, 0]
        missing = []
        sulfur_cases = 0
        sulfur_above = [0, 0]
        print(f"R {resolution} at m/z 200 (orbitrap)")
        print(f"{'compound':20} {'m/z':>9} {'cands':>6} {'rank heights':>12} {'rank peaks':>10}")
        for name, formula in COMPOUNDS:
            mono, ((rank_a, s_a, n), (rank_b, s_b, _)) = study_one(name, formula, resolution, noise(name, resolution))
            print(f"{name:20} {mono:9.4f} {n:6d} {str(rank_a):>12} {str(rank_b):>10}")
            if rank_a is None:
                missing.append(name)
                continue
            first[0] += rank_a == 1
            first[1] += rank_b == 1
            if 300 <= mono <= 600 and "S" not in finder_formula(formula):
                sulfur_cases += 1
                sulfur_above[0] += s_a
                sulfur_above[1] += s_b
        total = len(COMPOUNDS) - len(missing)
        print(f"true formula first: heights {first[0]}/{total}, peaks {first[1]}/{total}")
        print(f"sulfur-free truth in m/z 300-600 outranked by a sulfur formula: "
              f"heights {sulfur_above[0]}/{sulfur_cases}, peaks {sulfur_above[1]}/{sulfur_cases}")
        if missing:
            print("not found:", ", ".join(missing))
        print()
        figures[resolution] = (first, total, sulfur_above, sulfur_cases)
    return figures


if __name__ == "__main__":
    main([int(a) for a in sys.argv[1:]] or [60000, 120000])
