"""Builds the package's native core with the project's CMake build (setuptools drives it, so
that `pip install .` needs nothing beyond CMake, a compiler, pybind11 and NumPy, and works
offline with --no-build-isolation). The metadata is in pyproject.toml."""

import importlib
import os
import shutil
import subprocess
import sys
from pathlib import Path
from typing import List

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent

# The modules the build needs from the interpreter that runs it, each with the Debian packages
# that bring it: pip builds the wheel with wheel, and CMake finds NumPy's and pybind11's headers
# through them.
BUILD_MODULES = {
    "numpy": "python3-numpy",
    "pybind11": "pybind11-dev python3-pybind11",
    "wheel": "python3-wheel",
}


def importable(name: str) -> bool:
    """Whether this interpreter imports the module `name`."""
    try:
        importlib.import_module(name)
    except ImportError:
        return False
    return True


def missing_build_modules() -> List[str]:
    """The modules of BUILD_MODULES that this interpreter cannot import."""
    return [name for name in BUILD_MODULES if not importable(name)]


def missing_modules_message(missing: List[str]) -> str:
    """Says which build modules this interpreter lacks and how to get them."""
    packages = " ".join(BUILD_MODULES[name] for name in missing)
    modules = ", ".join(missing[:-1]) + " and " + missing[-1] if len(missing) > 1 else missing[0]
    return (
        f"mcts_ai: building the package needs the Python module{'s' if len(missing) > 1 else ''} "
        f"{modules}, which {sys.executable} cannot import.\n"
        f"On Debian: sudo apt install {packages}. These are Debian's interpreter's modules, so "
        "build with /usr/bin/python3 (/usr/bin/python3 -m venv --system-site-packages .venv, "
        "then .venv/bin/pip install --no-build-isolation .): another python3 first on PATH "
        "(pyenv's, conda's) does not see them."
    )


class CMakeBuild(build_ext):
    """Configures the project in the build directory (tests off, this interpreter's package
    on), builds the module's target alone, and copies the module where setuptools packs it."""

    def build_extension(self, ext: Extension) -> None:
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DMCTS_AI_BUILD_TESTS=OFF", "-DMCTS_AI_BUILD_PYTHON=ON",
            f"-DPython3_EXECUTABLE={sys.executable}",
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(
            ["cmake", "--build", str(build), "--target", "mcts_ai_python", "--parallel", jobs],
            check=True,
        )
        built = next((build / "python" / "mcts_ai").glob("_core*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


if __name__ == "__main__":
    # Said first, as pip runs this file for the metadata: without wheel, setuptools would stop at
    # "invalid command 'bdist_wheel'", and without NumPy or pybind11 CMake would stop later.
    missing = missing_build_modules()
    if missing:
        sys.exit(missing_modules_message(missing))
    setup(ext_modules=[Extension("mcts_ai._core", sources=[])],
          cmdclass={"build_ext": CMakeBuild})
