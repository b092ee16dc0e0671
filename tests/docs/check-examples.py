#!/usr/bin/env python3
"""Run the example commands of the README and the manual pages and compare what they print
with the output the documents show, so that the documents cannot drift from the programs.

Usage: check-examples.py BINDIR SOURCE_ROOT [DOCUMENT...]

An example is a "$ command" line followed by the lines it prints. Without DOCUMENT
arguments, SOURCE_ROOT/README.md and SOURCE_ROOT/man/*.1 are read.
"""

import difflib
import glob
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

PROGRAMS = ("emfind", "emfind-count", "isotope")

# Commands that build, install or show documentation rather than run the programs.
SKIPPED_COMMANDS = ("sudo", "apt", "apt-get", "dpkg", "cmake", "ctest", "cpack", "make",
                    "ninja", "git", "man", "mandoc", "scripts/test-all")

# Prompts the programs print at the console without a newline; in a console session shown
# in a document, the rest of such a line is what the user typed.
CONSOLE_PROMPTS = sorted(("Comment             : ", "Mass (ENTER to quit): ",   # emfind
                          "Enter symbol for element: ", ":", ">"),             # isotope
                         key=len, reverse=True)

# README sections whose examples run from a copy of examples/, as their text says.
EXAMPLES_FOLDER_HEADINGS = ("Examples",)

ELISION = "..."
TIMEOUT = 120  # seconds; every example finishes in well under one
SECONDS = re.compile(r"found in ( *)(\d+) seconds")
BUILT_PROGRAM = re.compile(r"(?<![\w./-])(?:\./)?build/[^/\s]+/bin/(?=(?:%s)\b)"
                           % "|".join(map(re.escape, PROGRAMS)))


class Example:
    def __init__(self, doc, line, command, output, from_examples):
        self.doc, self.line, self.from_examples = doc, line, from_examples
        self.command = BUILT_PROGRAM.sub("", command)
        self.output = output  # list of lines, or None when the document shows no output


class Failure:
    """A block that could not be read: reported as a failed example."""
    def __init__(self, doc, line, reason):
        self.doc, self.line, self.reason = doc, line, reason


# --- Markdown ---------------------------------------------------------------------------

def markdown_blocks(lines):
    """Yield (first line number, lines, heading) for every code block.

    An indented block starts at a line indented by four spaces after an empty line, and
    holds the following lines that are indented or empty, up to the first line that is
    neither. The last empty line of the block only separates it from the next paragraph in
    the Markdown source; empty lines before it are part of the output (isotope ends each
    pattern with an empty line, emfind ends its report without one).
    """
    heading, i = "", 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("#"):
            heading = line.lstrip("#").strip()
        if line.lstrip().startswith("```"):
            fence, start = line.lstrip()[:3], i + 1
            i = start
            while i < len(lines) and not lines[i].lstrip().startswith(fence):
                i += 1
            yield start + 1, lines[start:i], heading
            i += 1
            continue
        if line.startswith("    ") and (i == 0 or lines[i - 1].strip() == ""):
            start, block = i, []
            while i < len(lines) and (lines[i].startswith("    ") or lines[i].strip() == ""):
                block.append(lines[i][4:] if lines[i].startswith("    ") else "")
                i += 1
            if block and block[-1] == "":
                block.pop()
            yield start + 1, block, heading
            continue
        i += 1


def markdown_examples(doc, text):
    examples = []
    for first, block, heading in markdown_blocks(text.split("\n")):
        if block and block[0].startswith("$ "):
            examples.append(split_examples(doc, first, block, heading in EXAMPLES_FOLDER_HEADINGS))
    return examples


# --- groff man pages --------------------------------------------------------------------

GROFF_ESCAPES = {"-": "-", "e": "\\", "\\": "\\", " ": " ", "~": " ", "0": " ", "&": "",
                 "|": "", "^": "", "(aq": "'", "(dq": '"', "(ga": "`", "(ti": "~", "(ha": "^",
                 "(rs": "\\", "(en": "-", "(em": "--"}
GROFF_ESCAPE = re.compile(r"\\(\(..|f\(..|f\[[^]]*\]|f.|.)")


