"""The package as a user installs it: `pip install --no-build-isolation .` from a copy of the
repository into a fresh virtual environment that sees the system's packages (NumPy, pybind11,
setuptools; no network), then the quick-start example run from outside the source tree."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import venv
from pathlib import Path

import pytest

SOURCE = Path(__file__).resolve().parents[2]
EXAMPLE = SOURCE / "examples" / "python" / "quick_start.py"


def copy_sources(target: Path) -> None:
    """The repository without its build directories, version control and Node packages."""
    ignored = shutil.ignore_patterns(".git", "build*", "node_modules", "__pycache__")
    shutil.copytree(SOURCE, target, ignore=ignored)


@pytest.mark.skipif(not shutil.which("cmake"), reason="needs CMake")
def test_pip_install_into_a_venv_and_run_the_example(tmp_path: Path) -> None:
    copy_sources(tmp_path / "source")
    environment = tmp_path / "venv"
    venv.create(environment, system_site_packages=True, with_pip=False)
    python = environment / "bin" / "python"
    # The venv's interpreter runs the system's pip, which installs into the venv.
    install = [str(python), "-m", "pip", "install", "--no-build-isolation", "--no-index",
               "--no-deps", "--quiet", str(tmp_path / "source")]
    clean = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL")}
    subprocess.run(install, check=True, cwd=tmp_path, env=clean)
    run = subprocess.run([str(python), str(EXAMPLE)], check=True, cwd=tmp_path, env=clean,
                         capture_output=True, text=True)
    assert "exact engine: (" in run.stdout
    assert "white plays " in run.stdout and "(;FF[4]" in run.stdout
    where = subprocess.run(
        [str(python), "-c", "import mcts_ai; print(mcts_ai.__file__)"],
        check=True, cwd=tmp_path, env=clean, capture_output=True, text=True,
    )
    assert Path(where.stdout.strip()).is_relative_to(environment)
    assert sys.executable != str(python)
