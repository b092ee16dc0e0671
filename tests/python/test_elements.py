"""elements=, rules=, rdb= and valence=: the numbers of emfind's JSON with --elements, --rules,
--rdb and --valence, real compounds with elements outside the finder's rows, and formulas
that isotope reads back."""

import json

import pytest

import masstools

# (emfind options, keyword arguments): each run both ways must agree to the last bit.
RUNS = [
    (["--elements=C0-30 H0-40 N0-4 O0-8 I0-4", "--ppm=5", "--ion=[M+H]+", "-m", "777.694"],
     dict(mass=777.694, ppm=5, ion="[M+H]+", elements="C0-30 H0-40 N0-4 O0-8 I0-4")),
    (["--elements=C0-12 H0-20 N0-4 O0-6 Se [13C]0-1 D0-1", "--valence=Se:2", "--rules=golden", "--ppm=5",
      "--ion=[M+H]+", "-m", "276.0"],
     dict(mass=276.0, ppm=5, ion="[M+H]+", elements="C0-12 H0-20 N0-4 O0-6 Se [13C]0-1 D0-1", valence="Se:2",
          rules="golden")),
    (["--rules=none", "--rdb=half", "-C0-3", "-H0-8", "-N0-2", "-O0-2", "-t", "3", "-m", "46.03"],
     dict(mass=46.03, tolerance_mmu=3, rules="none", rdb="half",
          ranges={"C": (0, 3), "H": (0, 8), "N": (0, 2), "O": (0, 2)})),
    (["--ion=[M]+", "-10-6", "-t", "20", "-m", "151.06"],
     dict(mass=151.06, tolerance_mmu=20, ion="[M]+", ranges={"13C": (0, 6)})),
]


def emfind_json(program, args):
    result = program("emfind", "--format=json", *args)
    assert result.returncode == 0, result.stderr
    (report,) = [json.loads(line) for line in result.stdout.split("\n") if line]
    return report


@pytest.mark.parametrize("args, call", RUNS)
def test_module_equals_emfind_json(program, args, call):
    report = emfind_json(program, args)
    module = masstools.find_compositions(**call)
    assert (module.found, module.evaluated) == (report["found"], report["evaluated"])
    assert [(c.formula, c.counts, c.rdb, c.mass, c.deviation, c.neutral_mass) for c in module.candidates] == \
        [(c["formula"], c["counts"], c["rdb"], c["mz"], c["delta_mmu"], c["neutral_mass"])
         for c in report["candidates"]]


# Real compounds with elements outside the finder's rows, each measured as [M+H]+ (m/z from
# the exact masses) with its own nominal pattern, as isotope computes it for the ion.
COMPOUNDS = [
    ("levothyroxine", "C15H11I4NO4", "C0-60 H0-120 N0-10 O0-20 P0-2 S0-3 Cl0-4 I0-4 Fe0-1", 777.6940,
     "M+1:17.5,M+2:2.3"),
    ("haem", "C34H32FeN4O4", "C0-40 H0-60 N0-6 O0-6 Fe0-1", 617.1846,
     "M-2:6.3,M-1:2.5,M+1:42.4,M+2:10.0,M+3:1.7"),
    ("ebselen", "C13H9NOSe", "C0-30 H0-40 N0-4 O0-6 Se0-1", 275.9922,
     "M-4:18.0,M-3:17.8,M-2:49.4,M-1:7.3,M+1:15.1,M+2:19.6,M+3:2.8"),
    ("bortezomib", "C19H25BN4O4", "C0-30 H0-40 B0-1 N0-6 O0-6", 385.2042, "M-1:23.2,M+1:22.8,M+2:3.3"),
    ("roxarsone", "C6H6AsNO6", "C0-12 H0-20 As0-1 N0-3 O0-8", 263.9484, "M+1:7.4,M+2:1.5"),
    ("auranofin", "C20H34AuO9PS", "C0-30 H0-50 O0-12 P0-1 S0-2 Au0-1", 679.1400, "M+1:24.1,M+2:9.0,M+3:1.7"),
]


