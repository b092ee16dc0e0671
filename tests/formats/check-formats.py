#!/usr/bin/python3
"""Parse what emfind, emfind-count and isotope print with --format=tsv, --format=csv and
--format=json, and check every field against the others, against the text report and against values computed
here from the counts: a field that drifts, loses digits or is mislabelled fails.

Usage: check-formats.py BINDIR
"""

import csv
import io
import json
import math
import os
import struct
import subprocess
import sys
import tempfile

ROWS = [  # symbol, mass, valence - 2, as the finder's table has them
    ("C", 12.0, 2), ("13C", 13.0033548378, 2), ("H", 1.0078250321, -1), ("D", 2.014101778, -1),
    ("N", 14.0030740052, 1), ("15N", 15.0001088984, 1), ("O", 15.9949146221, 0),
    ("F", 18.9984032, -1), ("Na", 22.98976967, -1), ("Si", 27.9769265327, 2),
    ("P", 30.97376151, 3), ("S", 31.97207069, 4), ("Cl", 34.96885271, -1), ("Br", 78.9183376, -1)]
SYMBOLS = [r[0] for r in ROWS]
HILL_TEXT = {"13C": "[13C]", "15N": "[15N]"}
# Alphabetical by element, each label after its element.
ALPHABETICAL = ["Br", "C", "13C", "Cl", "F", "H", "D", "N", "15N", "Na", "O", "P", "S", "Si"]
ELECTRON = 0.000549

OPTIONS = ["-t", "3", "-p", "-C0-20", "-H0-40", "-N0-4", "-O0-8", "-1", "0-1", "-D0-1", "-M0-1",
           "-S0-1", "-L0-1"]
