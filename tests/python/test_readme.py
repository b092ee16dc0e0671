"""What the README and the module's docstrings show of Python is what Python does, and the
README's first command runs as root without sudo as well as through sudo."""

import doctest
import os
import re
import subprocess

import pytest

import masstools
from conftest import SOURCE_DIR

README = os.path.join(SOURCE_DIR, "README.md")
FLAGS = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE


def readme():
    with open(README, encoding="utf-8") as f:
        return f.read()


def test_python_session_of_the_readme():
    parser = doctest.DocTestParser()
    test = parser.get_doctest(readme(), {}, "README.md", README, 0)
    assert test.examples, "the README shows no Python session"
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    runner.run(test)
    assert runner.summarize(verbose=False).failed == 0


def test_docstrings_of_the_module():
    assert doctest.testmod(masstools, optionflags=FLAGS).failed == 0


def test_plot_example_of_the_readme_writes_a_png(tmp_path, monkeypatch):
    blocks = re.findall(r"^```python\n(.*?)^```$", readme(), re.S | re.M)
    assert blocks, "the README shows no Python example"
    monkeypatch.chdir(tmp_path)
    for block in blocks:
        exec(compile(block, README, "exec"), {"__name__": "__readme__"})
    pictures = list(tmp_path.glob("*.png"))
    assert pictures and all(p.read_bytes().startswith(b"\x89PNG\r\n\x1a\n") for p in pictures)


@pytest.mark.parametrize("with_sudo", [False, True])
def test_first_command_runs_as_root_without_sudo_and_with_it(tmp_path, with_sudo):
    """The commands it runs are stand-ins that log their arguments; no sudo is on the PATH
    unless one is given."""
    first = next(line.strip() for line in readme().split("\n")
                 if line.startswith("    ") and "apt-get" in line)
    stubs, log = tmp_path / "stubs", tmp_path / "log"
    names = ["apt-get", "cmake"] + (["sudo"] if with_sudo else [])
    for name in names:
        stub = stubs / name
        stub.parent.mkdir(exist_ok=True)
        stub.write_text(f'#!/bin/sh\necho "{name} $*" >> {log}\n'
                        + ('exec "$@"\n' if name == "sudo" else ""))
        stub.chmod(0o755)
    emfind = tmp_path / "build" / "release" / "bin" / "emfind"
    emfind.parent.mkdir(parents=True)
    emfind.write_text(f'#!/bin/sh\necho "emfind $*" >> {log}\n')
    emfind.chmod(0o755)

    subprocess.run(["/bin/bash", "-c", first], cwd=tmp_path, env={"PATH": str(stubs)}, check=True)
    ran = log.read_text().split("\n")
    assert "emfind -m 180.0634" in ran
    apt = [line for line in ran if line.startswith("apt-get ")]
    assert len(apt) == 2
    assert [line for line in ran if line.startswith("sudo ")] == (["sudo " + a for a in apt] if with_sudo else [])
