"""The package as an editor and a notebook see it: its public names and their documentation,
its type stubs against the code, elements= in its three forms, and its records as pandas
tables and NumPy arrays."""

import ast
import inspect
import os
import subprocess
import sys
import types
import typing

import pytest

import masstools

STUB = os.path.join(os.path.dirname(masstools.__file__), "__init__.pyi")
# In the stubs ahead of their code, which is written on another branch.
def test_import_exports_only_the_public_names_and_imports_no_numpy():
    check = ("import masstools, sys\n"
             "public = {n for n in dir(masstools) if not n.startswith('_')}\n"
             "print(sorted(public ^ set(masstools.__all__)), 'numpy' in sys.modules)\n")
    run = subprocess.run([sys.executable, "-c", check], capture_output=True, text=True, check=True)
    assert run.stdout == "[] False\n"


@pytest.mark.parametrize("name", [n for n in masstools.__all__ if callable(getattr(masstools, n))])
def test_public_functions_and_records_have_docstrings_of_their_own(name):
    doc = getattr(masstools, name).__doc__ or ""
    # A record without one would show the field list that NamedTuple writes in its place.
    assert doc.strip() and not doc.startswith(f"{name}(")


def stub_declarations():
    """{name: [ast node, ...]}: the stub's functions (overloads together), classes and values."""
    with open(STUB, encoding="utf-8") as f:
        tree = ast.parse(f.read(), STUB)
    declared = {}
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            declared.setdefault(node.name, []).append(node)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            declared.setdefault(node.target.id, []).append(node)
    return {name: nodes for name, nodes in declared.items() if not name.startswith("_") or name == "__version__"}


def stub_parameters(node, with_defaults):
    a = node.args
    kinds = [(a.posonlyargs, inspect.Parameter.POSITIONAL_ONLY), (a.args, inspect.Parameter.POSITIONAL_OR_KEYWORD),
             (a.kwonlyargs, inspect.Parameter.KEYWORD_ONLY)]
    defaults = [None] * (len(a.posonlyargs) + len(a.args) - len(a.defaults)) + a.defaults + a.kw_defaults
    params = [(arg.arg, kind) for group, kind in kinds for arg in group]
    if with_defaults:
        params = [p + (default is not None,) for p, default in zip(params, defaults)]
    return params


def runtime_parameters(function, with_defaults):
    return [(p.name, p.kind) + ((p.default is not p.empty,) if with_defaults else ())
            for p in inspect.signature(function).parameters.values()]


def test_stub_declares_every_public_name():
    assert set(masstools.__all__) | {"__version__"} <= set(stub_declarations())


@pytest.mark.parametrize("name, nodes", sorted(stub_declarations().items()))
def test_stub_agrees_with_the_code(name, nodes):
    value = getattr(masstools, name)
    node = nodes[0]
    if isinstance(node, ast.FunctionDef):
        # An overload's parameters may drop a default to choose its return type.
        with_defaults = len(nodes) == 1
        for overload in nodes:
            assert stub_parameters(overload, with_defaults) == runtime_parameters(value, with_defaults)
    elif isinstance(node, ast.ClassDef) and hasattr(value, "_fields"):
        fields = [n.target.id for n in node.body if isinstance(n, ast.AnnAssign)]
        assert tuple(fields) == value._fields
    else:
        assert inspect.isclass(value) == isinstance(node, ast.ClassDef)


def test_stub_types_name_only_what_exists():
    """A misspelt type would leave an editor with nothing to check; Python 3.10 and later
    evaluate the stub's annotations as they are."""
    if sys.version_info < (3, 10):
        pytest.skip("X | Y is evaluated from Python 3.10 on")
    pytest.importorskip("numpy")
    stub = types.ModuleType("masstools_stub")
    with open(STUB, encoding="utf-8") as f:
        exec(compile(f.read(), STUB, "exec"), stub.__dict__)
    for name, nodes in stub_declarations().items():
        if isinstance(nodes[0], (ast.FunctionDef, ast.ClassDef)):
            typing.get_type_hints(getattr(stub, name))


GLUCOSE_H = 181.0707  # [M+H]+ of C6H12O6
ELEMENT_FORMS = [
    (["C0-12", "H0-30", "N0-4", "O0-6"], "C0-12 H0-30 N0-4 O0-6"),
    (("C0-10", "[13C]0-1", "H", "O"), "C0-10 [13C]0-1 H O"),
    ({"C": (0, 12), "H": (0, 30), "N": (0, 4), "O": (0, 6)}, "C0-12 H0-30 N0-4 O0-6"),
    ({"C": None, "H": None, "O": None, "Fe": None}, "C H O Fe"),
    ({"C": 6, "H": (0, 20), "[13C]": (0, 1), "O": (6, 6)}, "C6 H0-20 [13C]0-1 O6"),
]


