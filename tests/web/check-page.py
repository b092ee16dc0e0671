#!/usr/bin/env python3
"""The page in headless Chromium against the native programs, value for value.

usage: check-page.py NATIVE_BIN_DIR PAGE_DIR

Each case opens the page from the file system with its inputs in the address, waits for
the search or the pattern, and compares the table the page shows (every number as the page
holds it) and its CSV, TSV and JSON downloads with what the native programs print for the
same arguments. Exits 77 (skipped) when Chromium or the page's build is missing.
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

try:
    import websocket  # Debian's python3-websocket
except ImportError:
    print("skipped: python3-websocket is not installed")
    sys.exit(77)

NATIVE, PAGE = sys.argv[1], sys.argv[2]
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
if not CHROMIUM or not os.path.exists(os.path.join(PAGE, "worker-bundle.js")):
    print(f"skipped: needs chromium and the wasm preset's build of the page in {PAGE}")
    sys.exit(77)

RANGES_14 = "rC=0-100&rH=0-200&rN=0-20&rO=0-30&rS=0-5&rP=0-5&rF=0-10&rL=0-5&rB=0-5&rI=0-5&rA=0-5&r1=0-2&rD=0-2&rM=0-2"
ARGS_14 = ["-C0-100", "-H0-200", "-N0-20", "-O0-30", "-S0-5", "-P0-5", "-F0-10", "-L0-5", "-B0-5", "-I0-5",
           "-A0-5", "-10-2", "-D0-2", "-M0-2"]
LIST = "caffeine 194.0804\nglucose 180.0634\nnicotine 162.1157\nunknown 97.0528\n\nleftover 250.0000\n"
BIG = "C254H377N65O75S6"

# kind, the page's address (after #), the native program's arguments (before --format),
# standard input, and the time the page must stay within (ms, with room for a busy machine).
CASES = [
    ("readme [M+H]+", "search", "run=search&mz=301.1410&tol=5&unit=ppm&ions=%5BM%2BH%5D%2B&rS=0-2&rP=0-1",
     ["--ppm=5", "--ion=[M+H]+", "-S0-2", "-P0-1", "--mass=301.1410"], ""),
    ("readme pattern scored", "search",
     "run=search&mz=301.1410&tol=5&unit=ppm&ions=%5BM%2BH%5D%2B&rS=0-2&rP=0-1&pattern=M%2B1%3A17.4%2CM%2B2%3A1.9&sort=score",
     ["--ppm=5", "--ion=[M+H]+", "-S0-2", "-P0-1", "--pattern=M+1:17.4,M+2:1.9", "--sort=score", "--mass=301.1410"], ""),
    ("two ion types", "search", "run=search&mz=203.0526&tol=5&unit=ppm&ions=%5BM%2BH%5D%2B%2C%5BM%2BNa%5D%2B",
     ["--ppm=5", "--ion=[M+H]+,[M+Na]+", "--mass=203.0526"], ""),
    ("default ranges", "search", "run=search&mz=180.0634", ["--mass=180.0634"], ""),
    ("levothyroxine, any element, golden rules", "search",
     "run=search&mz=777.6940&tol=5&unit=ppm&ions=%5BM%2BH%5D%2B&alphabet=C0-30%20H0-40%20N0-4%20O0-8%20I0-4&rules=golden",
     ["--ppm=5", "--ion=[M+H]+", "--elements=C0-30 H0-40 N0-4 O0-8 I0-4", "--rules=golden", "--mass=777.6940"], ""),
    ("centroids at a resolving power", "pattern", "run=pattern&formula=C15H20O3S&resolution=60000%40200",
     ["--resolution=60000@200", "--", "C15H20O3S"], ""),
    ("default ranges mmu positive", "search", "run=search&mz=300.1&tol=2&charge=-p",
     ["--tolerance=2", "-p", "--mass=300.1"], ""),
    ("wide 14 rows", "search", f"run=search&mz=300&{RANGES_14}", ARGS_14 + ["--mass=300"], ""),
    ("mass list", "search", "run=search&tol=2&list=" + urllib.parse.quote(LIST), ["--tolerance=2", "-"], LIST),
    ("caffeine pattern", "pattern", "run=pattern&formula=C8H10N4O2", ["--", "C8H10N4O2"], ""),
    ("ion pattern", "pattern", "run=pattern&formula=C6H12O6&pion=%5BM%2BNa%5D%2B", ["--ion=[M+Na]+", "--", "C6H12O6"], ""),
    ("fine structure", "pattern", "run=pattern&formula=C8H10N4O2&view=fine", ["--fine", "--", "C8H10N4O2"], ""),
    ("fine structure of an ion", "pattern", "run=pattern&formula=C6H12O6&view=fine&pion=%5BM%2BH%5D%2B",
     ["--fine", "--ion=[M+H]+", "--", "C6H12O6"], ""),
    ("orbitrap centroids of an ion", "pattern",
     "run=pattern&formula=C6H12O6&resolution=60000&analyzer=orbitrap&pion=%5BM%2BH%5D%2B",
     ["--resolution=60000", "--analyzer=orbitrap", "--ion=[M+H]+", "--", "C6H12O6"], ""),
    ("large pattern", "pattern", f"run=pattern&formula={BIG}", ["--", BIG], ""),
    # Refused inputs: the page shows the program's own message and no table.
    ("bad mass", "search", "run=search&mz=abc", ["--mass=abc"], ""),
    ("bad ppm", "search", "run=search&mz=300&tol=5x&unit=ppm", ["--ppm=5x", "--mass=300"], ""),
    ("bad ion", "search", "run=search&mz=300&ionmore=%5BM%2BHx%5D%2B", ["--ion=[M+Hx]+", "--mass=300"], ""),
    ("bad pattern", "search", "run=search&mz=300&pattern=M%2B1%3Ax", ["--pattern=M+1:x", "--mass=300"], ""),
    ("bad list line", "search", "run=search&list=" + urllib.parse.quote("a 180.0634\nb 97.0528x\n"), ["-"],
     "a 180.0634\nb 97.0528x\n"),
    ("bad formula", "pattern", "run=pattern&formula=C6H12O6q", ["--", "C6H12O6q"], ""),
    ("fine at a resolution", "pattern", "run=pattern&formula=C6H12O6&view=fine&resolution=60000",
     ["--fine", "--resolution=60000", "--", "C6H12O6"], ""),
    ("bad pattern ion", "pattern", "run=pattern&formula=C6H12O6&pion=%5BM%2BXx%5D%2B", ["--ion=[M+Xx]+", "--", "C6H12O6"], ""),
    ("ion removing too much", "pattern", "run=pattern&formula=CH4&pion=%5BM-H2O%2BH%5D%2B", ["--ion=[M-H2O+H]+", "--", "CH4"], ""),
]

# The form fields a refusal names (the ids the page marks).
REFUSED_FIELDS = {"bad mass": "mz", "bad ppm": "tol", "bad ion": "ion-more", "bad pattern": "pattern",
                  "bad list line": "list", "bad formula": "formula", "fine at a resolution": "view",
                  "bad pattern ion": "pattern-ion", "ion removing too much": "formula"}

# How the peak table reads each column: decimals, or ("sig", significant digits).
PEAK_READING = {"mass": 0, "nominal": 0, "mz": 5, "percent": 2, "fraction": ("sig", 4)}
TEXT_COLUMNS = {"isotopes"}

# The figures the page must reach in the browser (ms), with room for a shared machine.
BUDGETS = {"default ranges": 50, "wide 14 rows": 1000, "large pattern": 20}
ROOM = float(os.environ.get("WEB_TIME_ROOM", "4"))


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp()
        self.process = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--remote-debugging-port=0", f"--user-data-dir={self.profile}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().count("\n") >= 1:
                break
            time.sleep(0.1)
        port = open(port_file).read().split("\n")[0]
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=120)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def open(self, url):
        self.call("Page.navigate", url="about:blank")
        self.call("Page.navigate", url=url)
        deadline = time.time() + 120
        while time.time() < deadline:
            state = self.evaluate("document.body && document.body.dataset.state")
            if state in ("done", "refused", "cancelled") or (state == "ready" and "run=" not in url):
                return state
            time.sleep(0.05)
        raise RuntimeError(f"{url}: the page did not finish")

    def close(self):
        self.socket.close()
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def native(program, args, fmt, stdin):
    # argv[0] is the bare name, as the page gives it: the programs' messages begin with it.
    run = subprocess.run([program, f"--format={fmt}", *args], executable=os.path.join(NATIVE, program),
                         input=stdin.encode(), capture_output=True)
    return run.returncode, run.stdout.decode(), run.stderr.decode()


def without_elapsed(text):
    rows = [json.loads(line) for line in text.splitlines()]
    for row in rows:
        row.pop("elapsed_ms", None)
    return rows


TABLE = """[...document.querySelectorAll('#%s tbody tr')].map(tr => [...tr.cells].map(td =>
  td.dataset.value !== undefined ? Number(td.dataset.value) : td.textContent))"""


def check_search(browser, name, args, stdin, failures):
    status, tsv, err = native("emfind", args, "tsv", stdin)
    rows = [line.split("\t") for line in tsv.splitlines()]
    header, rows = rows[0], rows[1:]
    col = {name: i for i, name in enumerate(header)}
    mass_key = "mz" if "mz" in col else "mass"
    keys = ["formula", "rdb", mass_key, "delta_mmu", "delta_ppm"] + [k for k in ("ion", "score") if k in col]
    if "score" in col and not any(r[col["score"]] for r in rows):
        keys.remove("score")
    shown = browser.evaluate(TABLE % "candidates")
    multi = len({(r[col["label"]], r[col["measured"]]) for r in rows}) > 1
    if multi:
        keys = ["label", "measured"] + keys
    expected = [[r[col[k]] if k in ("formula", "ion", "label") else float(r[col[k]]) for k in keys] for r in rows]
    if shown != expected:
        failures.append(f"{name}: the table differs from emfind --format=tsv:\n  page   {shown[:3]}\n  native {expected[:3]}")
    _, js, _ = native("emfind", args, "json", stdin)
    found = sum(r["found"] for r in without_elapsed(js))
    evaluated = sum(r["evaluated"] for r in without_elapsed(js))
    counts = browser.evaluate("[masstoolsPage.search.found, masstoolsPage.search.evaluated]")
    if counts != [found, evaluated]:
        failures.append(f"{name}: found/evaluated {counts}, emfind says {[found, evaluated]}")
    for fmt in ("tsv", "csv", "json"):
        page_text = browser.evaluate(f"masstoolsPage.downloadText('search', '{fmt}')")
        native_text = native("emfind", args, fmt, stdin)[1]
        same = without_elapsed(page_text) == without_elapsed(native_text) if fmt == "json" else page_text == native_text
        if not same:
            failures.append(f"{name}: the {fmt} download differs from emfind --format={fmt}")
    return len(rows)


def reads_as(text, value, reading):
    """True when text is value rounded to the reading: so many decimals, or significant digits."""
    try:
        shown = float(text)
    except ValueError:
        return False
    if isinstance(reading, tuple):
        unit = 10.0 ** (math.floor(math.log10(abs(value))) - reading[1] + 1) if value else 1.0
        digits_ok = len(text.split("e")[0].replace("-", "").replace(".", "").lstrip("0")) <= reading[1]
    else:
        unit = 10.0 ** -reading
        digits_ok = (len(text.split(".")[1]) if "." in text else 0) == reading
    return digits_ok and abs(shown - value) <= unit * 0.5000001


def check_elements(browser, failures):
    """The page's element rows are emfind's range options, letter for letter, in its order."""
    browser.open(f"file://{os.path.abspath(PAGE)}/index.html")
    help_text = subprocess.run([os.path.join(NATIVE, "emfind"), "--help"], capture_output=True, text=True).stdout
    letters = re.findall(r"^\s+-(\w), --[\w-]+=a-b\s", help_text, re.M)
    shown = browser.evaluate("[...document.querySelectorAll('#ranges input')].map(i => i.dataset.letter)")
    if shown != letters or len(letters) != 14:
        failures.append(f"elements: the page has rows {shown}, emfind --help lists {letters}")


def check_pattern(browser, name, args, failures):
    _, tsv, _ = native("isotope", args, "tsv", "")
    rows = [line.split("\t") for line in tsv.splitlines()]
    header, rows = rows[0], rows[1:]
    # The page's table holds every column but the formula and the share of molecules not shown.
    columns = [k for k, name in enumerate(header) if name not in ("formula", "not_shown")]
    expected = [[r[k] if header[k] in TEXT_COLUMNS else float(r[k]) for k in columns] for r in rows]
    shown = browser.evaluate(TABLE % "peaks")
    if shown != expected:
        failures.append(f"{name}: the peaks differ from isotope --format=tsv:\n  page   {shown[:3]}\n  native {expected[:3]}")
    # The cells read at their precision; the value behind each is the program's.
    texts = browser.evaluate("[...document.querySelectorAll('#peaks tbody tr')].map(tr => [...tr.cells].map(td => td.textContent))")
    for row, values in zip(texts, expected):
        for k, text, value in zip(columns, row, values):
            if header[k] in PEAK_READING and not reads_as(text, value, PEAK_READING[header[k]]):
                failures.append(f"{name}: {header[k]} {value!r} reads {text!r}")
                break
    bars = browser.evaluate("document.querySelectorAll('#plot rect.bar:not(.measured)').length")
    if bars != len(rows):
        failures.append(f"{name}: {bars} bars for {len(rows)} peaks")
    for fmt in ("tsv", "csv", "json"):
        if browser.evaluate(f"masstoolsPage.downloadText('pattern', '{fmt}')") != native("isotope", args, fmt, "")[1]:
            failures.append(f"{name}: the {fmt} download differs from isotope --format={fmt}")
    return len(rows)


def check_cancel(browser, failures):
    """A list of wide searches reports progress per mass; Cancel ends it at once, and the
    next search runs on a fresh worker."""
    wide = "\n".join(f"m{i} {300 + i}" for i in range(6))
    browser.open(f"file://{os.path.abspath(PAGE)}/index.html#{RANGES_14}&list={urllib.parse.quote(wide)}")
    browser.evaluate("window.seen = []; masstoolsPage.runSearch(); true")
    deadline = time.time() + 60
    while time.time() < deadline and not browser.evaluate("/^[1-9] of 6/.test(document.getElementById('progress-text').textContent)"):
        time.sleep(0.01)
    progress = browser.evaluate("document.getElementById('progress-text').textContent")
    browser.evaluate("document.getElementById('cancel-button').click(); true")
    time.sleep(0.2)
    state = browser.evaluate("document.body.dataset.state")
    if state != "cancelled" or not progress.endswith("of 6 masses"):
        failures.append(f"cancel: progress {progress!r}, then the page is {state!r}")
    browser.evaluate("document.getElementById('list').value = ''; document.getElementById('mz').value = '180.0634'; true")
    browser.evaluate("masstoolsPage.runSearch()")
    _, js, _ = native("emfind", ARGS_14 + ["--mass=180.0634"], "json", "")
    if browser.evaluate("document.body.dataset.state") != "done" or \
            browser.evaluate("masstoolsPage.search.found") != json.loads(js)["found"]:
        failures.append("cancel: the search after Cancel did not run")
    print(f"cancel: stopped at {progress!r}")


SPECTRA_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
# The spectra table's columns, as the page orders them.
SPECTRUM_KEYS = ["spectrum", "title", "precursor_mz", "ion", "rank", "formula", "score", "explained_peaks", "peaks",
                 "explained_intensity", "error_ppm"]
# Spectra files opened in the Spectra view: what emfind must say of them, and per spectrum (by
# number) its sticks and the m/z of those its first candidate's fragments label.
# two-spectra.mgf: the bad entry between its spectra takes number 2.
# mixed-spectra.mgf: an MS1 scan takes number 1; a title with markup and non-ASCII letters;
# caffeine's highest peak split in two, which emfind explains as one at their weighted m/z:
# the label goes on the higher of the two; a doubly charged negative ion.
# Each is opened under a name of its own: "tmp" is a folder of the module's file system.
SPECTRA_CASES = [
    ("two-spectra.mgf", "two-spectra.mgf", "line 12, entry 2",
     {1: (5, [42.0338, 69.0447, 83.0604, 110.0713, 138.0662]), 3: (4, [87.0088, 111.0088, 129.0193, 173.0092])}),
    ("mixed-spectra.mgf", "tmp", "",
     {2: (6, [42.0338, 69.0447, 83.0604, 110.0713, 138.0663]), 3: (3, [87.0088, 111.0088, 129.0193])}),
]
SPECTRA_FIXTURE = os.path.join(SPECTRA_DATA, "two-spectra.mgf")

PLOT_LABELS = """[...document.querySelectorAll('#spectrum-plot rect.explained title')].map(t =>
  /^m\\/z ([^:]+): .*, ([^,]+)$/.exec(t.textContent).slice(1))"""


def choose_file(browser, path):
    """Chooses path in the Spectra view's file input, as a user would."""
    root = browser.call("DOM.getDocument")["root"]["nodeId"]
    node = browser.call("DOM.querySelector", nodeId=root, selector="#spectra-file")["nodeId"]
    browser.call("DOM.setFileInputFiles", nodeId=node, files=[path])


