"""The module's numbers are the programs' numbers: printed as the classic reports print them,
digit for digit, and to the last bit against the programs' JSON output. Its refusals carry
the programs' messages."""

import json
import re
import struct

import pytest

import masstools

CANDIDATE_LINE = re.compile(r"^(\S+)\t\t(\S+)\t(\S+)\t(\S+) mmu $")
SUMMARY = re.compile(r"^(\d+) formulas found in +\d+ seconds by evaluating (\d+) formulae\.$")
PEAK_LINE = re.compile(r"^ *\d+ +\S+  \|")
GLUCOSE = 180.0634


def emfind_report(program, args):
    """(candidate lines, found, evaluated or None) of one emfind search."""
    result = program("emfind", *args)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.split("\n")
    candidates = [line for line in lines if CANDIDATE_LINE.match(line)]
    summary = [SUMMARY.match(line) for line in lines if SUMMARY.match(line)]
    if summary:
        return candidates, int(summary[0].group(1)), int(summary[0].group(2))
    assert any(line.startswith("No matching combination found") for line in lines), result.stdout
    return candidates, 0, None


SEARCHES = [
    (["-m", "180.0634"], dict(mass=180.0634)),
    (["-t", "2", "-m", "194.0804"], dict(mass=194.0804, tolerance_mmu=2)),
    (["-p", "-m", "181.0707"], dict(mass=181.0707, charge=+1)),
    (["-n", "-m", "179.0561"], dict(mass=179.0561, charge=-1)),
    (["-S0-2", "-P0-1", "-m", "300.1"], dict(mass=300.1, ranges={"S": (0, 2), "P": (0, 1)})),
    (["-S2-0", "-m", "300.1"], dict(mass=300.1, ranges={"S": (2, 0)})),
    (["-C0-2", "-L0-4", "-m", "151.8754"], dict(mass=151.8754, ranges={"C": (0, 2), "Cl": (0, 4)})),
    (["-t", "1", "-L0-2", "-B0-2", "-m", "313.9"],
     dict(mass=313.9, tolerance_mmu=1, ranges={"Cl": (0, 2), "Br": (0, 2)})),
    # Every row of the table at once, several hundred candidates in the walk's order.
    (["-1", "0-1", "-D0-2", "-M0-1", "-A0-1", "-I0-1", "-F0-3", "-L0-2", "-B0-1", "-m", "250.1"],
     dict(mass=250.1, ranges={"13C": (0, 1), "D": (0, 2), "15N": (0, 1), "Na": (0, 1),
                              "Si": (0, 1), "F": (0, 3), "Cl": (0, 2), "Br": (0, 1)})),
    (["-t", "50", "-S0-3", "-P0-2", "-m", "400.2"],
     dict(mass=400.2, tolerance_mmu=50, ranges={"S": (0, 3), "P": (0, 2)})),
    (["-t", "0.5", "-m", "1.5"], dict(mass=1.5, tolerance_mmu=0.5)),
]


@pytest.mark.parametrize("args, call", SEARCHES)
def test_search_prints_as_emfind(program, args, call):
    lines, found, evaluated = emfind_report(program, args)
    result = masstools.find_compositions(**call)
    # The classic report writes each count with a dot, in table order.
    printed = ["".join(f"{symbol}{n}." for symbol, n in c.counts.items())
               + f"\t\t{c.rdb:.1f}\t{c.mass:.4f}\t{c.deviation:+.1f} mmu " for c in result.candidates]
    assert printed == lines
    assert result.found == found == len(result.candidates)
    if evaluated is not None:
        assert result.evaluated == evaluated


@pytest.mark.parametrize("args, call", SEARCHES)
def test_search_equals_emfind_json(program, args, call):
    result = program("emfind", "--format=json", *args)
    assert result.returncode == 0, result.stderr
    (report,) = [json.loads(line) for line in result.stdout.split("\n") if line]
    module = masstools.find_compositions(**call)
    assert (module.found, module.evaluated) == (report["found"], report["evaluated"])
    assert [(c.formula, c.counts, c.rdb, c.mass, c.deviation) for c in module.candidates] == \
        [(c["formula"], c["counts"], c["rdb"], c["mass"], c["delta_mmu"]) for c in report["candidates"]]


FORMULAS = ["C6H12O6", "C8H10N4O2", "CCl4", "CH3CH2OH", "C6 H12 O6", "SnCl2", "C254H377N65O75S6",
            "Br", "C0", "C5[13C]H12O6"]