@pytest.mark.parametrize("form, text", ELEMENT_FORMS)
def test_elements_as_a_list_or_a_mapping_search_as_their_text(form, text):
    given = masstools.find_compositions(GLUCOSE_H, ppm=5, ion="[M+H]+", elements=form)
    written = masstools.find_compositions(GLUCOSE_H, ppm=5, ion="[M+H]+", elements=text)
    assert given == written
    assert "C6H12O6" in [c.formula for c in given.candidates]


@pytest.mark.parametrize("elements, error, message", [
    ({"C": (0, 1.5)}, TypeError, r"elements\['C'\] must be None, a count or \(min, max\), not \(0, 1.5\)"),
    ({"C": True}, TypeError, r"elements\['C'\] must be None, a count or \(min, max\), not True"),
    ({"C": "0-5"}, TypeError, r"elements\['C'\] must be None"),
    ({"C": (0, 1, 2)}, TypeError, r"elements\['C'\] must be None"),
    ({6: (0, 5)}, TypeError, "elements: an element must be a str, not int"),
    ({"CO": 1}, ValueError, r"elements: 'CO' is not one element \(a symbol such as 'Fe', or a label"),
    (["C", 6], TypeError, r"elements\[1\] must be a str, not int"),
    (b"CHO", TypeError, "elements must be a str, a sequence of str or a mapping, not bytes"),
    (6, TypeError, "elements must be a str, a sequence of str or a mapping, not int"),
    # Values are read as the programs read their text, and refused in their words.
    ({"C": (5, 2)}, ValueError, r"^elements: 'C5-2' is not an element list \(range runs backwards at character 1\)$"),
    ({"C": None, "Xx": 1}, ValueError, r"^elements: 'C Xx1' is not an element list \(unknown element at character 3\)$"),
    ({"C": (0, -1)}, ValueError, r"^elements: 'C0--1' is not an element list \(negative count"),
    (["C", "O", "C0-5"], ValueError, r"\(element given twice at character 5\)$"),
    ([], ValueError, r"^elements: '' is not an element list \(no element given"),
])
def test_refused_elements(elements, error, message):
    with pytest.raises(error, match=message):
        masstools.find_compositions(GLUCOSE_H, ppm=5, ion="[M+H]+", elements=elements)


RECORDS = {
    "candidates": lambda: masstools.find_compositions(180.0634).candidates,
    "ion candidates": lambda: masstools.find_compositions(203.0526, ppm=5, ion="[M+H]+,[M+Na]+",
                                                          pattern="M+1:7.1,M+2:1.3").candidates,
    "nominal peaks": lambda: masstools.isotope_pattern("C8H10N4O2"),
    "fine sticks": lambda: masstools.fine_structure("C2H6S"),
    "centroids": lambda: masstools.isotope_peaks("C6H12O6", 60000, ion="[M+Na]+"),
    "profile": lambda: masstools.isotope_peaks("C6H12O6", fwhm=0.01, profile=True),
}


@pytest.mark.parametrize("kind", RECORDS)
def test_records_are_a_pandas_table_as_they_are(kind):
    pandas = pytest.importorskip("pandas")
    records = RECORDS[kind]()
    frame = pandas.DataFrame(records)
    assert list(frame.columns) == list(type(records[0])._fields)
    assert [tuple(row) for row in frame.itertuples(index=False)] == [tuple(record) for record in records]


@pytest.mark.parametrize("kind", ["nominal peaks", "fine sticks", "centroids", "profile"])
def test_patterns_are_numpy_arrays_of_the_printed_numbers(kind):
    numpy = pytest.importorskip("numpy")
    records = RECORDS[kind]()
    mz, intensity = masstools.pattern_arrays(records)
    assert mz.dtype == intensity.dtype == numpy.float64 and mz.shape == intensity.shape == (len(records),)
    assert mz.tolist() == [float(r[0]) for r in records]
    assert intensity.tolist() == [r[1] for r in records]


def test_ion_centroids_are_numpy_arrays_too():
    pytest.importorskip("numpy")
    centroids = masstools.ion_centroids("C6H12O6", "[M+H]+", resolution=60000)
    mz, percent = masstools.pattern_arrays(centroids)
    assert list(zip(mz.tolist(), percent.tolist())) == centroids