def wait_spectra(browser, seconds=120):
    deadline = time.time() + seconds
    while browser.evaluate("document.body.dataset.state") in ("waiting", "busy") and time.time() < deadline:
        time.sleep(0.05)
    return browser.evaluate("document.body.dataset.state")


def open_spectra(browser, path):
    """Chooses path on a fresh page and waits for the run."""
    browser.open(f"file://{os.path.abspath(PAGE)}/index.html")
    browser.evaluate("document.body.dataset.state = 'waiting'; true")
    choose_file(browser, path)
    return wait_spectra(browser, 30)


def native_spectra(path):
    run = subprocess.run(["emfind", f"--spectra={os.path.basename(path)}", "--format=json", "--annotate", "--top=3"],
                         executable=os.path.abspath(os.path.join(NATIVE, "emfind")), cwd=os.path.dirname(path),
                         capture_output=True, text=True)
    return run, [json.loads(line) for line in run.stdout.splitlines()]


def spectra_table(rows):
    """emfind's annotated rows as the page's table (a row per spectrum and rank), and each
    candidate's explained rows."""
    candidates, explained = [], {}
    for row in rows:
        key = (row["spectrum"], row["rank"])
        if key not in explained:
            explained[key] = []
            candidates.append(row)
        if row["peak_mz"] is not None:
            explained[key].append(row)
    return [["" if c[k] is None else c[k] for k in SPECTRUM_KEYS] for c in candidates], explained


