"""Builds the package's native core with the project's CMake build (setuptools drives it, so
that `pip install .` needs nothing beyond CMake, a compiler, pybind11 and NumPy, and works
offline with --no-build-isolation). The metadata is in pyproject.toml."""

import os
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent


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


setup(ext_modules=[Extension("mcts_ai._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
