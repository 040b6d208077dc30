"""The build's own check of its Python modules: setup.py, which pip runs first, names each module
the interpreter lacks and the Debian packages that bring it, instead of failing later (without
wheel, setuptools stops at "invalid command 'bdist_wheel'")."""

from __future__ import annotations

import re
import subprocess
import sys
from pathlib import Path
from typing import List

import pytest

SOURCE = Path(__file__).resolve().parents[2]


def run_setup(hidden: List[str]) -> "subprocess.CompletedProcess[str]":
    """Runs `setup.py --version` as pip runs setup.py, with the modules `hidden` made
    unimportable (None in sys.modules)."""
    code = (
        "import runpy, sys\n"
        f"for name in {hidden!r}:\n"
        "    sys.modules[name] = None\n"
        "sys.argv = ['setup.py', '--version']\n"
        f"runpy.run_path({str(SOURCE / 'setup.py')!r}, run_name='__main__')\n"
    )
    return subprocess.run([sys.executable, "-c", code], cwd=SOURCE, capture_output=True,
                          text=True, check=False)


@pytest.mark.parametrize(
    "hidden, named, packages",
    [
        (["numpy"], "the Python module numpy,", "sudo apt install python3-numpy."),
        (["pybind11"], "the Python module pybind11,",
         "sudo apt install pybind11-dev python3-pybind11."),
        (["wheel"], "the Python module wheel,", "sudo apt install python3-wheel."),
        (["numpy", "pybind11", "wheel"], "the Python modules numpy, pybind11 and wheel,",
         "sudo apt install python3-numpy pybind11-dev python3-pybind11 python3-wheel."),
    ],
)
def test_a_missing_module_is_named_with_its_packages(hidden: List[str], named: str,
                                                     packages: str) -> None:
    run = run_setup(hidden)
    assert run.returncode == 1
    assert f"mcts_ai: building the package needs {named} which {sys.executable} cannot import" \
        in run.stderr
    assert packages in run.stderr
    assert "/usr/bin/python3 -m venv --system-site-packages" in run.stderr


def test_with_every_module_the_build_goes_on() -> None:
    run = run_setup([])
    assert run.returncode == 0, run.stderr
    version = re.search(r'^version = "(.+)"$', (SOURCE / "pyproject.toml").read_text(), re.M)
    assert version is not None
    assert run.stdout.split()[-1] == version.group(1)