def check_spectra_mzml(browser, failures):
    """The page's build reads no mzML: the file is named as not available, nothing is listed."""
    path = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "unit", "spectra", "data", "arrays.mzML"))
    state = open_spectra(browser, path)
    said = browser.evaluate("document.getElementById('spectra-errors').textContent")
    rows = browser.evaluate("document.querySelectorAll('#spectra-table tbody tr').length")
    if said != "emfind: arrays.mzML: mzML is not available in this build.\n" or state != "refused" or rows:
        failures.append(f"spectra mzML: the page says {said!r} ({state}, {rows} rows)")


def check_spectra(browser, failures):
    """A spectra file opened from the disk: the table is emfind --spectra's candidates, its
    bad entries are named in the program's words, and each spectrum is drawn as its own
    sticks, the explained ones labelled with emfind's fragments."""
    for fixture, name, must_say, drawn in SPECTRA_CASES:
        folder = tempfile.mkdtemp()
        path = os.path.join(folder, name)
        shutil.copy(os.path.join(SPECTRA_DATA, fixture), path)
        open_spectra(browser, path)
        run, rows = native_spectra(path)
        expected, explained = spectra_table(rows)
        shown = browser.evaluate(TABLE % "spectra-table")
        if shown != expected or not expected:
            failures.append(f"spectra {fixture}: the table differs from emfind --spectra:\n  page   {shown[:3]}\n"
                            f"  native {expected[:3]}")
        said = browser.evaluate("document.getElementById('spectra-errors').textContent")
        if said != run.stderr or must_say not in said:
            failures.append(f"spectra {fixture}: the page says {said!r}, emfind says {run.stderr!r}")
        # Each spectrum's first candidate, chosen in the table.
        for spectrum, (count, labelled) in drawn.items():
            if not browser.evaluate(f"(row => row ? (row.click(), true) : false)([...document.querySelectorAll("
                                    f"'#spectra-table tbody tr')].find(tr => tr.cells[0].dataset.value === '{spectrum}'))"):
                continue  # not in the table: said above
            sticks = browser.evaluate("document.querySelectorAll('#spectrum-plot rect.bar').length")
            labels = [(float(mz), fragment) for mz, fragment in browser.evaluate(PLOT_LABELS)]
            written = browser.evaluate("[...document.querySelectorAll('#spectrum-plot text.fragment')].map(t => t.textContent)")
            notes = explained.get((spectrum, 1), [])
            # Each label is a fragment of emfind's, on the stick of its peak.
            placed = all(any(n["fragment"] == fragment and abs(n["peak_mz"] - mz) <= 2e-5 * mz for n in notes)
                         for mz, fragment in labels)
            if sticks != count or sorted(mz for mz, _ in labels) != labelled or not placed or \
                    sorted(f for _, f in labels) != sorted(n["fragment"] for n in notes) or \
                    sorted(written) != sorted(f for _, f in labels):
                failures.append(f"spectra {fixture}: spectrum {spectrum} drawn with {sticks} sticks labelled {labels}, "
                                f"not {count} labelled {[(n['peak_mz'], n['fragment']) for n in notes]} at {labelled}")
            legend = browser.evaluate("document.querySelector('#spectrum-plot svg text').textContent")
            title = next(r["title"] for r in rows if r["spectrum"] == spectrum)
            if not legend.startswith(f"Spectrum {spectrum}: {title}"):
                failures.append(f"spectra {fixture}: spectrum {spectrum} is drawn as {legend!r}")
        shutil.rmtree(folder)
        print(f"spectra {fixture}: {len(shown)} rows")


