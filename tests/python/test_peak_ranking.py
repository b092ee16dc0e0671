"""Exact peaks at the resolution rank the true formula first where nominal heights do not,
and keep sulfur formulas below a true sulfur-free one: a few compounds of the ranking study
(bench/peak_ranking.py), with its noise and seed, so that a change of the score that loses
this fails here."""

import os
import sys

import pytest

import masstools

sys.path.insert(0, os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "bench"))
import peak_ranking  # noqa: E402

# Heights alone rank these second or lower at the resolution given; exact peaks rank the
# truth first.
CASES = [
    (60000, "tryptophan", "C11H12N2O2"),
    (60000, "warfarin", "C19H16O4"),
    (60000, "glutathione", "C10H17N3O6S"),
    (60000, "lorazepam", "C15H10Cl2N2O2"),
    (120000, "ciprofloxacin", "C17H18FN3O3"),
    (120000, "dexamethasone", "C22H29FO5"),
    (120000, "quetiapine", "C21H25N3O2S"),
    (120000, "loratadine", "C22H23ClN2O2"),
]


@pytest.mark.parametrize("resolution, name, formula", CASES)
def test_exact_peaks_rank_the_truth_first(resolution, name, formula):
    rng = peak_ranking.noise(name, resolution)
    _, ((by_height, _, _), (by_peaks, sulfur_above, _)) = peak_ranking.study_one(name, formula, resolution, rng)
    assert by_peaks == 1
    assert not sulfur_above
    assert by_height is None or by_height >= by_peaks


# Sulfur-free compounds of m/z 300-600, whose [M+H]+ window holds formulas with sulfur.
SULFUR_FREE = [("sucrose", "C12H22O11"), ("cortisol", "C21H30O5"), ("simvastatin", "C25H38O5"),
               ("loratadine", "C22H23ClN2O2")]


@pytest.mark.parametrize("name, formula", SULFUR_FREE)
def test_no_sulfur_formula_outranks_a_true_sulfur_free_one(name, formula):
    for resolution in (60000, 120000):
        rng = peak_ranking.noise(name, resolution)
        _, (_, (rank, sulfur_above, _)) = peak_ranking.study_one(name, formula, resolution, rng)
        assert rank is not None and not sulfur_above, (name, resolution)


def test_noise_free_peaks_of_the_truth_score_1():
    peaks = [(mz, p) for mz, p in masstools.ion_centroids("C17H19ClN2S", resolution=60000, analyzer="orbitrap")
             if p >= 0.5]
    result = masstools.find_compositions(peaks[0][0], ppm=5, ion="[M+H]+", ranges=peak_ranking.RANGES, peaks=peaks,
                                         resolution=60000, analyzer="orbitrap", sort="score")
    assert result.candidates[0].formula == "C17H19ClN2S"
    assert result.candidates[0].score == 1.0
    # The next, C14H20ClFN2OS, has the same Cl and S: it differs in its 13C and 18O peaks only.
    assert all(c.score < 0.7 for c in result.candidates[1:])
