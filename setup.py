"""The build of the Python package: the project's CMake builds the target masstools_python
(the library and the module masstools._core, nothing else) for the interpreter that runs this
build, and setuptools puts the module beside python/masstools.

MASSTOOLS_BUILD_DIR, when set, is the folder setuptools builds in (and CMake in its temp/cmake):
kept between installs, it makes the next one build only what changed."""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


def project_version():
    """The version of the project() call, so that the package and the programs agree."""
    text = (SOURCE / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(masstools VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name, target):
        super().__init__(name, sources=[])
        self.target = target


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        cmake_dir = Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(SOURCE), "-B", str(cmake_dir),
                     "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF", "-DMASSTOOLS_PYTHON=ON",
                     f"-DPython3_EXECUTABLE={sys.executable}"]
        if not (cmake_dir / "CMakeCache.txt").exists() and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        try:  # pybind11 as this interpreter has it (Debian's python3-pybind11, or pip's)
            import pybind11
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:
            pass
        subprocess.run(configure, check=True)
        build = ["cmake", "--build", str(cmake_dir), "--target", ext.target]
        if self.parallel:
            build += ["--parallel", str(self.parallel)]
        subprocess.run(build, check=True)
        built = cmake_dir / "python" / "masstools" / ("_core" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


build_dir = os.environ.get("MASSTOOLS_BUILD_DIR")
setup(version=project_version(),
      ext_modules=[CMakeExtension("masstools._core", target="masstools_python")],
      cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": build_dir}} if build_dir else {})