def check_spectra_superseded(browser, failures):
    """A file opened while the one before is still being read: the later one is ranked and
    shown, not the earlier one once its read ends."""
    browser.open(f"file://{os.path.abspath(PAGE)}/index.html")
    # The first read is slow, as a large file's is.
    browser.evaluate("""(() => {
      const read = File.prototype.arrayBuffer;
      let calls = 0;
      File.prototype.arrayBuffer = function () {
        const wait = calls++ === 0 ? 1500 : 0;
        return read.call(this).then((bytes) => new Promise((done) => setTimeout(() => done(bytes), wait)));
      };
      document.body.dataset.state = 'waiting';
      return true;
    })()""")
    choose_file(browser, SPECTRA_FIXTURE)
    choose_file(browser, os.path.join(SPECTRA_DATA, "mixed-spectra.mgf"))
    time.sleep(2)
    state = wait_spectra(browser)
    numbers = sorted({row[0] for row in browser.evaluate(TABLE % "spectra-table")})
    summary = browser.evaluate("document.getElementById('spectra-summary').textContent")
    if state != "done" or numbers != [2, 3] or "mixed-spectra.mgf" not in summary:
        failures.append(f"spectra superseded: the page shows spectra {numbers} ({state}): {summary!r}")


def check_spectra_changed(browser, failures):
    """A file changed on the disk after it was opened: ranking it again says to open it again
    (the browser reads it no more) rather than nothing beside what it held before; opened
    again, it is ranked as it is now."""
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "changing.mgf")
    shutil.copy(SPECTRA_FIXTURE, path)
    open_spectra(browser, path)
    with open(path, "a") as out, open(os.path.join(SPECTRA_DATA, "mixed-spectra.mgf")) as more:
        out.write(more.read())
    browser.evaluate("document.body.dataset.state = 'waiting'; document.getElementById('spectra-button').click(); true")
    state = wait_spectra(browser, 20)
    said = browser.evaluate("document.getElementById('spectra-errors').textContent")
    rows = browser.evaluate("document.querySelectorAll('#spectra-table tbody tr').length")
    if state != "cancelled" or "open it again" not in said or rows:
        failures.append(f"spectra changed: ranked again, the page is {state!r} with {rows} rows, saying {said!r}")
    browser.evaluate("document.body.dataset.state = 'waiting'; true")
    choose_file(browser, path)
    state = wait_spectra(browser)
    expected, _ = spectra_table(native_spectra(path)[1])
    if state != "done" or browser.evaluate(TABLE % "spectra-table") != expected:
        failures.append(f"spectra changed: opened again, the page is {state!r} without emfind's table")
    shutil.rmtree(folder)