def unescape_groff(text):
    def replace(m):
        name = m.group(1)
        if name.startswith("f"):
            return ""  # font changes print nothing
        if name not in GROFF_ESCAPES:
            raise ValueError("unknown groff escape \\%s in: %s" % (name, text))
        return GROFF_ESCAPES[name]
    return GROFF_ESCAPE.sub(replace, text)


def man_examples(doc, text):
    """Every "$ " example inside a no-fill block (.nf/.fi or .EX/.EE): there the lines are
    printed as written, so the shown output is the unescaped text up to the block end."""
    examples, lines, i = [], text.split("\n"), 0
    while i < len(lines):
        if lines[i].split()[:1] in ([".nf"], [".EX"]):
            start, block = i + 2, []
            i += 1
            while i < len(lines) and lines[i].split()[:1] not in ([".fi"], [".EE"]):
                block.append(lines[i])
                i += 1
            # Requests before the first command (such as .ta) only lay the block out.
            for k, line in enumerate(block):
                if line.startswith("$ "):
                    examples.append(man_block_examples(doc, start + k, block[k:]))
                    break
        i += 1
    return examples


def man_block_examples(doc, first, block):
    shown = []
    for k, line in enumerate(block):
        if line.startswith(('.\\"', "'\\\"")):
            continue
        if line.startswith((".", "'")):
            return [Failure(doc, first + k, "groff request inside an example: " + line)]
        try:
            shown.append((first + k, unescape_groff(line)))
        except ValueError as e:
            return [Failure(doc, first + k, str(e))]
    return split_examples(doc, shown[0][0], [l for _, l in shown], False, [n for n, _ in shown])


# --- examples ---------------------------------------------------------------------------

def split_examples(doc, first, block, from_examples, numbers=None):
    """One Example per "$ " line of a block, with the lines shown up to the next one."""
    numbers = numbers or list(range(first, first + len(block)))
    examples = []
    for number, line in zip(numbers, block):
        if line.startswith("$ "):
            examples.append(Example(doc, number, line[2:], [], from_examples))
        else:
            examples[-1].output.append(line)
    for e in examples:
        if not e.output:
            e.output = None
    return examples


