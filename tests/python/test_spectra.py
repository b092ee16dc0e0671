"""The module's spectra functions: read_spectra reads what emfind --spectra reads, and
annotate_spectra and rank_spectrum give the records of its TSV rows, key for key and value
for value; the options are refused in emfind's words."""

import csv
import io
import os
import warnings

import pytest

import masstools
from conftest import SOURCE_DIR

RECORDS = os.path.join(SOURCE_DIR, "tests", "unit", "spectra", "data", "massbank")

MGF = """BEGIN IONS
TITLE=caffeine, "quoted"
PEPMASS=195.0877
CHARGE=1+
ION=[M+H]+
138.0662 999
110.0713 120
END IONS
BEGIN IONS
TITLE=an MS1 scan
MSLEVEL=1
PEPMASS=195.0877
195.0877 1000
END IONS
BEGIN IONS
TITLE=no peaks
PEPMASS=181.0707
END IONS
BEGIN IONS
TITLE=unknown ion
PEPMASS=195.0877
ION=[M+Qq]+
138.0662 999
END IONS
BEGIN IONS
TITLE=citric acid
PEPMASS=191.0197
CHARGE=1-
111.0088 1000
87.0088 300
END IONS
"""


@pytest.fixture
def mgf(tmp_path):
    path = tmp_path / "spectra.mgf"
    path.write_text(MGF, encoding="utf-8")
    return path


def tsv_records(text):
    """emfind's TSV rows as the records Python gives: empty is None, numbers as numbers."""
    records = []
    for row in csv.DictReader(io.StringIO(text), delimiter="\t", quoting=csv.QUOTE_NONE):
        record = {}
        for key, value in row.items():
            if value == "":
                value = None if key not in ("title", "ion") else value
            elif key in ("spectrum", "rank", "explained_peaks", "peaks"):
                value = int(value)
            elif key not in ("title", "ion", "formula", "fragment", "loss", "limit"):
                value = float(value)
            record[key] = value
        records.append(record)
    return records


@pytest.mark.parametrize("options, arguments", [
    ({"top": 2}, ["--top=2"]),
    ({"top": 0, "elements": "C H N O S", "ppm": 3}, ["--top=0", "--elements=C H N O S", "--ppm=3"]),
    ({"top": 1, "annotate": True, "ion": "[M+Na]+,[M+H]+", "rules": "senior"},
     ["--top=1", "--annotate", "--ion=[M+Na]+,[M+H]+", "--rules=senior"]),
])
def test_annotate_spectra_gives_the_rows_of_emfind(program, mgf, options, arguments):
    shown = program("emfind", "--spectra=" + str(mgf), "--format=tsv", *arguments)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        records = list(masstools.annotate_spectra(mgf, **options))
    assert records == tsv_records(shown.stdout)
    # Every entry emfind names on standard error, Python warns of.
    named = [line.split(": ", 1)[1] for line in shown.stderr.splitlines()]
    assert sorted(named) == sorted(str(w.message) + "." for w in caught)
    # spectrum_tsv gives emfind's very text, each spectrum numbered as the caller says (as a
    # part of a larger run numbers it, by Spectrum.number): the MS1 scan keeps its number and
    # prints nothing, a skipped entry keeps its own.
    text = masstools.spectrum_tsv_header(options.get("annotate", False))
    for s in masstools.read_spectra(mgf):
        try:
            text += masstools.spectrum_tsv(s, s.number, **options)
        except ValueError:
            pass
    assert text == shown.stdout


def test_rank_spectrum_ranks_one_spectrum_as_an_entry():
    peaks = [(138.0662, 999.0), (110.0713, 120.0)]
    records = masstools.rank_spectrum(195.0877, peaks, ion="[M+H]+", top=3, elements="C H N O")
    assert [r["rank"] for r in records] == list(range(1, len(records) + 1))
    assert records[0]["formula"] == "C8H10N4O2" and records[0]["ion"] == "[M+H]+"
    assert all(r["peaks"] == 2 for r in records)
    assert [r["score"] for r in records] == sorted((r["score"] for r in records), reverse=True)


@pytest.mark.parametrize("call, message", [
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0)], top=-1), "top: '-1' is not a whole number"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0)], top=10**30),
     "top: '1000000000000000000000000000000' is not a whole number"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0)], ppm=-1), "ppm: -1 is not a non-negative number"),
    (lambda: list(masstools.annotate_spectra("x.mgf", tolerance_mmu=-1)),
     "tolerance_mmu: -1 is not a non-negative number"),
    # Refused once for the call, not warned of at each entry with nothing yielded.
    (lambda: list(masstools.annotate_spectra("x.mgf", rules="gold")), "rules: 'gold' is not"),
    (lambda: list(masstools.annotate_spectra("x.mgf", top=-1)), "top: '-1' is not a whole number"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0)], fragment_ppm=-2),
     "fragment_ppm: '-2' is not a non-negative number"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0)], elements="C Qq"), "elements: 'C Qq' is not"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0)], ion="[M+Qq]+"), "ion: '[M+Qq]+' is not"),
    (lambda: masstools.rank_spectrum(0.0, [(138.0, 1.0)]), "no precursor"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0)], polarity="negatif"), "polarity: 'negatif' is not"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0), (0.0, 5.0)]), "peaks[1]: peak m/z is not positive"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, -1.0)]), "peaks[0]: peak intensity is negative"),
    (lambda: masstools.rank_spectrum(195.0877, [(138.0, 1.0)], ms1_peaks=[(-195.0877, 9.0)]),
     "ms1_peaks[0]: peak m/z is not positive"),
    (lambda: masstools.read_spectra("x.mgf", format="mzxml"), "format: 'mzxml' is not mgf, msp, massbank or mzml"),
    (lambda: masstools.spectrum_tsv(masstools.Spectrum(1, "a.mgf", 1, "", "", "", 195.0877, 0.0, 1, "", "", 2, None,
                                                        [(138.0, 1.0)]), 0), "number must be a positive int"),
])
def test_refusals(call, message):
    with pytest.raises(ValueError, match=message.replace("[", r"\[").replace("+", r"\+")):
        call()


