# The types of the package masstools, for editors and type checkers. The runtime names are in
# __init__.py; tests/python/test_package.py holds the two to the same names and parameters.
import os
from collections.abc import Iterable, Iterator, Mapping, Sequence
from typing import Any, Literal, NamedTuple, TypeVar, overload

import numpy

__version__: str

ELEMENTS: tuple[str, ...]
DEFAULT_RANGES: dict[str, tuple[int, int]]
MAX_ATOM_COUNT: int

# An element list: the programs' text ("C0-60 H N0-5 [13C]0-2"), its entries, or each element
# with (min, max), one count, or None for the mass band's default.
_ElementList = str | Sequence[str] | Mapping[str, tuple[int, int] | int | None]
_Real = float | int

class Candidate(NamedTuple):
    formula: str
    counts: dict[str, int]
    rdb: float
    mass: float
    deviation: float
    ion: str | None = ...
    neutral_mass: float | None = ...
    deviation_ppm: float | None = ...
    score: float | None = ...

class SearchResult(NamedTuple):
    candidates: list[Candidate]
    found: int
    evaluated: int

class Peak(NamedTuple):
    mass: int
    abundance: float

class FineStick(NamedTuple):
    mz: float
    percent: float
    fraction: float
    nominal: int
    isotopes: str

class Centroid(NamedTuple):
    mz: float
    percent: float
    fraction: float

class ProfilePoint(NamedTuple):
    mz: float
    percent: float

_Record = TypeVar("_Record", FineStick, Centroid, ProfilePoint)

class ExactPeaks(list[_Record]):
    not_shown: float
    def __init__(self, records: Iterable[_Record], not_shown: float) -> None: ...

def find_compositions(mass: _Real, tolerance_mmu: _Real | None = None, *,
                      ppm: _Real | None = None,
                      ranges: Mapping[str, int | tuple[int, int]] | None = None,
                      charge: _Real = 0, ion: str | None = None,
                      pattern: str | Mapping[str, _Real] | None = None,
                      sort: str | None = None,
                      peaks: str | Sequence[tuple[_Real, _Real]] | None = None,
                      resolution: str | _Real | None = None,
                      analyzer: str | None = None,
                      fwhm: str | _Real | None = None,
                      elements: _ElementList | None = None,
                      rules: str | None = None, rdb: str | None = None,
                      valence: str | None = None, force: bool = False) -> SearchResult: ...

def isotope_pattern(formula: str, fractional: bool = False) -> list[Peak]: ...

def ion_centroids(formula: str, ion: str = "[M+H]+", *, resolution: str | _Real | None = None,
                  analyzer: str | None = None,
                  fwhm: str | _Real | None = None) -> list[tuple[float, float]]: ...

def fine_structure(formula: str, *, threshold: _Real | None = None,
                   coverage: _Real | None = None, charge: int | None = None,
                   ion: str | None = None) -> ExactPeaks[FineStick]: ...

@overload
def isotope_peaks(formula: str, resolution: str | _Real | None = None, *,
                  analyzer: str | None = None, fwhm: str | _Real | None = None,
                  threshold: _Real | None = None, charge: int | None = None,
                  ion: str | None = None, profile: Literal[False] = False) -> ExactPeaks[Centroid]: ...
@overload
def isotope_peaks(formula: str, resolution: str | _Real | None = None, *,
                  analyzer: str | None = None, fwhm: str | _Real | None = None,
                  threshold: _Real | None = None, charge: int | None = None,
                  ion: str | None = None, profile: Literal[True]) -> ExactPeaks[ProfilePoint]: ...

def pattern_arrays(
        pattern: Iterable[Peak | FineStick | Centroid | ProfilePoint | tuple[float, float]],
) -> tuple[numpy.ndarray[Any, numpy.dtype[numpy.float64]], numpy.ndarray[Any, numpy.dtype[numpy.float64]]]: ...

# Measured spectra.
class Spectrum(NamedTuple):
    index: int
    source: str
    line: int
    title: str
    feature_id: str
    scans: str
    precursor_mz: float
    precursor_intensity: float
    charge: int
    ion_type: str
    polarity: str
    ms_level: int
    retention_time: float | None
    peaks: list[tuple[float, float]]
    ms1_peaks: Sequence[tuple[float, float]] = ()
    number: int = 0

class SpectrumProblem(NamedTuple):
    source: str
    line: int
    entry: int
    message: str

class SpectrumList(list[Spectrum]):
    problems: list[SpectrumProblem]
    def __init__(self, spectra: Iterable[Spectrum], problems: list[SpectrumProblem]) -> None: ...

_Paths = str | os.PathLike[str] | Sequence[str | os.PathLike[str]]

def read_spectra(path: _Paths, *, format: str | None = None) -> SpectrumList: ...

# The ranked candidates are dicts keyed by the columns of emfind --spectra's TSV.
def rank_spectrum(precursor_mz: _Real, peaks: Sequence[tuple[_Real, _Real]], *, ion: str | Sequence[str] | None = None,
                  polarity: str = "", top: int = 10, elements: _ElementList | None = None,
                  rules: str | None = None, rdb: str | None = None, valence: str | None = None,
                  ppm: _Real | None = None, tolerance_mmu: _Real | None = None, fragment_ppm: _Real = 10.0,
                  fragment_mmu: _Real = 2.0, annotate: bool = False, force: bool = False,
                  title: str = "", ms1_peaks: Sequence[tuple[_Real, _Real]] = ()) -> list[dict[str, Any]]: ...

def annotate_spectra(path: _Paths, *, format: str | None = None, ion: str | Sequence[str] | None = None,
                     top: int = 10, elements: _ElementList | None = None, rules: str | None = None,
                     rdb: str | None = None, valence: str | None = None, ppm: _Real | None = None,
                     tolerance_mmu: _Real | None = None, fragment_ppm: _Real = 10.0, fragment_mmu: _Real = 2.0,
                     annotate: bool = False, force: bool = False) -> Iterator[dict[str, Any]]: ...

def spectrum_tsv_header(annotate: bool = False) -> str: ...

def spectrum_tsv(spectrum: Spectrum, number: int, *, ion: str | Sequence[str] | None = None, top: int = 10,
                 elements: _ElementList | None = None, rules: str | None = None, rdb: str | None = None,
                 valence: str | None = None, ppm: _Real | None = None, tolerance_mmu: _Real | None = None,
                 fragment_ppm: _Real = 10.0, fragment_mmu: _Real = 2.0, annotate: bool = False,
                 force: bool = False) -> str: ...
