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

# Measured spectra: their records are dicts, the columns of emfind --spectra's TSV as keys.
def read_spectra(path: str | os.PathLike[str], *, spectra_format: str | None = None) -> list[dict[str, Any]]: ...

def rank_spectrum(precursor_mz: _Real, peaks: Sequence[tuple[_Real, _Real]], *, ion: str | None = None,
                  top: int = 10, elements: _ElementList | None = ..., rules: str = "golden",
                  ppm: _Real = 5.0, fragment_ppm: _Real = 10.0, annotate: bool = False) -> list[dict[str, Any]]: ...

def annotate_spectra(path: str | os.PathLike[str], *, spectra_format: str | None = None, ion: str | None = None,
                     top: int = 10, elements: _ElementList | None = ..., rules: str = "golden",
                     ppm: _Real = 5.0, fragment_ppm: _Real = 10.0,
                     annotate: bool = False) -> Iterator[dict[str, Any]]: ...