def check_spectra_cancel(browser, failures):
    """A large file: the view names what it ranks, Cancel stops it at once, and the next file
    is ranked."""
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "large.mgf")
    with open(SPECTRA_FIXTURE) as fixture:
        text = fixture.read()
    with open(path, "w") as out:
        out.write(text * 2000)
    browser.open(f"file://{os.path.abspath(PAGE)}/index.html")
    choose_file(browser, path)
    deadline = time.time() + 30
    while browser.evaluate("document.body.dataset.state") != "busy" and time.time() < deadline:
        time.sleep(0.02)
    progress = browser.evaluate("document.getElementById('spectra-progress').textContent")
    browser.evaluate("document.getElementById('spectra-cancel')?.click(); true")
    time.sleep(0.3)
    state = browser.evaluate("document.body.dataset.state")
    said = browser.evaluate("document.getElementById('spectra-errors').textContent")
    if state != "cancelled" or said != "Cancelled." or "large.mgf (600.0 kB)" not in progress:
        failures.append(f"spectra cancel: ranking {progress!r}, Cancel left the page {state!r} saying {said[:80]!r}")
    wait_spectra(browser)
    browser.evaluate("document.body.dataset.state = 'waiting'; true")
    choose_file(browser, SPECTRA_FIXTURE)
    if wait_spectra(browser) != "done" or not browser.evaluate(TABLE % "spectra-table"):
        failures.append("spectra cancel: the file opened after Cancel was not ranked")
    shutil.rmtree(folder)


