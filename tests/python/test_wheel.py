"""The package as a wheel: `pip wheel --no-build-isolation --no-deps .` from a copy of the
repository builds it offline with the system's setuptools, pybind11 and NumPy; installed into a
fresh virtual environment (that sees the system's NumPy) it imports and plays from there."""

from __future__ import annotations

import os
import shutil
import subprocess
import sys
import venv
import zipfile
from pathlib import Path

import pytest

from test_install import copy_sources


@pytest.mark.skipif(not shutil.which("cmake"), reason="needs CMake")
def test_wheel_builds_offline_and_installs_into_a_fresh_venv(tmp_path: Path) -> None:
    source = tmp_path / "source"
    copy_sources(source)
    clean = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL")}
    subprocess.run([sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-deps",
                    "--no-index", "--quiet", "--wheel-dir", str(tmp_path / "dist"), "."],
                   check=True, cwd=source, env=clean)
    wheels = list((tmp_path / "dist").glob("mcts_ai-*.whl"))
    assert len(wheels) == 1, wheels
    names = zipfile.ZipFile(wheels[0]).namelist()
    for member in ("mcts_ai/__init__.py", "mcts_ai/batch.py", "mcts_ai/py.typed",
                   "mcts_ai/_core.pyi"):
        assert member in names
    assert any(name.startswith("mcts_ai/_core.") and name.endswith(".so") for name in names)
    assert any(name.endswith(".dist-info/LICENSE") for name in names)

    environment = tmp_path / "venv"
    venv.create(environment, system_site_packages=True, with_pip=False)
    python = environment / "bin" / "python"
    subprocess.run([str(python), "-m", "pip", "install", "--no-index", "--no-deps", "--quiet",
                    str(wheels[0])], check=True, cwd=tmp_path, env=clean)
    run = subprocess.run(
        [str(python), "-c", "import mcts_ai, mcts_ai.batch\n"
         "game = mcts_ai.Game(size=9)\n"
         "move = game.genmove(mcts_ai.BLACK, level=1, playouts=100, seed=2).move\n"
         "print(mcts_ai.__file__)\nprint(move is not None and game.is_legal(2, 'A1'))"],
        check=True, cwd=tmp_path, env=clean, capture_output=True, text=True)
    where, played = run.stdout.split()
    assert Path(where).is_relative_to(environment)
    assert played == "True"
    # The wheel's entry point: mcts-batch in the venv's bin.
    usage = subprocess.run([str(environment / "bin" / "mcts-batch"), "analyse", "--help"],
                           check=True, env=clean, capture_output=True, text=True)
    assert "--scheduler" in usage.stdout
