#!/usr/bin/env python3
"""The library's folders include only their own floor and those below it.

Usage: check-floors.py SOURCE_DIR

A public header in include/masstools/ belongs to the folder of src/ that implements it
(masstools/pattern.h to pattern/, as src/pattern/pattern.cpp is there); the few headers
with no source of their own are named in HEADER_FLOORS. Exits 1, naming each include that
reaches up, when any does, or when a public header belongs to no floor.
"""
import pathlib
import re
import sys

# Lowest first. messages words the errors of every floor, so it sits on top; masstools.h
# gathers the whole library.
FLOORS = ["core", "search", "pattern", "ions", "spectra", "messages", "all"]

HEADER_FLOORS = {
    "comp_elements.h": "core",
    "isotope_masses_table.h": "core",
    "named_values.h": "core",
    "version.h": "core",
    "composition_search.h": "search",
    "ion_types.h": "ions",
    "masstools.h": "all",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def header_floor(src, name):
    if name in HEADER_FLOORS:
        return HEADER_FLOORS[name]
    stem = name.removesuffix(".h")
    if (src / f"{stem}.cpp").exists():
        return stem
    homes = [p.parent.name for p in src.glob(f"*/{stem}.cpp")]
    return homes[0] if len(homes) == 1 else None


def main():
    root = pathlib.Path(sys.argv[1])
    src = root / "src"
    problems = []

    def floor_of(path):
        """The floor of a file of the library, by its path below the source tree."""
        rel = path.relative_to(root)
        if rel.parts[0] == "include":
            floor = header_floor(src, rel.name)
            if floor is None:
                problems.append(f"{rel}: belongs to no floor (add it to HEADER_FLOORS)")
            return floor
        return rel.parts[1] if len(rel.parts) > 2 else rel.stem

    def target_floor(including, name):
        if name.startswith("masstools/"):
            return header_floor(src, name.removeprefix("masstools/"))
        first = name.split("/")[0]
        if first in FLOORS:
            return first
        return floor_of(including)  # a header beside the file

    files = sorted(src.rglob("*.cpp")) + sorted(src.rglob("*.h")) + sorted((root / "include/masstools").glob("*.h"))
    for path in files:
        floor = floor_of(path)
        if floor is None:
            continue
        for name in INCLUDE.findall(path.read_text()):
            target = target_floor(path, name)
            if target is None:
                problems.append(f"{path.relative_to(root)}: includes {name}, which belongs to no floor")
            elif FLOORS.index(target) > FLOORS.index(floor):
                problems.append(f"{path.relative_to(root)} ({floor}) includes {name} ({target}), a floor above it")
    for problem in problems:
        print(problem)
    print(f"{len(files)} files checked against the floors {' < '.join(FLOORS)}: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