def check_spectra_profile(browser, failures):
    """A spectrum of a profile's hundreds of thousands of points is drawn whole, its
    explained peaks labelled."""
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "profile.mgf")
    with open(os.path.join(SPECTRA_DATA, "two-spectra.mgf")) as fixture:
        caffeine = fixture.read().split("END IONS")[0]
    points = 200000  # past the stack's room for arguments
    with open(path, "w") as out:
        out.write(caffeine + "".join(f"{200 + i * 0.0005:.5f} 1\n" for i in range(points)) + "END IONS\n")
    state = open_spectra(browser, path)
    sticks = browser.evaluate("document.querySelectorAll('#spectrum-plot rect.bar').length")
    labels = browser.evaluate("[...document.querySelectorAll('#spectrum-plot text.fragment')].map(t => t.textContent)")
    _, explained = spectra_table(native_spectra(path)[1])
    fragments = [n["fragment"] for n in explained[(1, 1)]]
    if state != "done" or sticks != points + 5 or sorted(labels) != sorted(fragments):
        said = browser.evaluate("document.getElementById('spectra-errors').textContent")
        failures.append(f"spectra profile: {state!r}, {sticks} sticks labelled {labels}, saying {said!r}")
    shutil.rmtree(folder)


def check_worker_failure(browser, failures):
    """A request the worker fails on (here a file it cannot write) fails, and the next runs:
    the page does not wait for it for ever."""
    browser.open(f"file://{os.path.abspath(PAGE)}/index.html")
    outcome = browser.evaluate("""Promise.race([
      masstoolsPage.runner.run([{ argv: ['emfind', '--help'], input: '' }], null, { '': new Uint8Array(1) })
        .then(() => 'resolved', (error) => 'failed'),
      new Promise((done) => setTimeout(() => done('no answer'), 10000))])""")
    after = browser.evaluate("masstoolsPage.runner.run([{ argv: ['emfind', '--help'], input: '' }]).then(([r]) => r.status)")
    if outcome != "failed" or after != 0:
        failures.append(f"worker failure: the request {outcome}, the next one ended {after!r}")


