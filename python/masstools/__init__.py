"""Elemental compositions of a measured mass and isotope patterns of chemical formulas.

The library behind the emfind and isotope programs, called in-process; the numbers are the
ones the programs print.

    >>> import masstools
    >>> result = masstools.find_compositions(180.0634, tolerance_mmu=5)
    >>> [c.formula for c in result.candidates]
    ['C7H8N4O2', 'C6H12O6']
    >>> masstools.isotope_pattern("C6H12O6")[:2]
    [Peak(mass=180, abundance=100.0), Peak(mass=181, abundance=7.12...)]
"""

# The annotations stay text, never evaluated: editors and type checkers read the types from
# __init__.pyi. Every name imported here is private, so that the package's names are its own.
from __future__ import annotations as _annotations

import math as _math
import numbers as _numbers
import os as _os
import operator as _operator
import re as _re
import typing as _typing
import warnings as _warnings
from collections.abc import Mapping as _Mapping, Sequence as _Sequence

from . import _core

if _typing.TYPE_CHECKING:
    from typing import Dict, Iterable, List, Mapping, Optional, Sequence, Tuple, Union

    import numpy

__all__ = ["Candidate", "SearchResult", "Peak", "find_compositions", "isotope_pattern", "ion_centroids",
           "FineStick", "Centroid", "ProfilePoint", "ExactPeaks", "fine_structure", "isotope_peaks",
           "pattern_arrays", "Spectrum", "SpectrumProblem", "SpectrumList", "read_spectra",
           "rank_spectrum", "annotate_spectra", "spectrum_tsv", "spectrum_tsv_header", "ELEMENTS", "DEFAULT_RANGES", "MAX_ATOM_COUNT"]
__version__ = _core.VERSION

# The finder's element rows in table order: the keys of `ranges` and of Candidate.counts.
ELEMENTS: Tuple[str, ...] = tuple(symbol for symbol, _, _, _ in _core.ELEMENTS)
DEFAULT_RANGES: Dict[str, Tuple[int, int]] = {
    symbol: (low, high) for symbol, _, low, high in _core.ELEMENTS}
MAX_ATOM_COUNT: int = _core.MAX_ATOM_COUNT


class Candidate(_typing.NamedTuple):
    """One composition whose ion mass lies in the window and that passes the rules."""
    formula: str             # in Hill order, as isotope reads it: "C6H12O6", "C5[13C]H12O6"
    counts: Dict[str, int]   # atoms of each element present, in table order
    rdb: float               # rings plus double bonds
    mass: float              # calculated ion mass (m/z with an ion type), u
    deviation: float         # measured minus calculated mass, mmu
    ion: Optional[str] = None            # the ion type that explains it, in ion searches
    neutral_mass: Optional[float] = None  # the mass of the molecule M, in ion searches
    deviation_ppm: Optional[float] = None  # measured minus calculated, ppm of the measured m/z
    score: Optional[float] = None  # agreement with the measured pattern or peaks, 0 to 1


class SearchResult(_typing.NamedTuple):
    """The candidates of a search, in emfind's order or the one `sort` asked for, and its counts."""
    candidates: List[Candidate]
    found: int
    evaluated: int           # compositions whose mass was calculated


class Peak(_typing.NamedTuple):
    """One peak of a nominal-mass isotope pattern, as isotope prints it."""
    mass: int                # nominal mass, u
    abundance: float         # percent of the strongest peak, or share of the sum