@pytest.mark.parametrize("polarity", ["neg", "N", "-", " Negative\t"])
def test_rank_spectrum_reads_polarity_as_the_files_write_it(polarity):
    citric = [(111.0088, 1000.0), (87.0088, 300.0)]
    assert (masstools.rank_spectrum(191.0197, citric, polarity=polarity, top=2)
            == masstools.rank_spectrum(191.0197, citric, polarity="negative", top=2))


@pytest.mark.parametrize("options, message", [
    ({"ion": 5}, "ion must be a str, not int"),
    ({"ion": ["[M+H]+", 5]}, r"ion\[1\] must be a str, not int"),
    ({"rules": 5}, "rules must be a str, not int"),
    ({"ppm": 5, "tolerance_mmu": 2}, "give tolerance_mmu or ppm, not both"),
])
def test_rank_spectrum_names_an_option_of_the_wrong_type(options, message):
    with pytest.raises(TypeError, match=message):
        masstools.rank_spectrum(195.0877, [(138.0, 1.0)], **options)


def test_read_spectra_reads_a_folder_and_skips_bad_entries(mgf):
    spectra = masstools.read_spectra(mgf)
    assert [s.title for s in spectra] == ['caffeine, "quoted"', "an MS1 scan", "unknown ion", "citric acid"]
    assert spectra[0].peaks == [(138.0662, 999.0), (110.0713, 120.0)] and spectra[0].ion_type == "[M+H]+"
    assert spectra[3].polarity == "negative" and spectra[1].ms_level == 1
    assert [(p.line, p.entry, p.message) for p in spectra.problems] == [(15, 3, "no peaks")]
    records = masstools.read_spectra(RECORDS)
    assert len(records) == 160 and not records.problems
    assert all(s.precursor_mz > 0 and s.peaks for s in records)



def test_a_byte_that_is_not_utf8_becomes_a_replacement_character(tmp_path):
    """A Latin-1 title costs neither its entry nor the rest of the file: the byte reads as
    U+FFFD, as emfind's JSON writes it."""
    path = tmp_path / "latin1.mgf"
    path.write_bytes("BEGIN IONS\nTITLE=caf\u00e9ine\nPEPMASS=195.0877\nCHARGE=1+\n138.0662 999\nEND IONS\n"
                     "BEGIN IONS\nTITLE=ok\nPEPMASS=195.0877\nCHARGE=1+\n138.0662 999\nEND IONS\n".encode("latin-1"))
    assert [s.title for s in masstools.read_spectra(path)] == ["caf\ufffdine", "ok"]
    assert [r["title"] for r in masstools.annotate_spectra(path, top=1)] == ["caf\ufffdine", "ok"]


MS1_MGF = """BEGIN IONS
FEATURE_ID=7
MSLEVEL=1
195.0877 1000000
196.0903 106000
197.0921 9400
END IONS
BEGIN IONS
FEATURE_ID=7
MSLEVEL=2
TITLE=caffeine
PEPMASS=195.0877
CHARGE=1+
138.0662 999
110.0713 120
END IONS
"""


def test_ms1_isotopes_travel_with_their_spectrum(program, tmp_path):
    """The MS1 peaks paired with an entry reach every way of ranking it, so that parts ranked
    apart (on a cluster) join into emfind's output byte for byte."""
    path = tmp_path / "ms1.mgf"
    path.write_text(MS1_MGF, encoding="utf-8")
    shown = program("emfind", "--spectra=" + str(path), "--format=tsv", "--top=3")
    spectra = masstools.read_spectra(path)
    assert not spectra[0].ms1_peaks
    assert spectra[1].ms1_peaks == [(195.0877, 1000000.0), (196.0903, 106000.0), (197.0921, 9400.0)]
    assert list(masstools.annotate_spectra(path, top=3)) == tsv_records(shown.stdout)
    text = masstools.spectrum_tsv_header() + "".join(
        masstools.spectrum_tsv(s, number, top=3) for number, s in enumerate(spectra, 1))
    assert text == shown.stdout
    s = spectra[1]
    alone = masstools.rank_spectrum(s.precursor_mz, s.peaks, polarity="positive", top=3, title=s.title)
    paired = masstools.rank_spectrum(s.precursor_mz, s.peaks, polarity="positive", top=3, title=s.title,
                                     ms1_peaks=s.ms1_peaks)
    assert [dict(r, spectrum=2) for r in paired] == tsv_records(shown.stdout)
    assert paired[0]["formula"] == alone[0]["formula"] == "C8H10N4O2"
    assert paired[0]["mass_score"] < alone[0]["mass_score"]
    assert [r["formula"] for r in paired][1:] != [r["formula"] for r in alone][1:]
