"""Installs this checkout with pip into a fresh virtual environment, with the commands of
README.md's Python section as they are written there, and runs the Python tests (tests/python)
against the installed package, with no PYTHONPATH into a build.

Usage: check-pip-install.py WORK_DIR SOURCE_DIR BIN_DIR
The environment is made anew in WORK_DIR/venv each run; the package's build folder,
WORK_DIR/build, is kept, so that a second run builds only what changed. pip is given no index:
an install that tried to fetch anything fails."""

import os
import re
import shutil
import subprocess
import sys

# The folder the README's recipe names its virtual environment.
README_VENV = "~/masstools-venv"


def fail(message):
    print(f"pip install: {message}", file=sys.stderr)
    sys.exit(1)


def recipe(source):
    """The README's commands that make the environment and install into it."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        lines = [line.strip() for line in f if line.startswith("    ")]
    commands = [line for line in lines if README_VENV in line and re.search(r" -m (venv|pip install) ", line)]
    if len(commands) != 2:
        fail(f"README.md shows {len(commands)} commands of the pip recipe, not 2 (venv, pip install)")
    return commands


def main():
    work, source, bindir = (os.path.abspath(arg) for arg in sys.argv[1:4])
    venv = os.path.join(work, "venv")
    shutil.rmtree(venv, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    env = {name: value for name, value in os.environ.items() if not name.startswith(("PYTHON", "VIRTUAL_ENV"))}
    # No index and no configuration of this machine's: nothing to fetch from anywhere. No cache
    # either: the wheel is built and installed, not kept.
    env.update(PIP_NO_INDEX="1", PIP_CONFIG_FILE=os.devnull, PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1",
               MASSTOOLS_BUILD_DIR=os.path.join(work, "build"))
    log = os.path.join(work, "install.log")
    with open(log, "w") as out:
        for command in recipe(source):
            run = subprocess.run(command.replace(README_VENV, venv), shell=True, cwd=source, env=env,
                                 stdout=out, stderr=subprocess.STDOUT)
            if run.returncode != 0:
                with open(log) as f:
                    sys.stderr.write(f.read()[-6000:])
                fail(f"'{command}' ended with status {run.returncode}")

    python = os.path.join(venv, "bin", "python3")
    package = subprocess.run([python, "-c", "import masstools, os; print(os.path.dirname(masstools.__file__))"],
                             cwd=work, env=env, capture_output=True, text=True)
    where = package.stdout.strip()
    if package.returncode != 0 or not where.startswith(venv + os.sep):
        fail(f"the installed package is not the one imported: {where or package.stderr}")
    for name in ("__init__.pyi", "py.typed"):
        if not os.path.isfile(os.path.join(where, name)):
            fail(f"the installed package has no {name}")

    env.update(PYTHONDONTWRITEBYTECODE="1", MASSTOOLS_SOURCE_DIR=source, MASSTOOLS_BINDIR=bindir, MPLBACKEND="Agg")
    tests = subprocess.run([python, "-m", "pytest", "-p", "no:cacheprovider", "-q", os.path.join(source, "tests", "python")],
                           cwd=work, env=env)
    sys.exit(tests.returncode)


if __name__ == "__main__":
    main()