def main():
    checks = (check_cancel, check_elements, check_spectra, check_spectra_mzml, check_spectra_superseded,
              check_spectra_changed, check_spectra_cancel, check_spectra_profile, check_worker_failure)
    browser = Browser()
    failures = []
    passed = 0
    try:
        for name, kind, address, args, stdin in CASES:
            before = len(failures)
            state = browser.open(f"file://{os.path.abspath(PAGE)}/index.html#{address}")
            program = "emfind" if kind == "search" else "isotope"
            status, out, err = native(program, args, "tsv", stdin)
            if err:
                shown = browser.evaluate(f"document.getElementById('{kind}-errors').textContent")
                if shown != err:
                    failures.append(f"{name}: the page says {shown!r}, {program} says {err!r}")
                rows = browser.evaluate(f"document.querySelectorAll('#{'candidates' if kind == 'search' else 'peaks'} tbody tr').length")
                if state != "refused" or rows:
                    failures.append(f"{name}: the page did not refuse the input ({state}, {rows} rows)")
                fields = browser.evaluate(f"document.getElementById('{kind}-fields').dataset.fields")
                if fields != REFUSED_FIELDS.get(name):
                    failures.append(f"{name}: the refusal names the fields {fields!r}, not {REFUSED_FIELDS.get(name)!r}")
            else:
                count = check_search(browser, name, args, stdin, failures) if kind == "search" else \
                    check_pattern(browser, name, args, failures)
                ms = browser.evaluate(f"masstoolsPage.{kind}.ms")
                print(f"{name}: {count} rows, {ms:.1f} ms in the browser")
                if name in BUDGETS and ms > BUDGETS[name] * ROOM:
                    failures.append(f"{name}: {ms:.1f} ms, more than {BUDGETS[name]} ms (x{ROOM})")
            passed += len(failures) == before
        for check in checks:
            before = len(failures)
            check(browser, failures)
            passed += len(failures) == before
    finally:
        browser.close()
    for failure in failures:
        print("FAIL", failure)
    print(f"{passed} passed, {len(CASES) + len(checks) - passed} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