@pytest.mark.parametrize("name, formula, elements, mz, pattern", COMPOUNDS)
def test_real_compound_ranked_first(program, name, formula, elements, mz, pattern):
    module = masstools.find_compositions(mz, ppm=5, ion="[M+H]+", elements=elements, pattern=pattern, sort="score")
    assert module.candidates[0].formula == formula, name
    assert module.candidates[0].score > 0.99
    report = emfind_json(program, [f"--elements={elements}", "--ppm=5", "--ion=[M+H]+", f"--pattern={pattern}",
                                   "--sort=score", "-m", repr(mz)])
    assert report["candidates"][0]["formula"] == formula
    assert [c.formula for c in module.candidates] == [c["formula"] for c in report["candidates"]]


def test_isotope_reads_every_formula_printed(program):
    """Hill text with labels and any element, as every format prints it, reads back in isotope."""
    formulas = set()
    for args in (["--elements=C0-12 H0-20 N0-4 O0-6 Se0-1 [13C]0-2 D0-2 [15N]0-1", "--ppm=20", "--ion=[M+H]+",
                  "-m", "276.0"],
                 ["--elements=Si0-4 Cl0-4 Br0-2 I0-1 H0-4", "--rules=none", "-t", "20", "-m", "167.85"],
                 ["-10-3", "-D0-2", "-M0-1", "--ion=[M+H]+", "-t", "10", "-m", "200.1"]):
        report = emfind_json(program, args)
        formulas.update(c["formula"] for c in report["candidates"])
    assert any("[13C]" in f for f in formulas) and any("D" in f for f in formulas)
    assert any(f.startswith("Br") or f.startswith("Cl") for f in formulas)
    for formula in sorted(formulas):
        result = program("isotope", "--format=tsv", formula)
        assert result.returncode == 0, (formula, result.stderr)


@pytest.mark.parametrize("call, message", [
    (dict(elements="C0-10 Xx"), "elements: 'C0-10 Xx' is not an element list (unknown element at character 7)"),
    (dict(elements="C10-2"), "elements: 'C10-2' is not an element list (range runs backwards at character 1)"),
    (dict(valence="S2"), "valence: 'S2' is not a valence list (not an element:valence pair at character 1)"),
    (dict(rules="gold"), "rules: 'gold' is not classic, senior, golden, golden-extended or none"),
    (dict(rdb="odd"), "rdb: 'odd' is not integer, half or any"),
])
def test_refusals_name_the_argument(call, message):
    with pytest.raises(ValueError) as refused:
        masstools.find_compositions(100.0, **call)
    assert str(refused.value) == message


def test_elements_and_ranges_exclude_each_other():
    with pytest.raises(TypeError):
        masstools.find_compositions(100.0, elements="C H", ranges={"C": 1})


# Searches too large: the module refuses them with emfind's words, its own way to force them.
TOO_LARGE = [
    (["--elements=C H N O S P", "-m", "100000"], dict(mass=100000.0, elements="C H N O S P")),
    (["-C0-400", "-H0-800", "-N0-100", "-O0-100", "-S0-20", "-P0-20", "-L0-20", "-B0-10", "-F0-20", "-m", "5000"],
     dict(mass=5000.0, ranges={"C": (0, 400), "H": (0, 800), "N": (0, 100), "O": (0, 100), "S": (0, 20),
                               "P": (0, 20), "Cl": (0, 20), "Br": (0, 10), "F": (0, 20)})),
]


@pytest.mark.parametrize("args, call", TOO_LARGE)
def test_search_too_large_refused_as_emfind_refuses_it(program, args, call):
    result = program("emfind-count", *args)
    assert result.returncode == 1
    words = result.stderr.split(": ", 2)[2].removesuffix(", or add --force.\n")
    with pytest.raises(ValueError) as refused:
        masstools.find_compositions(**call)
    assert str(refused.value) == words + ", or pass force=True"


def test_force_changes_nothing_on_a_small_search():
    for call in (dict(mass=180.0634), dict(mass=180.0634, elements="C0-12 H0-30 N0-4 O0-6", ppm=5)):
        plain, forced = masstools.find_compositions(**call), masstools.find_compositions(**call, force=True)
        assert (forced.found, forced.evaluated, forced.candidates) == (plain.found, plain.evaluated, plain.candidates)
