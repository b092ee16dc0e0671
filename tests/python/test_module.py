"""The Python module's own behaviour: the shape of its results, its arguments and refusals,
and searches on several threads at once."""

import concurrent.futures
import math

import pytest

import masstools


def test_search_result():
    result = masstools.find_compositions(180.0634)
    assert (result.found, result.evaluated) == (2, 21579)
    caffeine_isomer, glucose = result.candidates
    assert (caffeine_isomer.formula, glucose.formula) == ("C7H8N4O2", "C6H12O6")
    assert glucose.counts == {"C": 6, "H": 12, "O": 6}
    assert list(caffeine_isomer.counts) == ["C", "H", "N", "O"]
    assert (caffeine_isomer.rdb, glucose.rdb) == (6.0, 1.0)
    assert glucose.mass == pytest.approx(6 * 12 + 12 * 1.0078250321 + 6 * 15.9949146221, abs=1e-9)
    assert glucose.deviation == (180.0634 - glucose.mass) * 1000


def test_defaults_and_equivalent_arguments():
    assert masstools.ELEMENTS[:3] == ("C", "13C", "H")
    assert masstools.DEFAULT_RANGES["C"] == (0, 41)
    same = [masstools.find_compositions(300.1, ranges={"S": (0, 2)}),
            masstools.find_compositions(300.1, 5.0, ranges={"S": (2, 0), "C": (0, 41)})]
    assert same[0] == same[1]
    one_sulfur = masstools.find_compositions(300.1, ranges={"S": 1})
    assert one_sulfur.found > 0 and all(c.counts["S"] == 1 for c in one_sulfur.candidates)
    by_ppm = masstools.find_compositions(180.0634, ppm=5)
    by_mmu = masstools.find_compositions(180.0634, tolerance_mmu=5 * 180.0634 * 1e-3)
    assert [c.formula for c in by_ppm.candidates] == [c.formula for c in by_mmu.candidates]
    assert {c.ion for c in by_ppm.candidates} == {"[M]"}


def test_charge_moves_the_window_by_one_electron():
    neutral = masstools.find_compositions(180.0634)
    positive = masstools.find_compositions(180.0634 - masstools._core.ELECTRON_MASS, charge=+1)
    assert [c.formula for c in positive.candidates] == [c.formula for c in neutral.candidates]


@pytest.mark.parametrize("call, error, message", [
    (dict(mass=180, ranges={"C": (0, 2147483647)}), ValueError,
     r"ranges\['C'\]: atom counts must lie between 0 and 2147483646"),
    (dict(mass=180, ranges={"O": -1}), ValueError, "atom counts must lie between 0"),
    (dict(mass=180, ranges={"X": (0, 1)}), ValueError, "unknown element 'X'"),
    (dict(mass=180, ranges={"C": (1, 2, 3)}), ValueError, r"give \(min, max\)"),
    (dict(mass=180, ranges={"C": (0.5, 2)}), TypeError, ""),
    (dict(mass=math.nan), ValueError, "mass: nan is not a finite number"),
    (dict(mass=180, tolerance_mmu=math.inf), ValueError, "tolerance_mmu: inf is not a finite number"),
    (dict(mass=180, ppm=math.nan), ValueError, "ppm: nan is not a finite number"),
    (dict(mass=180, ppm=-1), ValueError, "ppm: -1 is not a non-negative number"),
    (dict(mass=180, tolerance_mmu=-5), ValueError, "tolerance_mmu: -5 is not a non-negative number"),
    (dict(mass=180, tolerance_mmu=math.nan, ion="[M+H]+"), ValueError, "tolerance_mmu: nan is not a finite number"),
    (dict(mass=180, rules="strict"), ValueError,
     "rules: 'strict' is not classic, senior, golden, golden-extended or none"),
    (dict(mass=180, rdb="whole"), ValueError, "rdb: 'whole' is not integer, half or any"),
    (dict(mass=180, charge=-math.inf), ValueError, "charge: -inf is not a finite number"),
    (dict(mass=180, tolerance_mmu=5, ppm=5), TypeError, "not both"),
    (dict(mass="180"), TypeError, "mass must be a number, not str"),
    (dict(mass=180, ion="[M+Hx]+"), ValueError, r"ion: '\[M\+Hx\]\+' is not an ion type"),
    (dict(mass=180, ion=5), TypeError, "ion must be a str"),
    (dict(mass=180, ion="[M+H]+", charge=2), ValueError, "give ion= for other charges"),
])
def test_refused_search(call, error, message):
    with pytest.raises(error, match=message):
        masstools.find_compositions(**call)


@pytest.mark.parametrize("formula, error, message", [
    ("C6\0H12O6", ValueError, "Bad formula"),
    ("H" * 50, ValueError, "Formula too long"),
    (b"C6H12O6", TypeError, "formula must be a str"),
])
def test_refused_pattern(formula, error, message):
    with pytest.raises(error, match=message):
        masstools.isotope_pattern(formula)


def test_pattern_scales():
    percent = masstools.isotope_pattern("C8H10N4O2")
    shares = masstools.isotope_pattern("C8H10N4O2", fractional=True)
    assert [p.mass for p in percent] == list(range(194, 200))
    assert max(p.abundance for p in percent) == 100.0
    assert sum(p.abundance for p in shares) == pytest.approx(1.0, abs=1e-6)


def test_searches_on_threads_agree_with_one_thread():
    masses = [180.0634, 194.0804, 162.1157, 97.0528, 300.1, 250.1]
    alone = [masstools.find_compositions(m, ranges={"S": (0, 2)}) for m in masses]
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        together = list(pool.map(lambda m: masstools.find_compositions(m, ranges={"S": (0, 2)}), masses))
    assert together == alone


@pytest.mark.parametrize("call, error, message", [
    (dict(mass=180, sort="score"), ValueError, "sort: 'score' needs a pattern"),
    (dict(mass=180, pattern=["M+1:1"]), TypeError, "pattern must be a str or a mapping"),
    (dict(mass=180, pattern={"M+1": math.nan}), ValueError, r"pattern\['M\+1'\]: nan is not a finite number"),
    (dict(mass=180, sort=1), TypeError, "sort must be a str"),
    (dict(mass=30, ppm=1e307), ValueError, "mass or tolerance is not a finite number"),
    (dict(mass=1e308, ion="[M+H]+"), ValueError, "mass or tolerance is not a finite number"),
])
def test_refused_pattern_and_order(call, error, message):
    with pytest.raises(error, match=message):
        masstools.find_compositions(**call)


def test_pattern_scores_every_candidate_and_sort_orders_them():
    plain = masstools.find_compositions(181.0707, ppm=5, ion="[M+H]+,[M+Na]+")
    scored = masstools.find_compositions(181.0707, ppm=5, ion="[M+H]+,[M+Na]+", pattern="M+1:7.1,M+2:1.3",
                                         sort="score")
    assert sorted(c.formula for c in plain.candidates) == sorted(c.formula for c in scored.candidates)
    assert all(c.score is None for c in plain.candidates)
    scores = [c.score for c in scored.candidates]
    assert all(0 <= s <= 1 for s in scores) and scores == sorted(scores, reverse=True)
    assert scored.candidates[0].formula == "C6H12O6"