@pytest.mark.parametrize("formula", FORMULAS)
@pytest.mark.parametrize("fractional", [False, True])
def test_pattern_prints_as_isotope(program, formula, fractional):
    result = program("isotope", *(["-f"] if fractional else []), formula)
    assert result.returncode == 0, result.stdout
    lines = [line for line in result.stdout.split("\n") if PEAK_LINE.match(line)]
    number = "{:8.4f}" if fractional else "{:8.2f}"
    # The printed decimal read back to single precision is the float the program formats.
    printed = [f"{mass:5d}" + number.format(single(abundance)) + "  |"
               for mass, abundance in masstools.isotope_pattern(formula, fractional=fractional)]
    assert printed == [line[:len(p)] for line, p in zip(lines, printed)]
    assert len(printed) == len(lines)


def single(value):
    """value rounded to single precision, as the programs hold and print intensities."""
    return struct.unpack("f", struct.pack("f", value))[0]


@pytest.mark.parametrize("formula", FORMULAS)
def test_pattern_equals_isotope_json(program, formula):
    result = program("isotope", "--format=json", formula)
    assert result.returncode == 0, result.stdout
    peaks = json.loads(result.stdout)["peaks"]
    for fractional, key in ((False, "percent"), (True, "fraction")):
        module = masstools.isotope_pattern(formula, fractional=fractional)
        assert [(p.mass, p.abundance) for p in module] == [(p["mass"], p[key]) for p in peaks]


@pytest.mark.parametrize("formula", ["", "Xx", "C6H12O6q", "c6", "C-1", "C2147483647", "H" * 50])
def test_refused_formula_has_the_message_of_isotope(program, formula):
    result = program("isotope", formula)
    assert result.returncode == 1
    with pytest.raises(ValueError) as refused:
        masstools.isotope_pattern(formula)
    assert str(refused.value) == result.stdout.split("\n")[0]


@pytest.mark.parametrize("args, call", [
    (["-C0-2147483647", "-m", "180"], dict(mass=180, ranges={"C": (0, 2147483647)})),
    (["-m", "inf"], dict(mass=float("inf"))),
    (["-t", "nan", "-m", "180"], dict(mass=180, tolerance_mmu=float("nan"))),
])
def test_refused_search_has_the_message_of_emfind(program, args, call):
    result = program("emfind", *args)
    assert result.returncode == 1
    message = re.match(r"^Option -\w: (?:'[^']*' )?(.*)\.$", result.stderr.split("\n")[0]).group(1)
    with pytest.raises(ValueError, match=re.escape(message)):
        masstools.find_compositions(**call)


# Ion types and ppm windows: each candidate names the molecule M, the ion that explains it
# and the ion's m/z, as emfind --ion and --ppm list them.
ION_SEARCHES = [
    (["--ion=[M+H]+", "--ppm=5", "-S0-2", "-P0-1", "-m", "301.1410"],
     dict(mass=301.1410, ppm=5, ion="[M+H]+", ranges={"S": (0, 2), "P": (0, 1)})),
    (["--ion=[M+H]+,[M+Na]+,[2M+H]+", "-t", "2", "-m", "195.0877"],
     dict(mass=195.0877, tolerance_mmu=2, ion="[M+H]+,[M+Na]+,[2M+H]+")),
    (["--ion=[M-H]-,[M+Cl]-", "--ppm=3", "-L0-2", "-m", "215.0328"],
     dict(mass=215.0328, ppm=3, ion="[M-H]-,[M+Cl]-", ranges={"Cl": (0, 2)})),
    (["--ppm=5", "-p", "-m", "181.0707"], dict(mass=181.0707, ppm=5, charge=+1)),
]


@pytest.mark.parametrize("args, call", ION_SEARCHES)
def test_ion_search_equals_emfind_json(program, args, call):
    result = program("emfind", "--format=json", *args)
    assert result.returncode == 0, result.stderr
    (report,) = [json.loads(line) for line in result.stdout.split("\n") if line]
    module = masstools.find_compositions(**call)
    assert (module.found, module.evaluated) == (report["found"], report["evaluated"])
    assert [(c.formula, c.counts, c.rdb, c.ion, c.neutral_mass, c.mass, c.deviation, c.deviation_ppm)
            for c in module.candidates] == \
        [(c["formula"], c["counts"], c["rdb"], c["ion"], c["neutral_mass"], c["mz"], c["delta_mmu"], c["delta_ppm"])
         for c in report["candidates"]]


