"""What the tests of the Python module share: the built programs to compare it with."""

import os
import subprocess

import pytest

SOURCE_DIR = os.environ.get("MASSTOOLS_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), os.pardir, os.pardir))


@pytest.fixture(scope="session")
def program():
    """program(name, *args) -> the CompletedProcess of a built program, with text output."""
    bindir = os.environ.get("MASSTOOLS_BINDIR")
    if not bindir:
        pytest.fail("MASSTOOLS_BINDIR names no folder of built programs (ctest sets it)")

    def run(name, *args):
        return subprocess.run([os.path.join(bindir, name), *args], capture_output=True, text=True,
                              env=dict(os.environ, LC_ALL="C"), timeout=120)
    return run