def _finite(name: str, value) -> float:
    if not isinstance(value, _numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    number = float(value)
    if not _math.isfinite(number):
        raise ValueError(f"{name}: {value!r} is not a finite number")
    return number


def _tolerance(name: str, value) -> float:
    """A window's half width, 5 mmu when not given; below 0 it would find nothing, and is
    refused in the words of emfind --ppm."""
    if value is None:
        return 5.0
    if _finite(name, value) < 0:
        raise ValueError(f"{name}: {value!r} is not a non-negative number")
    return float(value)


def _text_or_number(name: str, value) -> Optional[str]:
    if value is None or isinstance(value, str):
        return value
    return repr(_finite(name, value))


_ONE_ELEMENT = _re.compile(r"[A-Z][a-z]?|\[[0-9]+[A-Z][a-z]?\]")


def _element_list(name: str, value) -> Optional[str]:
    """An element list as the programs read it (emfind --elements): their text as it is, a
    sequence of its entries (["C", "H", "N0-5"]), or a mapping of symbols and labels to None
    (the mass band's range), one count or (min, max). The text made of it is read by the
    programs' reader, which refuses a wrong entry in their words."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, _Mapping):
        entries = []
        for symbol, bounds in value.items():
            if not isinstance(symbol, str):
                raise TypeError(f"{name}: an element must be a str, not {type(symbol).__name__}")
            # One element per key: the text would read "CO" as carbon and oxygen.
            if not _ONE_ELEMENT.fullmatch(symbol):
                raise ValueError(f"{name}: {symbol!r} is not one element (a symbol such as 'Fe', or a label such as "
                                 "'[13C]')")
            if bounds is None:
                counts = ()
            elif isinstance(bounds, _Sequence) and not isinstance(bounds, (str, bytes)) and len(bounds) == 2:
                counts = tuple(bounds)
            else:
                counts = (bounds,)
            if not all(isinstance(c, _numbers.Integral) and not isinstance(c, bool) for c in counts):
                raise TypeError(f"{name}[{symbol!r}] must be None, a count or (min, max), not {bounds!r}")
            entries.append(symbol + "-".join(str(int(c)) for c in counts))
        return " ".join(entries)
    if isinstance(value, _Sequence) and not isinstance(value, (bytes, bytearray)):
        for k, entry in enumerate(value):
            if not isinstance(entry, str):
                raise TypeError(f"{name}[{k}] must be a str, not {type(entry).__name__}")
        return " ".join(value)
    raise TypeError(f"{name} must be a str, a sequence of str or a mapping, not {type(value).__name__}")


def _ranges(given: Optional[Mapping[str, Union[int, Tuple[int, int]]]]) -> List[Tuple[int, int]]:
    ranges = dict(DEFAULT_RANGES)
    for symbol, value in (given or {}).items():
        if symbol not in ranges:
            raise ValueError(f"ranges: unknown element {symbol!r}; the elements are "
                             + ", ".join(ELEMENTS))
        try:
            bounds = (_operator.index(value),) * 2
        except TypeError:
            bounds = tuple(value)
        if len(bounds) != 2:
            raise ValueError(f"ranges[{symbol!r}]: give (min, max) or one count")
        low, high = sorted(_operator.index(b) for b in bounds)  # reversed means the same, as in emfind
        if low < 0 or high > MAX_ATOM_COUNT:
            raise ValueError(f"ranges[{symbol!r}]: atom counts must lie between 0 and {MAX_ATOM_COUNT}")
        ranges[symbol] = (low, high)
    return [ranges[symbol] for symbol in ELEMENTS]


def find_compositions(mass: float, tolerance_mmu: Optional[float] = None, *,
                      ppm: Optional[float] = None,
                      ranges: Optional[Mapping[str, Union[int, Tuple[int, int]]]] = None,
                      charge: float = 0, ion: Optional[str] = None,
                      pattern: Optional[Union[str, Mapping[str, float]]] = None,
                      sort: Optional[str] = None,
                      peaks: Optional[Union[str, Sequence[Tuple[float, float]]]] = None,
                      resolution: Optional[Union[str, float]] = None,
                      analyzer: Optional[str] = None,
                      fwhm: Optional[Union[str, float]] = None,
                      elements: Optional[Union[str, Sequence[str], Mapping[str, Union[None, int, Tuple[int, int]]]]] = None,
                      rules: Optional[str] = None, rdb: Optional[str] = None,
                      valence: Optional[str] = None, force: bool = False) -> SearchResult:
    """Every plausible composition whose mass lies within the tolerance of `mass` (u).

    The window is 5 mmu unless `tolerance_mmu` or `ppm` (of the measured mass) sets it.
    `ranges` maps element symbols of ELEMENTS to (min, max) atom counts or one count; the
    others keep DEFAULT_RANGES. `charge` +1 or -1 searches positive or negative ions (one
    electron mass less or more), like emfind -p and -n. Candidates come in emfind's order.
    `ion` names one ion type or a comma-separated list ("[M+H]+", "[M+H]+,[M+Na]+"): then
    `mass` is the measured m/z, each ion type is searched for the neutral molecule M, and
    each candidate carries its ion, the m/z as `mass` and M as `neutral_mass`, as emfind
    --ion does. `ppm` without `ion` searches the ion of `charge` ([M], [M]+ or [M]-) in a
    window of ppm of the measured mass, as emfind --ppm does.
    `pattern` is the measured nominal isotope pattern, as emfind --pattern takes it:
    "M+1:12.1,M+2:4.8" or {"M+1": 12.1, "M+2": 4.8} (percent of M, or with "M" given,
    scaled to it); each candidate then carries its `score`. `sort` orders the candidates as
    emfind --sort does: "search" (the default), "score" (needs `pattern` or `peaks`), "error"
    or "mass".
    `peaks` are measured peaks with their exact m/z, as emfind --peaks takes them:
    "301.1410:100,302.1443:17.4" or [(301.1410, 100), (302.1443, 17.4)] (any intensity
    unit). With them give `resolution` (R, or "R@mz": R at that m/z, at m/z 200 by default)
    and `analyzer` ("tof", the default, "orbitrap" or "fticr"), or `fwhm` (Da): each
    candidate's ion is centroided at that resolution and its `score` is the exact one of
    emfind --peaks.

    `elements` searches any elements instead of the rows of ELEMENTS, as emfind --elements
    does: "C0-60 H0-120 N0-10 O0-20 P0-2 S0-3 Cl0-4 I0-4 Fe0-1", labels as [13C] or D; an
    element without a range gets the mass band's default for the neutral mass (0-1 for a
    metal or any element outside the bands, as emfind's manual lists them). The same list
    may be given as its entries, ["C0-60", "H", "[13C]0-2"], or as a mapping of each element
    to (min, max), one count or None for the default: {"C": (0, 60), "Fe": 1, "N": None}. The
    counts
    of each candidate are then keyed by these symbols ("C", "I", "[13C]"), and `ranges` is
    not taken. `rules` is the rule set ("classic", the default, "senior", "golden",
    "golden-extended" or "none"), `rdb` the RDB test ("integer", the default, "half" or
    "any"), `valence` valences of one's own ("S:2,P:3"), as emfind --rules, --rdb and
    --valence take them. With any of these four or any ion option the search lists every
    composition of the ranges that passes the rules; `evaluated` then counts what emfind's
    JSON counts (see emfind(1)).

    A search estimated to run for more than a minute on one core or to hold more than
    1 GiB is refused before it starts, as emfind refuses it: ValueError("search too large
    (about 3.2e16 compositions to try, ...); narrow C, H, N, O, S or P, ..., or pass
    force=True"). `force` runs it anyway.
    """
    measured = _finite("mass", mass)
    if tolerance_mmu is not None and ppm is not None:
        raise TypeError("give tolerance_mmu or ppm, not both")
    if ion is not None and not isinstance(ion, str):
        raise TypeError(f"ion must be a str, not {type(ion).__name__}")
    if pattern is not None and not isinstance(pattern, str):
        if not isinstance(pattern, _Mapping):
            raise TypeError(f"pattern must be a str or a mapping, not {type(pattern).__name__}")
        pattern = ",".join(f"{label}:{_finite(f'pattern[{label!r}]', value)!r}" for label, value in pattern.items())
    if sort is not None and not isinstance(sort, str):
        raise TypeError(f"sort must be a str, not {type(sort).__name__}")
    if peaks is not None and not isinstance(peaks, str):
        if isinstance(peaks, _Mapping) or not isinstance(peaks, _Sequence):
            raise TypeError(f"peaks must be a str or a sequence of (mz, intensity), not {type(peaks).__name__}")
        items = []
        for k, pair in enumerate(peaks):
            if isinstance(pair, str) or not isinstance(pair, _Sequence) or len(pair) != 2:
                raise TypeError(f"peaks[{k}] must be a pair (mz, intensity)")
            items.append(f"{_finite(f'peaks[{k}] m/z', pair[0])!r}:{_finite(f'peaks[{k}] intensity', pair[1])!r}")
        peaks = ",".join(items)
    resolution = _text_or_number("resolution", resolution)
    fwhm = _text_or_number("fwhm", fwhm)
    if analyzer is not None and not isinstance(analyzer, str):
        raise TypeError(f"analyzer must be a str, not {type(analyzer).__name__}")
    elements = _element_list("elements", elements)
    for name, value in (("elements", elements), ("rules", rules), ("rdb", rdb), ("valence", valence)):
        if value is not None and not isinstance(value, str):
            raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if elements is not None and ranges is not None:
        raise TypeError("give ranges or elements, not both")
    own = elements is not None or rules is not None or rdb is not None or valence is not None
    if (ion is not None or ppm is not None or pattern is not None or sort is not None or peaks is not None
            or resolution is not None or analyzer is not None or fwhm is not None or own):
        whole_charge = _finite("charge", charge)
        if whole_charge not in (-1.0, 0.0, 1.0):
            raise ValueError(f"charge: {charge!r}: give ion= for other charges")
        tolerance = _tolerance("tolerance_mmu", tolerance_mmu) if ppm is None else _tolerance("ppm", ppm)
        rows, found, evaluated, searched = _core.ion_search(
            measured, tolerance, ppm is not None, int(whole_charge), _ranges(ranges), ion or "", pattern, sort,
            peaks, resolution, analyzer, fwhm, elements, rules, rdb, valence, bool(force))
        symbols = [symbol for symbol, _, _ in searched]
        candidates = []
        for counts, mz, rdb_value, formula, ion_name, neutral, delta_mmu, delta_ppm, score in rows:
            present = {symbols[i]: n for i, n in enumerate(counts) if n > 0}
            candidates.append(Candidate(formula, present, rdb_value, mz, delta_mmu, ion_name, neutral, delta_ppm,
                                        score))
        return SearchResult(candidates, found, evaluated)
    tolerance = _tolerance("tolerance_mmu", tolerance_mmu)
    rows, found, evaluated = _core.search(measured, tolerance, _finite("charge", charge), _ranges(ranges),
                                           bool(force))
    candidates = []
    for counts, ion_mass, rdb, formula in rows:
        present = {ELEMENTS[i]: n for i, n in enumerate(counts) if n > 0}
        candidates.append(Candidate(formula, present, rdb, ion_mass, (measured - ion_mass) * 1000))
    return SearchResult(candidates, found, evaluated)


def isotope_pattern(formula: str, fractional: bool = False) -> List[Peak]:
    """The nominal-mass isotope pattern of `formula` (element symbols and counts, no brackets).

    Abundances are percent of the strongest peak, or with `fractional` shares of the sum, as
    isotope and isotope -f print them: the shortest decimal of the program's single-precision
    value (7.125053, not the widened 7.1250529289245605). Raises ValueError("Bad formula") or
    ValueError("Formula too long") for a formula the program refuses, and MemoryError.
    """
    if not isinstance(formula, str):
        raise TypeError(f"formula must be a str, not {type(formula).__name__}")
    return [Peak(mass, abundance) for mass, abundance in _core.pattern(formula, bool(fractional))]


def ion_centroids(formula: str, ion: str = "[M+H]+", *, resolution: Optional[Union[str, float]] = None,
                  analyzer: Optional[str] = None,
                  fwhm: Optional[Union[str, float]] = None) -> List[Tuple[float, float]]:
    """The centroided isotope pattern of the ion of `formula` (the finder's symbols, as
    Candidate.formula) at a resolution, as find_compositions(peaks=...) computes it for each
    candidate: [(m/z, percent of the strongest centroid)], ascending m/z, down to 0.01 %.
    `resolution`, `analyzer` and `fwhm` as for find_compositions.
    """
    for name, value in (("formula", formula), ("ion", ion)):
        if not isinstance(value, str):
            raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    if analyzer is not None and not isinstance(analyzer, str):
        raise TypeError(f"analyzer must be a str, not {type(analyzer).__name__}")
    return [tuple(c) for c in _core.ion_centroids(formula, ion, _text_or_number("resolution", resolution), analyzer,
                                                  _text_or_number("fwhm", fwhm))]


class FineStick(_typing.NamedTuple):
    """One isotopologue, as isotope --fine prints it."""
    mz: float                # exact mass, or the ion's m/z with charge= or ion=
    percent: float           # of the most probable isotopologue
    fraction: float          # probability: a fraction of all molecules
    nominal: int             # nominal mass: the peak of isotope_pattern it falls in
    isotopes: str            # "13C2", "13C 18O"; "" for the most abundant isotopes


class Centroid(_typing.NamedTuple):
    """One peak at a resolving power, as isotope --resolution or --fwhm prints it."""
    mz: float                # probability-weighted mean of the isotopologues it merges
    percent: float           # of the strongest centroid
    fraction: float          # of all molecules


class ProfilePoint(_typing.NamedTuple):
    """One point of the profile of the centroids, as isotope --profile prints it."""
    mz: float
    percent: float           # of the highest point of the profile


class ExactPeaks(list):
    """A list of FineStick, Centroid or ProfilePoint records, as pandas.DataFrame takes it,
    with `not_shown`: the fraction of all molecules the records leave out (below the
    threshold or beyond the coverage)."""

    def __init__(self, records, not_shown: float):
        super().__init__(records)
        self.not_shown = not_shown


def _option_text(name: str, value) -> str:
    """The text isotope would be given: a number as the shortest text that reads back to it."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError(f"{name} must be a number or a str, not {type(value).__name__}")
    if isinstance(value, _numbers.Integral):
        return str(int(value))
    return repr(float(value))


def _exact(formula: str, options: Dict[str, object]) -> ExactPeaks:
    if not isinstance(formula, str):
        raise TypeError(f"formula must be a str, not {type(formula).__name__}")
    given = []
    for name, value in options.items():
        if name in ("fine", "profile"):
            if value:
                given.append((name, ""))
        elif value is not None:
            given.append((name, _option_text(name, value)))
    records, rows, not_shown = _core.exact(formula, given)
    record = {"fine": FineStick, "centroids": Centroid, "profile": ProfilePoint}[records]
    return ExactPeaks([record(*row) for row in rows], not_shown)


def fine_structure(formula: str, *, threshold: Optional[float] = None,
                   coverage: Optional[float] = None, charge: Optional[int] = None,
                   ion: Optional[str] = None) -> ExactPeaks:
    """Every isotopologue of `formula` down to `threshold` percent of the most probable one
    (0.01 by default, 0 for all) or, with `coverage`, the most probable ones until they make
    up that fraction of all molecules: the FineStick records of isotope --fine, in ascending
    m/z, with the same numbers as its JSON. `charge` (electrons lost, or gained when
    negative) or `ion` ("[M+H]+") gives the m/z of the ion, the electrons counted. Labelled
    atoms ([13C]) are read, and D is deuterium. Raises ValueError with isotope's message.

        >>> import masstools
        >>> sticks = masstools.fine_structure("CH4")
        >>> [(round(s.mz, 4), round(s.percent, 2), s.isotopes) for s in sticks]
        [(16.0313, 100.0, ''), (17.0347, 1.12, '13C'), (17.0376, 0.06, '2H')]
        >>> sticks.not_shown < 1e-5
        True
    """
    return _exact(formula, {"fine": True, "threshold": threshold, "coverage": coverage,
                            "charge": charge, "ion": ion})


def isotope_peaks(formula: str, resolution: Union[float, str, None] = None, *,
                  analyzer: Optional[str] = None, fwhm: Optional[float] = None,
                  threshold: Optional[float] = None, charge: Optional[int] = None,
                  ion: Optional[str] = None, profile: bool = False) -> ExactPeaks:
    """The centroids an instrument of resolving power `resolution` (R at m/z 200, or
    "60000@400" at another m/z; scaled as `analyzer` says: "tof", "orbitrap", "fticr") or
    of peak width `fwhm` (Da) reports for `formula`, those below `threshold` percent of the
    strongest (0.01 by default) left out: the Centroid records of isotope --resolution, the
    same numbers as its JSON. With `profile` the ProfilePoint records of the profile
    instead. `charge` and `ion` as for fine_structure.

        >>> import masstools
        >>> peaks = masstools.isotope_peaks("C6H12O6", 60000, ion="[M+H]+")
        >>> [(round(p.mz, 4), round(p.percent, 2)) for p in peaks]
        [(181.0707, 100.0), (182.0741, 7.14), (183.0753, 1.44), (184.0785, 0.09)]
        >>> masstools.isotope_peaks("C6H12O6", fwhm=0.01, resolution=1000)
        Traceback (most recent call last):
        ValueError: Option --fwhm cannot go with --resolution: give one peak width.
    """
    return _exact(formula, {"resolution": resolution, "analyzer": analyzer, "fwhm": fwhm,
                            "threshold": threshold, "charge": charge, "ion": ion,
                            "profile": bool(profile)})


def pattern_arrays(pattern: Iterable) -> Tuple[numpy.ndarray, numpy.ndarray]:
    """(m/z, intensity) as two NumPy arrays of float64, as plotting takes them: the first two
    numbers of each record of isotope_pattern (nominal mass, abundance), fine_structure and
    isotope_peaks (m/z, percent, with profile=True too) or ion_centroids. NumPy is imported
    by this call, not by the package.

        >>> import masstools
        >>> mz, percent = masstools.pattern_arrays(masstools.isotope_peaks("C6H12O6", 60000))
        >>> mz.round(4).tolist(), percent.dtype.name
        ([180.0634, 181.0668, 182.068, 183.0712], 'float64')
    """
    import numpy
    records = list(pattern)
    mz = numpy.array([record[0] for record in records], dtype=numpy.float64)
    intensity = numpy.array([record[1] for record in records], dtype=numpy.float64)
    return mz, intensity


class Spectrum(_typing.NamedTuple):
    """A measured spectrum as read from an MGF, MSP, MassBank record or mzML file. Fields
    that name the compound (formula, SMILES, InChI) are never read."""
    index: int               # 1-based number of the entry in its file
    source: str              # the file
    line: int                # where the entry starts
    title: str
    feature_id: str
    scans: str
    precursor_mz: float      # 0 when the entry has none (MS1 scans)
    precursor_intensity: float
    charge: int              # signed; 0 when not given
    ion_type: str            # as written, e.g. "[M+H]+"
    polarity: str            # "positive", "negative" or ""
    ms_level: int            # 0 when not given
    retention_time: Optional[float]  # seconds
    peaks: List[Tuple[float, float]]  # (m/z, intensity) in file order
    # (m/z, intensity) near the precursor of the MS1 scan the file pairs with the entry (the
    # last one before it of the same feature), ascending; empty when there is none
    ms1_peaks: Sequence[Tuple[float, float]] = ()
    # 1-based number of the entry in reading order over all the files read, skipped entries
    # counted: emfind --spectra's spectrum column; 0 for a record not read from a file
    number: int = 0


class SpectrumProblem(_typing.NamedTuple):
    """An entry skipped for a fault, or a file that could not be read."""
    source: str
    line: int                # 0 for the whole file
    entry: int               # the entry's number in its file; 0 outside any entry
    message: str


class SpectrumList(list):
    """A list of Spectrum records with `problems`: the SpectrumProblem of each entry skipped."""

    def __init__(self, spectra, problems):
        super().__init__(spectra)
        self.problems = problems


def _paths(path) -> List[str]:
    paths = [path] if isinstance(path, (str, _os.PathLike)) else list(path)
    return [_os.fspath(p) for p in paths]


def read_spectra(path, *, format: Optional[str] = None) -> SpectrumList:
    """The spectra of a file, a folder (its *.mgf, *.msp, *.txt and *.mzML files in name
    order) or a list of them, as emfind --spectra reads them: `format` ("mgf", "msp",
    "massbank", "mzml") or the format each file's content shows. A bad entry is skipped and
    listed in `problems`."""
    spectra, problems = _core.read_spectra(_paths(path), format)
    return SpectrumList([Spectrum(*s) for s in spectra], [SpectrumProblem(*p) for p in problems])


def _rank_options(elements, rules, rdb, valence, ppm, tolerance_mmu, ion, top, fragment_ppm, fragment_mmu,
                  annotate, force):
    if isinstance(top, bool) or not isinstance(top, _numbers.Integral):
        raise TypeError(f"top must be an int, not {type(top).__name__}")
    if isinstance(ion, (list, tuple)):
        for k, entry in enumerate(ion):
            if not isinstance(entry, str):
                raise TypeError(f"ion[{k}] must be a str, not {type(entry).__name__}")
        ion = ",".join(ion)
    for name, value in (("ion", ion), ("rules", rules), ("rdb", rdb), ("valence", valence)):
        if value is not None and not isinstance(value, str):
            raise TypeError(f"{name} must be a str, not {type(value).__name__}")
    # emfind takes the last of -t and --ppm; keywords have no order.
    if ppm is not None and tolerance_mmu is not None:
        raise TypeError("give tolerance_mmu or ppm, not both")
    # top goes as text, read by emfind's reader, so that any int is refused in its words.
    return (_element_list("elements", elements), rules, rdb, valence,
            None if ppm is None else _tolerance("ppm", ppm),
            None if tolerance_mmu is None else _tolerance("tolerance_mmu", tolerance_mmu),
            ion, str(int(top)), _finite("fragment_ppm", fragment_ppm), _finite("fragment_mmu", fragment_mmu),
            bool(annotate), bool(force))


def _records(rows, annotate: bool) -> List[Dict[str, object]]:
    columns = _core.spectrum_columns(annotate)
    return [dict(zip(columns, row)) for row in rows]


def rank_spectrum(precursor_mz: float, peaks: Sequence[Tuple[float, float]], *, ion: Optional[str] = None,
                  polarity: str = "", top: int = 10,
                  elements: Optional[Union[str, Sequence[str], Mapping[str, Union[None, int, Tuple[int, int]]]]] = None,
                  rules: Optional[str] = None, rdb: Optional[str] = None, valence: Optional[str] = None,
                  ppm: Optional[float] = None, tolerance_mmu: Optional[float] = None,
                  fragment_ppm: float = 10.0, fragment_mmu: float = 2.0, annotate: bool = False,
                  force: bool = False, title: str = "",
                  ms1_peaks: Sequence[Tuple[float, float]] = ()) -> List[Dict[str, object]]:
    """The precursor's candidate formulas ranked by how much of the MS/MS spectrum `peaks`
    ([(m/z, intensity)]) their sub-formulas explain, as emfind --spectra ranks an entry: the
    records of its TSV rows (same keys, same values; pandas.DataFrame takes them as they are),
    with one record per explained peak when `annotate`. `ion` is the precursor's ion type
    ("[M+H]+", or a list tried each), else [M+H]+ or [M-H]- by `polarity` ("positive" or
    "negative", or as the files write it: pos, p, +, neg, n, -, in any case); `elements`,
    `rules`, `rdb` and `valence` as emfind's options (by default "C H N O P S F Cl Br I Si"
    and golden); the precursor window `ppm` (default 5) or `tolerance_mmu`. `ms1_peaks`, the
    MS1 peaks around the precursor ([(m/z, intensity)]), add its isotope pattern's score. Raises
    ValueError with emfind's message for an option, the spectra readers' for a peak they refuse
    (m/z not above 0, negative intensity), or the ranking's for the spectrum.

        >>> import masstools
        >>> best = masstools.rank_spectrum(195.0877, [(138.0662, 999), (110.0713, 120)],
        ...                                ion="[M+H]+", elements="C H N O", top=1)
        >>> [(r["rank"], r["formula"], r["ion"]) for r in best]
        [(1, 'C8H10N4O2', '[M+H]+')]
    """
    options = _rank_options(elements, rules, rdb, valence, ppm, tolerance_mmu, ion, top, fragment_ppm,
                            fragment_mmu, annotate, force)
    if not isinstance(polarity, str):
        raise TypeError(f"polarity must be a str, not {type(polarity).__name__}")
    pairs = [(_finite("peak m/z", mz), _finite("peak intensity", intensity)) for mz, intensity in peaks]
    ms1 = [(_finite("MS1 peak m/z", mz), _finite("MS1 peak intensity", intensity)) for mz, intensity in ms1_peaks]
    rows = _core.rank(1, title, _finite("precursor_mz", precursor_mz), pairs, "", polarity,
                      0, options, ms1)
    return _records(rows, bool(annotate))


def annotate_spectra(path, *, format: Optional[str] = None, ion: Optional[str] = None, top: int = 10,
                     elements: Optional[Union[str, Sequence[str], Mapping[str, Union[None, int, Tuple[int, int]]]]] = None,
                     rules: Optional[str] = None, rdb: Optional[str] = None,
                     valence: Optional[str] = None, ppm: Optional[float] = None,
                     tolerance_mmu: Optional[float] = None, fragment_ppm: float = 10.0,
                     fragment_mmu: float = 2.0, annotate: bool = False,
                     force: bool = False) -> Iterator[Dict[str, object]]:
    """Every MS/MS spectrum of `path` (as read_spectra reads it) ranked as rank_spectrum
    ranks one: yields the records of emfind --spectra's TSV rows, numbered as it numbers them
    (Spectrum.number), the same keys and values. A bad entry, or one the ranking refuses, is
    skipped with a warning naming its file, line and entry; MS1 scans are not ranked."""
    options = _rank_options(elements, rules, rdb, valence, ppm, tolerance_mmu, ion, top, fragment_ppm,
                            fragment_mmu, annotate, force)
    # A bad option is the call's fault, not each entry's: refused once, as emfind refuses it.
    _core.check_rank_options(options)
    spectra = read_spectra(path, format=format)
    for p in spectra.problems:
        _warnings.warn(f"{p.source} line {p.line}, entry {p.entry}: {p.message}; entry skipped", stacklevel=2)
    for s in spectra:
        if s.ms_level == 1:
            continue
        try:
            rows = _core.rank(s.number, s.title, s.precursor_mz, s.peaks, s.ion_type, s.polarity, s.charge, options,
                              list(s.ms1_peaks))
        except ValueError as error:
            _warnings.warn(f"{s.source} line {s.line}, entry {s.index}: {error}; entry skipped", stacklevel=2)
            continue
        yield from _records(rows, bool(annotate))


def spectrum_tsv_header(annotate: bool = False) -> str:
    """The header line of emfind --spectra --format=tsv (with --annotate when `annotate`)."""
    return "\t".join(_core.spectrum_columns(bool(annotate))) + "\n"


def spectrum_tsv(spectrum: Spectrum, number: int, *, ion: Optional[str] = None, top: int = 10,
                 elements: Optional[Union[str, Sequence[str], Mapping[str, Union[None, int, Tuple[int, int]]]]] = None,
                 rules: Optional[str] = None, rdb: Optional[str] = None, valence: Optional[str] = None,
                 ppm: Optional[float] = None, tolerance_mmu: Optional[float] = None,
                 fragment_ppm: float = 10.0, fragment_mmu: float = 2.0, annotate: bool = False,
                 force: bool = False) -> str:
    """The lines emfind --spectra --format=tsv prints for one Spectrum record of read_spectra,
    ranked as annotate_spectra ranks it, with `number` in its spectrum column: the spectrum's
    number over the whole run (its Spectrum.number), so that parts ranked apart (on a cluster)
    join into emfind's output byte for byte after spectrum_tsv_header. An MS1 scan gives "".
    Raises ValueError as rank_spectrum does; emfind skips such an entry."""
    if isinstance(number, bool) or not isinstance(number, _numbers.Integral) or number < 1:
        raise ValueError(f"number must be a positive int, not {number!r}")
    options = _rank_options(elements, rules, rdb, valence, ppm, tolerance_mmu, ion, top, fragment_ppm,
                            fragment_mmu, annotate, force)
    if spectrum.ms_level == 1:
        return ""
    return _core.rank_tsv(int(number), spectrum.title, spectrum.precursor_mz, spectrum.peaks, spectrum.ion_type,
                          spectrum.polarity, spectrum.charge, options, list(spectrum.ms1_peaks))
