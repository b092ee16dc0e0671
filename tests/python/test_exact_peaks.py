"""fine_structure and isotope_peaks give the numbers of isotope's JSON to the last bit, and
refuse what the program refuses with its message; the program's SVG plot is well-formed XML
that shows what it says it shows."""

import json
import xml.etree.ElementTree as ET

import pytest

import masstools

RUNS = [
    (["--fine", "C2H6O"], "fine_structure", ("C2H6O",), {}),
    (["--fine", "--threshold=0", "C2H5Cl"], "fine_structure", ("C2H5Cl",), dict(threshold=0)),
    (["--fine", "--coverage=0.999", "C8H10N4O2"], "fine_structure", ("C8H10N4O2",), dict(coverage=0.999)),
    (["--fine", "--charge=-2", "C6H4O4"], "fine_structure", ("C6H4O4",), dict(charge=-2)),
    (["--fine", "--ion=[M+Na]+", "C6[13C]H12O6"], "fine_structure", ("C6[13C]H12O6",), dict(ion="[M+Na]+")),
    (["--resolution=60000", "C6H12O6"], "isotope_peaks", ("C6H12O6", 60000), {}),
    (["--resolution=60000@400", "--analyzer=orbitrap", "--ion=[M+2H]2+", "C254H377N65O75S6"],
     "isotope_peaks", ("C254H377N65O75S6", "60000@400"), dict(analyzer="orbitrap", ion="[M+2H]2+")),
    (["--resolution=1e6", "--analyzer=fticr", "--threshold=0.5", "C20H25N3OBr"],
     "isotope_peaks", ("C20H25N3OBr", 1e6), dict(analyzer="fticr", threshold=0.5)),
    (["--fwhm=0.02", "--profile", "CCl4"], "isotope_peaks", ("CCl4",), dict(fwhm=0.02, profile=True)),
]


@pytest.mark.parametrize("args,function,positional,keywords", RUNS)
def test_same_numbers_as_the_program(program, args, function, positional, keywords):
    result = program("isotope", "--format=json", *args)
    assert result.returncode == 0, result.stderr
    printed = json.loads(result.stdout)
    records = getattr(masstools, function)(*positional, **keywords)
    listed = printed.get("sticks", printed.get("centroids", printed.get("points")))
    assert [r._asdict() for r in records] == listed
    if "not_shown" in printed:
        assert records.not_shown == printed["not_shown"]


@pytest.mark.parametrize("args,keywords", [
    (["--resolution=0"], dict(resolution=0)),
    (["--resolution=60000", "--analyzer=sector"], dict(resolution=60000, analyzer="sector")),
    (["--fwhm=0.01", "--resolution=1000"], dict(fwhm=0.01, resolution=1000)),
    (["--fwhm=0.01", "--threshold=-1"], dict(fwhm=0.01, threshold=-1)),
    (["--resolution=1000", "--ion=[M+Q]+"], dict(resolution=1000, ion="[M+Q]+")),
])
def test_refusals_carry_the_program_message(program, args, keywords):
    result = program("isotope", *args, "C6H6")
    assert result.returncode == 1 and result.stdout == "'%s -h' for help.\n" % result.args[0]
    with pytest.raises(ValueError) as refused:
        masstools.isotope_peaks("C6H6", **keywords)
    assert str(refused.value) + "\n" == result.stderr


def test_coverage_outside_the_range_is_refused():
    for coverage in (0, 1.5, float("nan")):
        with pytest.raises(ValueError, match="--coverage"):
            masstools.fine_structure("C6H6", coverage=coverage)


def test_records_make_a_data_frame():
    pandas = pytest.importorskip("pandas")
    frame = pandas.DataFrame(masstools.fine_structure("H2S"))
    assert list(frame.columns) == ["mz", "percent", "fraction", "nominal", "isotopes"]
    assert "34S" in set(frame.isotopes)


def test_svg_plot_is_valid_and_labelled(program):
    result = program("isotope", "--resolution=20000", "--ion=[M+H]+", "--format=svg", "C8H10N4O2")
    assert result.returncode == 0, result.stderr
    root = ET.fromstring(result.stdout.encode())
    ns = {"svg": "http://www.w3.org/2000/svg"}
    assert root.tag == "{http://www.w3.org/2000/svg}svg"
    texts = ["".join(t.itertext()) for t in root.iter("{http://www.w3.org/2000/svg}text")]
    assert any("C8H10N4O2" in t and "[M+H]+" in t and "20000" in t for t in texts)
    assert "m/z" in texts and "relative intensity (%)" in texts
    peaks = masstools.isotope_peaks("C8H10N4O2", 20000, ion="[M+H]+")
    assert f"{peaks[0].mz:.4f}" in texts and f"{peaks[1].mz:.4f}" in texts
    # Every profile point between the outer centroids is drawn; the far tails may be cut.
    plotted = root.find("svg:polyline", ns).get("points").split()
    profile = masstools.isotope_peaks("C8H10N4O2", 20000, ion="[M+H]+", profile=True)
    inner = [p for p in profile if peaks[0].mz <= p.mz <= peaks[-1].mz]
    assert len(inner) <= len(plotted) <= len(profile)
    # The highest point reaches the 100 % grid line.
    top = min(float(point.split(",")[1]) for point in plotted)
    lines = [float(line.get("y1")) for line in root.iter("{http://www.w3.org/2000/svg}line")]
    assert any(abs(top - y) < 0.01 for y in lines)


@pytest.mark.parametrize("resolution, title", [
    ("100000", "R 100000 at m/z 200 (tof)"),
    ("1e5@400", "R 100000 at m/z 400 (tof)"),
    ("60000.5", "R 60000.5 at m/z 200 (tof)"),
])
def test_svg_title_writes_the_resolving_power_as_typed(program, resolution, title):
    result = program("isotope", f"--resolution={resolution}", "--format=svg", "C6H6")
    assert result.returncode == 0, result.stderr
    texts = ["".join(t.itertext()) for t in ET.fromstring(result.stdout.encode()).iter("{http://www.w3.org/2000/svg}text")]
    assert any(title in t for t in texts), texts


def test_svg_escapes_the_formula(program):
    # An operand is printed as given; the plot must stay well-formed whatever it holds.
    result = program("isotope", "--fwhm=0.1", "--format=svg", "C6H6 ")
    assert result.returncode == 0, result.stderr
    ET.fromstring(result.stdout.encode())