# A measured pattern and an order, as emfind --pattern and --sort take them: the same
# candidates with the same scores, in the same order.
SCORED_SEARCHES = [
    (["--ion=[M+H]+,[M+Na]+", "--ppm=5", "--pattern=M+1:7.1,M+2:1.3", "--sort=score", "-m", "181.0707"],
     dict(mass=181.0707, ppm=5, ion="[M+H]+,[M+Na]+", pattern="M+1:7.1,M+2:1.3", sort="score")),
    (["--pattern=M+1:17,M+2:5.5", "--sort=error", "-S0-2", "-m", "300.1"],
     dict(mass=300.1, pattern={"M+1": 17, "M+2": 5.5}, sort="error", ranges={"S": (0, 2)})),
    (["--sort=mass", "-p", "-m", "181.0707"], dict(mass=181.0707, sort="mass", charge=+1)),
    (["--pattern=M:5000,M+1:600", "-m", "180.0634"], dict(mass=180.0634, pattern="M:5000,M+1:600")),
    # Exact peaks at a resolution, as a list or as pairs.
    (["--ion=[M+H]+", "--ppm=5", "-S0-2", "-P0-1", "--peaks=301.14344:100,302.14684:20.6,303.14951:2.8",
      "--resolution=60000", "--analyzer=orbitrap", "--sort=score", "-m", "301.14344"],
     dict(mass=301.14344, ppm=5, ion="[M+H]+", ranges={"S": (0, 2), "P": (0, 1)},
          peaks=[(301.14344, 100), (302.14684, 20.6), (303.14951, 2.8)], resolution=60000, analyzer="orbitrap",
          sort="score")),
    (["--ion=[M+H]+,[M+Na]+", "--peaks=217.0696:100,218.0727:9.9", "--resolution=120000@400", "--analyzer=fticr",
      "-m", "217.0696"],
     dict(mass=217.0696, ion="[M+H]+,[M+Na]+", peaks="217.0696:100,218.0727:9.9", resolution="120000@400",
          analyzer="fticr")),
    (["--peaks=195.0877:100,196.0907:10.5", "--fwhm=0.004", "-t", "2", "-p", "-m", "195.0877"],
     dict(mass=195.0877, tolerance_mmu=2, charge=+1, peaks="195.0877:100,196.0907:10.5", fwhm=0.004)),
]


@pytest.mark.parametrize("args, call", SCORED_SEARCHES)
def test_scored_search_equals_emfind_json(program, args, call):
    result = program("emfind", "--format=json", *args)
    assert result.returncode == 0, result.stderr
    (report,) = [json.loads(line) for line in result.stdout.split("\n") if line]
    module = masstools.find_compositions(**call)
    assert (module.found, module.evaluated) == (report["found"], report["evaluated"])
    assert [(c.formula, c.ion, c.mass, c.score) for c in module.candidates] == \
        [(c["formula"], c["ion"], c["mz"], c["score"]) for c in report["candidates"]]


@pytest.mark.parametrize("args, call", [
    (["--pattern=", "-m", "180"], dict(mass=180, pattern="")),
    (["--pattern=M+1:x", "-m", "180"], dict(mass=180, pattern="M+1:x")),
    (["--sort=size", "-m", "180"], dict(mass=180, sort="size")),
    (["--peaks=301:x", "--resolution=60000", "-m", "301"], dict(mass=301, peaks="301:x", resolution=60000)),
    (["--peaks=301:0", "--resolution=60000", "-m", "301"], dict(mass=301, peaks="301:0", resolution=60000)),
    (["--peaks=301:100", "--resolution=0", "-m", "301"], dict(mass=301, peaks="301:100", resolution=0)),
    (["--peaks=301:100", "--resolution=60000", "--analyzer=sector", "-m", "301"],
     dict(mass=301, peaks="301:100", resolution=60000, analyzer="sector")),
    (["--peaks=301:100", "--fwhm=-1", "-m", "301"], dict(mass=301, peaks="301:100", fwhm=-1)),
    (["--peaks=301:100", "--fwhm=nan", "-m", "301"], dict(mass=301, peaks="301:100", fwhm="nan")),
    (["--peaks=301:100", "--resolution=1e9", "-m", "301"], dict(mass=301, peaks="301:100", resolution=1e9)),
    (["--peaks=301:100", "--resolution=6e4@0", "-m", "301"], dict(mass=301, peaks="301:100", resolution="6e4@0")),
    (["--ppm=-5", "-m", "301"], dict(mass=301, ppm=-5)),
    (["--rules=strict", "-m", "301"], dict(mass=301, rules="strict")),
    (["--rdb=whole", "-m", "301"], dict(mass=301, rdb="whole")),
])
def test_refused_pattern_or_order_has_the_message_of_emfind(program, args, call):
    result = program("emfind", *args)
    assert result.returncode == 1
    message = re.match(r"^Option --\w+: '[^']*' (.*?)(?: at character \d+\))?\.$", result.stderr.split("\n")[0]).group(1)
    with pytest.raises(ValueError, match=re.escape(message)):
        masstools.find_compositions(**call)
