"""The bash completion of the programs: sourced into bash with bash-completion, asked for the
words of a command line as bash would ask at a Tab press."""

import os
import re
import subprocess

import pytest

SOURCE = os.environ.get("MASSTOOLS_SOURCE_DIR",
                        os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))
COMPLETION = os.path.join(SOURCE, "completion", "masstools")
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# bash splits the line at blanks and at its word-break characters, = and : among them.
WORD = re.compile(r"[^\s=:]+|[=:]+")


def complete(line):
    """The words the completion offers at the end of line, sorted."""
    assert os.path.exists(BASH_COMPLETION), "bash-completion is not installed"
    words = WORD.findall(line) + ([""] if line.endswith(" ") or line[-1] in "=:" else [])
    script = f"""
        source {BASH_COMPLETION}
        source {COMPLETION}
        COMP_LINE={sh_quote(line)}
        COMP_POINT=${{#COMP_LINE}}
        COMP_WORDS=({" ".join(sh_quote(w) for w in words)})
        COMP_CWORD={len(words) - 1}
        $(complete -p {words[0]} | sed 's/.*-F \\([^ ]*\\) .*/\\1/') {words[0]} "${{COMP_WORDS[COMP_CWORD]}}" "${{COMP_WORDS[COMP_CWORD-1]}}"
        printf '%s\\n' "${{COMPREPLY[@]}}"
    """
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True,
                            text=True, check=True, cwd=os.path.dirname(COMPLETION))
    return sorted(w for w in result.stdout.split("\n") if w)


def sh_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


@pytest.mark.parametrize("line, offered", [
    ("emfind --tol", ["--tolerance="]),
    ("emfind-count --carbon", ["--carbon-13=", "--carbon="]),
    ("emfind --format=", ["csv", "json", "text", "tsv"]),
    ("emfind-count --format=c", ["csv"]),
    ("emfind --format t", ["text", "tsv"]),
    ("isotope --format=j", ["json"]),
    ("isotope --format c", ["csv"]),
    ("isotope --f", ["--fine", "--format=", "--fractional", "--fwhm="]),
    ("isotope -", ["-f", "-h", "-v"]),
    ("emfind --ion=[M+N", ["[M+NH4]+", "[M+Na]+"]),
    ("emfind --ion [M-", ["[M-2H]2-", "[M-H]-"]),
    ("emfind --ion=[M+H]+,[M+2", ["[M+H]+,[M+2H]2+", "[M+H]+,[M+2Na]2+"]),
    ("emfind --ion=\\[M-", ["[M-2H]2-", "[M-H]-"]),  # brackets quoted as bash quotes them
    ("emfind -t ", []),
    ("emfind -S ", []),
    ("isotope C6", []),
])
def test_offers(line, offered):
    assert complete(line) == offered


def test_element_keys_are_options():
    offered = complete("emfind -")
    assert {"-C", "-1", "-H", "-D", "-N", "-M", "-O", "-F", "-A", "-I", "-P", "-S", "-L", "-B",
            "-t", "-m", "-c", "-p", "-n"} <= set(offered)


def test_operand_is_a_file():
    assert complete("emfind-count masstoo") == ["masstools"]


# A line of --help: "  -t, --tolerance=tol  help" or "      --rules=set  help: a, b or c."
HELP_ROW = re.compile(r"^  (?:-(?P<letter>\S), )?\s*--(?P<name>[a-z0-9-]+)(?P<arg>=\S+)? +(?P<help>.*)$")
CHOICES = re.compile(r": ([a-z0-9-]+(?:, [a-z0-9-]+)*(?: or [a-z0-9-]+)?)\.$")


def option_table(program):
    """(letters, long words, {option: choices}) of the program's option table, as --help lists it."""
    bindir = os.environ.get("MASSTOOLS_BINDIR")
    if not bindir:
        pytest.skip("MASSTOOLS_BINDIR names no built programs")
    shown = subprocess.run([os.path.join(bindir, program), "--help"], capture_output=True, text=True,
                           check=True).stdout
    letters, words, choices = set(), set(), {}
    for line in shown.split("\n"):
        row = HELP_ROW.match(line)
        if row is None:
            continue
        if row["letter"]:
            letters.add("-" + row["letter"])
        words.add("--" + row["name"] + ("=" if row["arg"] else ""))
        listed = CHOICES.search(row["help"])
        if listed:
            choices[row["name"]] = sorted(re.split(r", | or ", listed[1]))
    return letters, words, choices


@pytest.mark.parametrize("program", ["emfind", "emfind-count", "isotope"])
def test_words_of_the_option_table(program):
    """The completion offers every option of the table, and the named values of each that
    takes one, and nothing else."""
    letters, words, choices = option_table(program)
    assert set(complete(program + " -")) == letters
    assert set(complete(program + " --")) == words
    assert choices
    for name, values in choices.items():
        assert complete(f"{program} --{name}=") == values, name


@pytest.mark.parametrize("program", ["emfind", "emfind-count", "isotope"])
def test_every_long_option_of_the_manual_page(program):
    """A long option documented in the manual page but not offered is one the completion
    file was not told of."""
    with open(os.path.join(SOURCE, "man", program + ".1"), encoding="utf-8") as page:
        text = page.read().replace("\\-", "-")
    documented = set(re.findall(r"--([a-z0-9]+(?:-[a-z0-9]+)*)", text))
    offered = {w.rstrip("=")[2:] for w in complete(program + " --")}
    assert "help" in documented and documented - offered == set()