def words(command):
    lexer = shlex.shlex(command, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    try:
        return list(lexer)
    except ValueError:
        return command.split()


def skipped(command):
    """True when any simple command of the line runs one of SKIPPED_COMMANDS."""
    simple = [[]]
    for word in words(command):
        if word in ("&&", "||", ";", "|", "&", "(", ")"):
            simple.append([])
        elif simple[-1] or not re.match(r"^\w+=", word):
            simple[-1].append(word)
    for argv in simple:
        if argv[:1] in (["bash"], ["sh"]):
            argv = argv[1:]
        if argv and (argv[0] in SKIPPED_COMMANDS or os.path.basename(argv[0]) in SKIPPED_COMMANDS
                     or any(argv[0].endswith("/" + s) for s in SKIPPED_COMMANDS)):
            return True
    return False


def console_session(example):
    """(expected standard output, standard input, whether the output ends in "...").

    When the command is one of the programs reading the terminal, a line that starts with a
    console prompt is the prompt followed by what the user typed: the typed text becomes the
    input, and the prompt, which the program ends without a newline, runs on into the next
    line. "..." as the last line means the rest is not shown.
    """
    tokens = words(example.command)
    console = bool(tokens) and tokens[0] in PROGRAMS \
        and not any(t.startswith(("|", "<")) for t in tokens)
    out, typed = [], []
    lines = example.output
    elided = bool(lines) and lines[-1] == ELISION
    if elided:
        lines = lines[:-1]
    for line in lines:
        prompt = next((p for p in CONSOLE_PROMPTS if line.startswith(p)), None) if console else None
        if prompt is None:
            out.append(line + "\n")
        else:
            out.append(prompt)
            typed.append(line[len(prompt):] + "\n")
    return "".join(out), "".join(typed), elided


def normalise_seconds(text):
    """"found in      3 seconds" -> "found in      0 seconds": the only figure that may vary."""
    def zero(m):
        width = max(len(m.group(1)) + len(m.group(2)), 6)
        return "found in " + "0".rjust(width) + " seconds"
    return SECONDS.sub(zero, text)


def visible(text):
    """Lines with their tabs and ends shown, since a diff hides both."""
    return [l.replace("\t", "\\t").replace("\n", "$")
            for l in re.findall(r"[^\n]*\n|[^\n]+$", text)]


def run(command, folder, bindir, stdin):
    env = dict(os.environ, PATH=bindir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
               LC_ALL="C")
    # A session of its own, so that a hanging example can be stopped with all its children.
    with subprocess.Popen(["bash", "--noprofile", "--norc", "-o", "pipefail", "-c", command],
                          cwd=folder, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, start_new_session=True) as p:
        try:
            out, err = p.communicate(stdin.encode(), timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            out, err = p.communicate()
            err += b"still running after %d seconds: stopped\n" % TIMEOUT
    return subprocess.CompletedProcess(command, p.returncode, out, err)


def check(example, folder, bindir):
    """None when the example prints what the document shows, else the reason it does not."""
    missing = [w for w in words(example.command)
               if w in PROGRAMS and not os.access(os.path.join(bindir, w), os.X_OK)]
    if missing:
        return "%s is not in %s" % (", ".join(missing), bindir)
    expected, stdin, elided = console_session(example)
    result = run(example.command, folder, bindir, stdin)
    actual = normalise_seconds(result.stdout.decode("utf-8", "replace"))
    expected = normalise_seconds(expected)
    actual_compared = actual[:len(expected)] if elided else actual
    reasons = []
    if actual_compared != expected:
        diff = difflib.unified_diff(visible(expected), visible(actual_compared),
                                    "shown", "printed", lineterm="")
        reasons.append("standard output differs" + (" in the lines before ..." if elided else "")
                       + " (\\t is a tab, $ a line end):\n" + "\n".join("  " + d for d in diff))
    if result.returncode != 0:
        reasons.append("exit status %d" % result.returncode)
    if reasons and result.stderr:
        reasons.append("standard error:\n  " + result.stderr.decode("utf-8", "replace").rstrip()
                       .replace("\n", "\n  "))
    return "\n".join(reasons) or None


def run_block(examples, root, bindir, report):
    """Run the examples of one block in order, in one fresh folder."""
    with tempfile.TemporaryDirectory(prefix="doc-examples-") as folder:
        if examples[0].from_examples:
            for f in glob.glob(os.path.join(root, "examples", "*")):
                if os.path.isdir(f):
                    shutil.copytree(f, os.path.join(folder, os.path.basename(f)))
                else:
                    shutil.copy(f, folder)
        # A command that shows no output is run only for its effect on the ones after it.
        last_shown = max((k for k, e in enumerate(examples) if e.output is not None), default=-1)
        setup_failure = None
        for k, e in enumerate(examples):
            label = "%s:%d %s" % (e.doc, e.line, e.command)
            if skipped(e.command):
                print("skip " + label)
            elif e.output is None:
                if k > last_shown:
                    print("skip %s (no output shown)" % label)
                    continue
                r = run(e.command, folder, bindir, "")
                if r.returncode != 0:
                    setup_failure = "%s exited with %d: %s" % (
                        e.command, r.returncode, r.stderr.decode("utf-8", "replace").strip())
            else:
                reason = check(e, folder, bindir)
                if reason and setup_failure:
                    reason = setup_failure + "\n" + reason
                report(label, reason)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    bindir, root = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    docs = argv[3:] or [os.path.join(root, "README.md")] \
        + sorted(glob.glob(os.path.join(root, "man", "*.1")))
    counts = {"passed": 0, "failed": 0}

    def report(label, reason):
        if reason:
            counts["failed"] += 1
            print("FAIL %s\n  %s" % (label, reason.replace("\n", "\n  ")))
        else:
            counts["passed"] += 1
            print("ok " + label)

    for path in docs:
        inside = os.path.abspath(path).startswith(root + os.sep)
        name = os.path.relpath(path, root) if inside else path
        with open(path, encoding="utf-8") as f:
            text = f.read()
        blocks = markdown_examples(name, text) if path.endswith(".md") else man_examples(name, text)
        for block in blocks:
            if block and isinstance(block[0], Failure):
                report("%s:%d" % (block[0].doc, block[0].line), block[0].reason)
            elif block:
                run_block(block, root, bindir, report)

    print("%d passed, %d failed" % (counts["passed"], counts["failed"]))
    return 0 if counts["failed"] == 0 and counts["passed"] > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