# Labels that need escaping in each format, and masses with many, one and no candidates.
MASSES = [("glucose", "180.0634"), ("caffeine", "195.0877"), ("quote\"back\\slash", "122.0600"),
          ("caf\u00e9", "1.5"), ("tab", "61.0284"), ("deuterated", "81.0652")]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(bindir, program, args, stdin=""):
    r = subprocess.run([os.path.join(bindir, program)] + args, input=stdin.encode(),
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    return r.returncode, r.stdout.decode(), r.stderr.decode()


def float32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def shortest_float32(text):
    """True when text is the shortest decimal that reads back to its single-precision value."""
    f = float32(float(text))
    for digits in range(1, 10):
        shorter = "%.*g" % (digits, f)
        if float32(float(shorter)) == f:
            return float(shorter) == float(text)
    return False


def hill(counts):
    carbon = counts.get("C", 0) or counts.get("13C", 0)
    order = (["C", "13C", "H", "D"] if carbon else []) + \
        [s for s in ALPHABETICAL if not (carbon and s in ("C", "13C", "H", "D"))]
    return "".join(HILL_TEXT.get(s, s) + ("" if counts[s] == 1 else str(counts[s]))
                   for s in order if counts.get(s, 0))


def unescape_tsv(field):
    out, i = "", 0
    while i < len(field):
        if field[i] == "\\":
            out += {"\\": "\\", "t": "\t", "n": "\n", "r": "\r"}[field[i + 1]]
            i += 2
        else:
            out += field[i]
            i += 1
    return out


def text_searches(report):
    """(candidate lines, evaluated count) of each search of a text report."""
    searches = []
    for block in report.split("\nRDBs are overloaded")[:-1]:
        lines = block.split("\n")
        start = next(k for k, l in enumerate(lines) if l.startswith("Charge")) + 1
        candidates = [l for l in lines[start:] if "mmu" in l]
        evaluated = int(block.rsplit("evaluating ", 1)[1].split()[0]) if "evaluating" in block else None
        searches.append((candidates, evaluated))
    return searches


def check_emfind(bindir, work):
    listing = "".join("%s %s\n" % (label, mass) for label, mass in MASSES)
    path = os.path.join(work, "masses.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(listing.replace("tab ", "tab\t"))
    _, text, _ = run(bindir, "emfind", OPTIONS + [path])
    status, tsv, err = run(bindir, "emfind", OPTIONS + ["--format=tsv", path])
    check(status == 0 and err == "", "emfind tsv: status %d, %r" % (status, err))
    status, jsonl, err = run(bindir, "emfind", OPTIONS + ["--format=json", path])
    check(status == 0 and err == "", "emfind json: status %d, %r" % (status, err))
    _, count_tsv, _ = run(bindir, "emfind-count", OPTIONS + ["--format=tsv", path])
    _, count_json, _ = run(bindir, "emfind-count", OPTIONS + ["--format=json", path])

    objects = [json.loads(line) for line in jsonl.splitlines()]
    rows = [line.split("\t") for line in tsv.splitlines()]
    header = rows.pop(0)
    check(header == ["label", "measured", "formula"] + SYMBOLS + ["rdb", "mass", "delta_mmu", "delta_ppm"],
          "emfind tsv header %r" % header)
    searches = text_searches(text)
    check(len(objects) == len(MASSES) == len(searches), "one JSON object per mass")
    check(sum(o["found"] for o in objects) > 10, "the masses find candidates")

    row = 0
    for (label, mass), o, (text_lines, evaluated) in zip(MASSES, objects, searches):
        where = "emfind %s" % label
        check(o["label"] == label and o["measured"] == float(mass), where + ": label and mass")
        check(o["tolerance_mmu"] == 3 and o["charge"] == 1, where + ": settings")
        check(o["ranges"] == {"C": [0, 20], "13C": [0, 1], "H": [0, 40], "D": [0, 1], "N": [0, 4],
                              "15N": [0, 1], "O": [0, 8], "F": [0, 0], "Na": [0, 0], "Si": [0, 0],
                              "P": [0, 0], "S": [0, 1], "Cl": [0, 1], "Br": [0, 0]}, where + ": ranges")
        check(o["found"] == len(o["candidates"]) == len(text_lines), where + ": found")
        check(evaluated is None or o["evaluated"] == evaluated, where + ": evaluated")
        check(isinstance(o["elapsed_ms"], float) and 0 <= o["elapsed_ms"] < 60000, where + ": elapsed_ms")
        for c, line in zip(o["candidates"], text_lines):
            counts = c["counts"]
            check(all(n > 0 for n in counts.values()) and set(counts) <= set(SYMBOLS), where + ": counts")
            full = [counts.get(s, 0) for s in SYMBOLS]
            calculated = 0.0
            for (symbol, m, _), n in zip(ROWS, full):
                calculated += n * m
            calculated -= 1 * ELECTRON
            check(c["mass"] == calculated, where + ": mass %r, computed %r" % (c["mass"], calculated))
            check(c["rdb"] == 1 + sum(n * r[2] for n, r in zip(full, ROWS)) / 2, where + ": rdb")
            check(c["formula"] == hill(counts), where + ": formula %s" % c["formula"])
            check(c["delta_mmu"] == (o["measured"] - c["mass"]) * 1000, where + ": delta_mmu")
            check(c["delta_ppm"] == (o["measured"] - c["mass"]) / c["mass"] * 1e6, where + ": delta_ppm")
            dotted = "".join("%s%d." % (s, n) for s, n in zip(SYMBOLS, full) if n)
            shown = "%s\t\t%.1f\t%.4f\t%+.1f mmu " % (dotted, c["rdb"], c["mass"], c["delta_mmu"])
            check(line == shown, where + ": text line %r, from JSON %r" % (line, shown))
            # The TSV row holds the same values, to the last digit.
            r = rows[row]
            row += 1
            check(unescape_tsv(r[0]) == label and float(r[1]) == o["measured"] and r[2] == c["formula"],
                  where + ": tsv row %r" % r)
            check([int(x) for x in r[3:17]] == full, where + ": tsv counts")
            check([float(x) for x in r[17:]] == [c["rdb"], c["mass"], c["delta_mmu"], c["delta_ppm"]],
                  where + ": tsv numbers %r" % r[17:])
    check(row == len(rows), "emfind tsv: one row per candidate")

    counts = [json.loads(line) for line in count_json.splitlines()]
    count_rows = [line.split("\t") for line in count_tsv.splitlines()]
    check(count_rows[0] == ["label", "measured", "found", "evaluated"], "emfind-count tsv header")
    for o, c, r in zip(objects, counts, count_rows[1:]):
        check("candidates" not in c and {k: v for k, v in o.items() if k not in ("candidates", "elapsed_ms")}
              == {k: v for k, v in c.items() if k != "elapsed_ms"}, "emfind-count json %s" % c["label"])
        check([unescape_tsv(r[0]), float(r[1]), int(r[2]), int(r[3])]
              == [o["label"], o["measured"], o["found"], o["evaluated"]], "emfind-count tsv %r" % r)
    check(len(counts) == len(MASSES) == len(count_rows) - 1, "emfind-count: one line per search")

    # Two threads print the same bytes; JSON differs only in the milliseconds.
    _, tsv2, _ = run(bindir, "emfind", OPTIONS + ["--format=tsv", "-j", "2", path])
    _, json2, _ = run(bindir, "emfind", OPTIONS + ["--format=json", "-j", "2", path])
    check(tsv2 == tsv, "emfind -j 2: same TSV")
    strip = lambda text: [{k: v for k, v in json.loads(l).items() if k != "elapsed_ms"} for l in text.splitlines()]
    check(strip(json2) == strip(jsonl), "emfind -j 2: same JSON")
    return [r[2] for r in rows]


def check_isotope(bindir, formulas):
    # The formula column of emfind's TSV, header included, is isotope's input as it stands.
    listing = "formula\n" + "\n".join(formulas) + "\n"
    status, jsonl, err = run(bindir, "isotope", ["--format=json", "-"], listing)
    check(status == 0 and err == "", "isotope json: status %d, %r" % (status, err))
    status, tsv, err = run(bindir, "isotope", ["--format=tsv", "-"], listing)
    check(status == 0 and err == "", "isotope tsv: status %d, %r" % (status, err))
    objects = [json.loads(line) for line in jsonl.splitlines()]
    rows = [line.split("\t") for line in tsv.splitlines()]
    check(rows.pop(0) == ["formula", "mass", "percent", "fraction"], "isotope tsv header")
    check([o["formula"] for o in objects] == formulas, "isotope json: one object per formula")
    peaks = [(o["formula"], p) for o in objects for p in o["peaks"]]
    check(len(peaks) == len(rows), "isotope tsv: one row per peak")
    for (formula, p), r in zip(peaks, rows):
        check(r[0] == formula and int(r[1]) == p["mass"] and float(r[2]) == p["percent"]
              and float(r[3]) == p["fraction"], "isotope %s: tsv row %r" % (formula, r))
        # Single-precision values, printed with the digits that read back to them.
        check(shortest_float32(r[2]) and shortest_float32(r[3]), "isotope %s: shortest %r" % (formula, r))
    for o in objects[:12]:
        where = "isotope " + o["formula"]
        # The bar chart reads D only as an extra element; [2H] is deuterium there.
        classic = o["formula"].replace("D", "[2H]")
        _, percent_text, _ = run(bindir, "isotope", [classic])
        _, fraction_text, _ = run(bindir, "isotope", ["-f", classic])
        percent_lines = percent_text.splitlines()[:-1]
        fraction_lines = fraction_text.splitlines()[:-1]
        check(len(o["peaks"]) == len(percent_lines) == len(fraction_lines), where + ": one peak a line")
        check(max(p["percent"] for p in o["peaks"]) == 100, where + ": strongest peak")
        check(abs(sum(p["fraction"] for p in o["peaks"]) - 1) < 1e-5, where + ": fractions add up")
        for p, pl, fl in zip(o["peaks"], percent_lines, fraction_lines):
            check(pl.startswith("%5d%8.2f  |" % (p["mass"], p["percent"])), where + ": %r" % pl)
            check(fl.startswith("%5d%8.4f  |" % (p["mass"], p["fraction"])), where + ": %r" % fl)


# --- ion runs (--ion, --ppm, --pattern, --sort, --explain) ---------------------------------

MASS = {symbol: m for symbol, m, _ in ROWS}
# Adduct atoms beyond the finder's rows, and the order ion arithmetic sums them in.
MASS["K"] = 38.9637064864
ION_ATOM_ORDER = SYMBOLS + ["K"]
# name: multiplier, added atoms, removed atoms, charge
IONS = {"[M+H]+": (1, {"H": 1}, {}, 1), "[M+Na]+": (1, {"Na": 1}, {}, 1), "[M-H]-": (1, {}, {"H": 1}, -1),
        "[M+Cl]-": (1, {"Cl": 1}, {}, -1), "[M+2H]2+": (1, {"H": 2}, {}, 2),
        "[M+H-H2O]+": (1, {"H": 1}, {"H": 2, "O": 1}, 1), "[2M+H]+": (2, {"H": 1}, {}, 1),
        "[M+K]+": (1, {"K": 1}, {}, 1), "[M+NH4]+": (1, {"N": 1, "H": 4}, {}, 1),
        "[M+HCOO]-": (1, {"C": 1, "H": 1, "O": 2}, {}, -1), "[M+CH3COO]-": (1, {"C": 2, "H": 3, "O": 2}, {}, -1),
        "[M-2H]2-": (1, {}, {"H": 2}, -2)}
ION_OPTIONS = ["--ppm=5", "-C0-20", "-H0-40", "-N0-4", "-O0-8", "-1", "0-1", "-D0-1", "-S0-1", "-L0-1"]
ION_LIST = "[M+H]+,[M+Na]+,[M-H]-,[M+2H]2+,[M+H-H2O]+,[2M+H]+"
PATTERN = "M+1:10.7,M+2:0.9"
ION_MASSES = [("caffeine+H", "195.0877"), ("caffeine+Na", "217.0696"), ("caffeine-H", "193.0731"),
              ("nicotine+2H", "82.0651"), ("caffeine dimer", "389.1680"), ("quote\"", "180.0634"),
              ("none", "1.5")]


def atoms_mass(atoms):
    mass = 0.0
    for symbol in ION_ATOM_ORDER:
        mass += atoms.get(symbol, 0) * MASS[symbol]
    return mass


def ion_mz(name, neutral):
    multiplier, added, removed, charge = IONS[name]
    ion_mass = multiplier * neutral + (atoms_mass(added) - atoms_mass(removed)) - charge * ELECTRON
    return ion_mass / abs(charge)


def ion_atoms(name, counts):
    multiplier, added, removed, _ = IONS[name]
    atoms = {s: n * multiplier for s, n in counts.items()}
    for s, n in added.items():
        atoms[s] = atoms.get(s, 0) + n
    for s, n in removed.items():
        atoms[s] = atoms.get(s, 0) - n
    return {s: n for s, n in atoms.items() if n}


def ion_formula(atoms):
    """Hill text of ion atoms, which isotope reads; K sorts among the other elements."""
    carbon = atoms.get("C", 0) or atoms.get("13C", 0)
    rest = sorted((s for s in atoms if not (carbon and s in ("C", "13C", "H", "D"))),
                  key=lambda s: (s.lstrip("0123456789"), s[0].isdigit()))
    order = (["C", "13C", "H", "D"] if carbon else []) + rest
    return "".join(HILL_TEXT.get(s, s) + ("" if atoms[s] == 1 else str(atoms[s])) for s in order if atoms.get(s))


def measured_pattern(text):
    peaks = {}
    for item in text.split(","):
        label, percent = item.split(":")
        peaks[int(label[1:])] = float(percent)
    return peaks


def isotope_percents(bindir, formula):
    """Each nominal peak of isotope's pattern in percent of the monoisotopic one."""
    _, out, _ = run(bindir, "isotope", ["--format=json", formula])
    peaks = json.loads(out)["peaks"]
    first = peaks[0]
    return {p["mass"] - first["mass"]: p["percent"] / first["percent"] * 100 for p in peaks}


def expected_score(computed, measured):
    z2 = [((m - computed.get(k, 0.0)) / (1 + 0.05 * m)) ** 2 for k, m in measured.items()]
    return math.exp(-sum(z2) / len(z2) / 2)


def check_ion_runs(bindir, work):
    path = os.path.join(work, "ion-masses.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join("%s %s\n" % (label.replace(" ", "_"), mass) for label, mass in ION_MASSES))
    labels = [label.replace(" ", "_") for label, _ in ION_MASSES]
    options = ION_OPTIONS + ["--ion=" + ION_LIST, "--pattern=" + PATTERN, "--sort=score"]
    _, text, _ = run(bindir, "emfind", options + [path])
    status, jsonl, err = run(bindir, "emfind", options + ["--format=json", path])
    check(status == 0 and err == "", "ion run json: status %d, %r" % (status, err))
    _, tsv, _ = run(bindir, "emfind", options + ["--format=tsv", path])
    _, tsv2, _ = run(bindir, "emfind", options + ["--format=tsv", "-j", "2", path])
    check(tsv2 == tsv, "ion run -j 2: same TSV")
    _, count_json, _ = run(bindir, "emfind-count", options + ["--format=json", path])

    objects = [json.loads(line) for line in jsonl.splitlines()]
    rows = [line.split("\t") for line in tsv.splitlines()]
    header = rows.pop(0)
    check(header == ["label", "measured", "formula"] + SYMBOLS
          + ["rdb", "mz", "delta_mmu", "delta_ppm", "ion", "neutral_mass", "score"], "ion tsv header %r" % header)
    blocks = text.split("\nRDBs are overloaded")[:-1]
    check(len(objects) == len(ION_MASSES) == len(blocks), "ion run: one JSON object and one report per mass")
    check(sum(o["found"] for o in objects) >= len(ION_MASSES) - 2, "ion run: the masses find candidates")
    patterns = {}
    row = 0
    for label, o, block in zip(labels, objects, blocks):
        where = "ion run %s" % label
        check(o["label"] == label, where + ": label")
        check(o["tolerance"] == 5 and o["tolerance_unit"] == "ppm" and o["order"] == "score", where + ": settings")
        check(o["ions"] == [{"name": n, "charge": IONS[n][3]} for n in ION_LIST.split(",")], where + ": ions")
        check(o["pattern"] == [{"offset": k, "percent": v} for k, v in measured_pattern(PATTERN).items()],
              where + ": pattern")
        check(o["found"] == len(o["candidates"]), where + ": found")
        lines = block.split("\n")
        check("Tol (ppm)\t5.0" in lines and "Ion       \t" + ION_LIST.replace(",", ", ") in lines
              and "Pattern   \tM+1:10.7, M+2:0.9" in lines, where + ": text header")
        text_lines = [l for l in lines if " mmu\t" in l]
        check(len(text_lines) == o["found"], where + ": text lines")
        evaluated = int(block.rsplit("evaluating ", 1)[1].split()[0]) if "evaluating" in block else None
        check(evaluated is None or evaluated == o["evaluated"], where + ": evaluated")
        scores = [c["score"] for c in o["candidates"]]
        check(scores == sorted(scores, reverse=True), where + ": ordered by score")
        measured = o["measured"]
        for c, line in zip(o["candidates"], text_lines):
            counts = c["counts"]
            full = [counts.get(s, 0) for s in SYMBOLS]
            check(c["formula"] == hill(counts), where + ": formula %s" % c["formula"])
            check(c["neutral_mass"] == atoms_mass(counts), where + ": neutral mass of " + c["formula"])
            check(c["mz"] == ion_mz(c["ion"], c["neutral_mass"]), where + ": m/z of %s %s" % (c["formula"], c["ion"]))
            check(c["delta_mmu"] == (measured - c["mz"]) * 1000, where + ": delta_mmu")
            check(c["delta_ppm"] == (measured - c["mz"]) / measured * 1e6, where + ": delta_ppm of the measured m/z")
            check(abs(c["delta_ppm"]) <= 5 + 1e-9, where + ": inside the window")
            check(c["rdb"] == 1 + sum(n * r[2] for n, r in zip(full, ROWS)) / 2, where + ": rdb of M")
            atoms = ion_atoms(c["ion"], counts)
            formula = ion_formula(atoms)
            if formula not in patterns:
                patterns[formula] = isotope_percents(bindir, formula)
            score = expected_score(patterns[formula], measured_pattern(PATTERN))
            check(abs(c["score"] - score) < 1e-4,
                  where + ": score %r of %s, from isotope %r" % (c["score"], formula, score))
            dotted = "".join("%s%d." % (s, n) for s, n in zip(SYMBOLS, full) if n)
            shown = "%s\t\t%.1f\t%.4f\t%+.1f mmu\t%+.1f ppm\t%s\tscore %.3f" % (
                dotted, c["rdb"], c["mz"], c["delta_mmu"], c["delta_ppm"], c["ion"], c["score"])
            check(line == shown, where + ": text line %r, from JSON %r" % (line, shown))
            r = rows[row]
            row += 1
            check(unescape_tsv(r[0]) == label and float(r[1]) == measured and r[2] == c["formula"]
                  and [int(x) for x in r[3:17]] == full and r[21] == c["ion"], where + ": tsv row %r" % r)
            check([float(r[k]) for k in (17, 18, 19, 20, 22, 23)]
                  == [c["rdb"], c["mz"], c["delta_mmu"], c["delta_ppm"], c["neutral_mass"], c["score"]],
                  where + ": tsv numbers %r" % r[17:])
            # --explain agrees with the search: listed, with the same numbers.
            _, explained, _ = run(bindir, "emfind", ION_OPTIONS + ["--ion=" + c["ion"], "--pattern=" + PATTERN,
                                                                  "--explain=" + c["formula"], "--format=json",
                                                                  "-m", repr(measured)])
            e = json.loads(explained)["explanations"][0]
            check(e["verdict"] == "listed" and e["reason"] == "" and e["inside_ranges"] and e["rule"] is None
                  and [e["mz"], e["delta_mmu"], e["delta_ppm"], e["neutral_mass"], e["score"]]
                  == [c["mz"], c["delta_mmu"], c["delta_ppm"], c["neutral_mass"], c["score"]],
                  where + ": explain %s %s: %r" % (c["formula"], c["ion"], e))
    check(row == len(rows), "ion tsv: one row per candidate")
    counts = [json.loads(line) for line in count_json.splitlines()]
    check([{k: v for k, v in c.items() if k != "elapsed_ms"} for c in counts]
          == [{k: v for k, v in o.items() if k not in ("candidates", "elapsed_ms")} for o in objects],
          "emfind-count ion run json")

    # What a wider search lists beyond the narrow one, --explain must call excluded, and why.
    narrow = ION_OPTIONS + ["--ion=[M+H]+", "--format=json", "-m", "195.0877"]
    wide = [o.replace("-S0-1", "-S0-2") for o in narrow]
    wide[0] = "--ppm=40"
    listed = {c["formula"] for c in json.loads(run(bindir, "emfind", narrow)[1])["candidates"]}
    extra = [c for c in json.loads(run(bindir, "emfind", wide)[1])["candidates"] if c["formula"] not in listed]
    check(len(extra) >= 3, "a wider search lists more")
    for c in extra:
        e = json.loads(run(bindir, "emfind", narrow + ["--explain=" + c["formula"]])[1])["explanations"][0]
        expected = "outside_ranges" if c["counts"].get("S", 0) > 1 else "outside_window"
        check(e["verdict"] == expected and (expected != "outside_window" or abs(e["delta_ppm"]) > 5),
              "explain %s: %r, expected %s" % (c["formula"], e, expected))


# Well-known molecules as two ion types each, at 5 ppm, the m/z as an instrument reports it
# (4 decimals) and the pattern of the ion from isotope rounded to 0.1 %: the true formula is
# listed every time, and first by score in at least 90 % of the cases.
REAL_COMPOUNDS = [
    ("caffeine", "C8H10N4O2", ["[M+H]+", "[M+Na]+"]), ("glucose", "C6H12O6", ["[M+Na]+", "[M-H]-"]),
    ("ibuprofen", "C13H18O2", ["[M-H]-", "[M+Na]+"]), ("nicotine", "C10H14N2", ["[M+H]+", "[M+2H]2+"]),
    ("cholesterol", "C27H46O", ["[M+H-H2O]+", "[M+NH4]+"]), ("penicillin G", "C16H18N2O4S", ["[M+H]+", "[M-H]-"]),
    ("diclofenac", "C14H11Cl2NO2", ["[M-H]-", "[M+H]+"]), ("bromazepam", "C14H10BrN3O", ["[M+H]+", "[M+Na]+"]),
    ("ketamine", "C13H16ClNO", ["[M+H]+", "[M+Na]+"]), ("omeprazole", "C17H19N3O3S", ["[M+H]+", "[M+Na]+"]),
    ("cortisol", "C21H30O5", ["[M+HCOO]-", "[M+K]+"]), ("citric acid", "C6H8O7", ["[M-H]-", "[M-2H]2-"]),
    ("fluoxetine", "C17H18F3NO", ["[M+H]+", "[M+Na]+"]), ("oleic acid", "C18H34O2", ["[M-H]-", "[M+CH3COO]-"]),
    ("metformin", "C4H11N5", ["[M+H]+", "[2M+H]+"]), ("triclosan", "C12H7Cl3O2", ["[M-H]-", "[M+Cl]-"]),
]
REAL_RANGES = ["-C0-50", "-H0-100", "-N0-6", "-O0-12", "-F0-3", "-P0-1", "-S0-2", "-L0-3", "-B0-2"]


def check_real_compounds(bindir):
    cases = first = 0
    for name, formula, ions in REAL_COMPOUNDS:
        neutral = atoms_mass(parse_counts(formula))
        for ion in ions:
            mz = "%.4f" % ion_mz(ion, neutral)
            truth = json.loads(run(bindir, "emfind", ["--format=json", "--explain=" + formula, "--ion=" + ion,
                                                      "--ppm=5", "-m", mz] + REAL_RANGES)[1])["explanations"][0]
            check(truth["verdict"] == "listed", "%s %s: explain %r" % (name, ion, truth))
            shown = isotope_percents(bindir, ion_formula(ion_atoms(ion, parse_counts(formula))))
            halogens = "Cl" in formula or "Br" in formula
            pattern = ",".join("M+%d:%.1f" % (k, shown.get(k, 0.0)) for k in range(1, 5 if halogens else 3))
            o = json.loads(run(bindir, "emfind", ["--format=json", "--ion=" + ion, "--ppm=5", "--pattern=" + pattern,
                                                  "--sort=score", "-m", mz] + REAL_RANGES)[1])
            formulas = [x["formula"] for x in o["candidates"]]
            cases += 1
            check(formula in formulas, "%s %s %s: not listed among %r" % (name, ion, mz, formulas))
            top = o["candidates"][:2]
            if formulas and formulas[0] == formula and (len(top) == 1 or top[1]["score"] < top[0]["score"]):
                first += 1
            else:
                print("  %s %s: ranked after %s" % (name, ion, formulas[0] if formulas else "nothing"))
    print("real compounds: the true formula listed in every case, first by score in %d of %d" % (first, cases))
    check(first * 10 >= cases * 9, "real compounds: first in %d of %d" % (first, cases))


# Labels that CSV must quote (a comma, a quote, a space, a line end once escaped by TSV).
CSV_LABELS = ["a,b", "say\"hi\"", "plain", ",\"", "caf\u00e9,1"]


def read_csv(text):
    return list(csv.reader(io.StringIO(text, newline=""), strict=True))


def read_tsv(text):
    return [[unescape_tsv(f) for f in line.split("\t")] for line in text.splitlines()]


def same_table(what, tsv_run, csv_run):
    """The CSV of a run, read back by Python's csv module, holds the TSV's values one for one."""
    (tsv_status, tsv, tsv_err), (csv_status, text, csv_err) = tsv_run, csv_run
    check(tsv_status == csv_status and tsv_err == csv_err, what + ": status and messages as in TSV")
    check(text.endswith("\n") and not text.endswith("\r\n"), what + ": rows end with \\n")
    tsv_rows, csv_rows = read_tsv(tsv), read_csv(text)
    check(len(csv_rows) > 1 and csv_rows == tsv_rows, what + ": csv %r, tsv %r" % (csv_rows[:3], tsv_rows[:3]))


def check_csv(bindir, work):
    path = os.path.join(work, "csv-masses.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write("".join("%s %s\n" % (label, mass) for label, (_, mass) in zip(CSV_LABELS, MASSES)))
    runs = [
        ("emfind list", "emfind", OPTIONS + [path]),
        ("emfind -j 2", "emfind", OPTIONS + ["-j", "2", path]),
        ("emfind-count list", "emfind-count", OPTIONS + [path]),
        ("emfind comment with spaces", "emfind", OPTIONS + ["-c", 'a "quoted", spaced label', "-m", "180.0634"]),
        ("ion run", "emfind", ION_OPTIONS + ["--ion=" + ION_LIST, "--pattern=" + PATTERN, path]),
        ("ion run count", "emfind-count", ION_OPTIONS + ["--ion=" + ION_LIST, path]),
        ("explain", "emfind", ION_OPTIONS + ["--ion=" + ION_LIST, "--explain=C8H10N4O2", path]),
    ]
    for what, program, args in runs:
        same_table(what, run(bindir, program, ["--format=tsv"] + args), run(bindir, program, ["--format=csv"] + args))
    formulas = "formula\nC6H12O6\nC8H10N4O2\n[13C]CH4,\nC2Cl3\n"
    same_table("isotope list", run(bindir, "isotope", ["--format=tsv", "-"], formulas),
               run(bindir, "isotope", ["--format=csv", "-"], formulas))


# Spectra whose titles need escaping in each format, one without a candidate and one skipped.
SPECTRA_MGF = "".join("BEGIN IONS\nTITLE=%s\nPEPMASS=%s\nCHARGE=%s\n%s\nEND IONS\n" % s for s in [
    ("caffeine, \"quoted\"\tand tabbed", "195.0877", "1+", "138.0662 999\n110.0713 120"),
    ("caf\u00e9 [M+Na]+", "217.0696", "1+\nION=[M+Na]+", "138.0662 999"),
    ("nothing fits", "100.5", "1+", "50.1 10"),
    ("no peaks", "181.0707", "1+", ""),
    ("citric acid", "191.0197", "1-", "111.0088 1000\n87.0088 300"),
])
SPECTRA_OPTIONS = ["--elements=C H N O S", "--top=3", "--annotate"]


def spectrum_value(text):
    """A TSV or CSV field as the JSON value it stands for: empty is null, digits a number."""
    if text == "":
        return None
    try:
        return float(text)
    except ValueError:
        return text


def check_spectra(bindir, work):
    """emfind --spectra: the TSV, CSV and JSON Lines of one run hold the same rows, every JSON
    line has the columns as keys, and each spectrum's candidates are ranked 1, 2, ... best first."""
    path = os.path.join(work, "spectra.mgf")
    with open(path, "w", encoding="utf-8") as f:
        f.write(SPECTRA_MGF)
    args = ["--spectra=" + path] + SPECTRA_OPTIONS
    runs = {name: run(bindir, "emfind", args + ["--format=" + name]) for name in ("tsv", "csv", "json")}
    check(len({(status, err) for status, _, err in runs.values()}) == 1, "spectra: status and messages alike")
    check(runs["tsv"][0] == 1 and "entry 4" in runs["tsv"][2], "spectra: the entry without peaks named, status 1")
    tsv, csv_rows = read_tsv(runs["tsv"][1]), read_csv(runs["csv"][1])
    check(tsv == csv_rows, "spectra: csv %r, tsv %r" % (csv_rows[:2], tsv[:2]))
    columns = tsv[0]
    check(columns[:7] == ["spectrum", "title", "precursor_mz", "ion", "rank", "formula", "score"] and
          columns[-5:] == ["peak_mz", "peak_intensity", "fragment", "loss", "peak_error_ppm"],
          "spectra: columns %r" % columns)
    objects = [json.loads(line) for line in runs["json"][1].splitlines()]
    check(len(objects) == len(tsv) - 1, "spectra: %d JSON lines for %d rows" % (len(objects), len(tsv) - 1))
    for row, obj in zip(tsv[1:], objects):
        check(list(obj) == columns, "spectra: JSON keys %r" % list(obj))
        for name, field in zip(columns, row):
            value = obj[name]
            expected = spectrum_value(field) if name not in ("title", "ion", "formula", "fragment", "loss") else field
            if isinstance(value, str) or value is None:
                check(value == expected or (value == "" and expected is None) or (value is None and expected == ""),
                      "spectra: %s %r in JSON, %r in TSV" % (name, value, field))
            else:
                check(float(value) == expected, "spectra: %s %r in JSON, %r in TSV" % (name, value, field))
    titles = {obj["spectrum"]: obj["title"] for obj in objects}
    check(titles.get(1) == "caffeine, \"quoted\"\tand tabbed" and titles.get(2) == "caf\u00e9 [M+Na]+",
          "spectra: titles %r" % titles)
    check(any(obj["title"] == "nothing fits" and obj["rank"] is None for obj in objects),
          "spectra: a spectrum without a candidate keeps a row")
    best = {}
    for obj in objects:
        if obj["rank"] is None:
            continue
        ranks = best.setdefault(obj["spectrum"], [])
        if not ranks or ranks[-1][0] != obj["rank"]:
            ranks.append((obj["rank"], obj["score"]))
        check(obj["explained_peaks"] <= obj["peaks"], "spectra: explained %r of %r peaks" %
              (obj["explained_peaks"], obj["peaks"]))
    for number, ranks in best.items():
        check([r for r, _ in ranks] == list(range(1, len(ranks) + 1)) and
              all(a[1] >= b[1] for a, b in zip(ranks, ranks[1:])),
              "spectra: spectrum %d ranked %r" % (number, ranks))
    check(run(bindir, "emfind", args + ["--format=json", "-j", "2"]) == runs["json"], "spectra: -j 2 as -j 1")


def reject_constant(name):
    raise ValueError("not JSON: " + name)


def check_spectra_unscored(bindir, work):
    """Past the 2000 candidates scored, the rest follow unscored: their score is -inf in TSV,
    which JSON cannot hold, so it is null there (it was a bare -inf that no parser reads)."""
    path = os.path.join(work, "wide.mgf")
    with open(path, "w", encoding="utf-8") as f:
        f.write("BEGIN IONS\nPEPMASS=600.2\nCHARGE=1+\n138.0662 999\n110.0713 120\nEND IONS\n")
    args = ["--spectra=" + path, "--top=0"]
    status, jsonl, err = run(bindir, "emfind", args + ["--format=json"])
    check(status == 0 and err == "", "spectra unscored: status %d, %r" % (status, err))
    objects = [json.loads(line, parse_constant=reject_constant) for line in jsonl.splitlines()]
    tsv = read_tsv(run(bindir, "emfind", args + ["--format=tsv"])[1])
    scores = [row[tsv[0].index("score")] for row in tsv[1:]]
    check(len(objects) == len(scores) > 2000 and scores.count("-inf") > 0, "spectra unscored: %d rows" % len(scores))
    check([obj["score"] is None for obj in objects] == [score == "-inf" for score in scores],
          "spectra unscored: null exactly where TSV says -inf")


# Extreme options whose values overflow a double: each was printed as a bare inf, which no JSON
# parser reads; JSON now says null there.
JSON_EXTREMES = [
    ("emfind", ["-m", "1e304", "-t", "1e307", "--format=json", "-C", "0-1", "-H", "0", "-N", "0", "-O", "0"],
     lambda o: o["candidates"][0]["delta_ppm"] is None),
    ("emfind", ["-m", "1e300", "--ppm=1e9", "--explain=CH4", "--format=json"],
     lambda o: o["explanations"][0]["window"] == [None, None]),
    ("isotope", ["--format=json", "--resolution=1e-6@1e-300", "--analyzer=fticr", "--profile", "C10"],
     lambda o: o["points"][0]["mz"] is None),
]


def check_json_extremes(bindir):
    for program, args, holds in JSON_EXTREMES:
        status, out, err = run(bindir, program, args)
        objects = [json.loads(line, parse_constant=reject_constant) for line in out.splitlines()]
        check(status == 0 and objects and holds(objects[0]), "%s %s: %r" % (program, " ".join(args), out[:300]))


def parse_counts(formula):
    counts, k = {}, 0
    while k < len(formula):
        symbol = formula[k]
        k += 1
        if k < len(formula) and formula[k].islower():
            symbol += formula[k]
            k += 1
        digits = ""
        while k < len(formula) and formula[k].isdigit():
            digits += formula[k]
            k += 1
        counts[symbol] = counts.get(symbol, 0) + int(digits or 1)
    return counts


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    bindir = os.path.abspath(argv[1])
    with tempfile.TemporaryDirectory() as work:
        formulas = check_emfind(bindir, work)
        check(any("[13C]" in f for f in formulas) and any("D" in f for f in formulas),
              "labelled candidates reach isotope")
        check_isotope(bindir, formulas)
        check_ion_runs(bindir, work)
        check_real_compounds(bindir)
        check_csv(bindir, work)
        check_spectra(bindir, work)
        check_spectra_unscored(bindir, work)
        check_json_extremes(bindir)
    for f in failures:
        print("FAIL " + f)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
