"""The package's types: mypy --strict accepts the package, its examples and typed use of
the API, and rejects misuse (so the stubs are in force, not Any)."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import mcts_ai

SOURCE = Path(__file__).resolve().parents[2]
PACKAGE = Path(mcts_ai.__file__).parent

GOOD = """
from typing import Optional, Tuple
import numpy as np
import numpy.typing as npt
import mcts_ai

move: Optional[Tuple[int, int]] = mcts_ai.best_move([[0, 0], [0, 0]], seed=3)
game = mcts_ai.Game(9, 6.5)
game.play(mcts_ai.BLACK, "D4")
found: mcts_ai.MoveResult = game.genmove(mcts_ai.WHITE, level=1, playouts=100)
rate: float = found.candidates[0].win_rate
owned: npt.NDArray[np.float32] = game.ownership(level=1, playouts=100)
board: npt.NDArray[np.int32] = game.board
copy: mcts_ai.Game = mcts_ai.Game.from_sgf(game.to_sgf(black="a"))
vertex: str = mcts_ai.point_to_vertex(found.move, 9)
"""

BAD = {
    "seed": "mcts_ai.best_move([[0]], seed='x')",
    "result": "text: str = mcts_ai.Game().genmove(1).move",
    "keyword": "mcts_ai.Game().genmove(1, 8)",
    "score": "text: str = mcts_ai.Game().score()",
}


def mypy(*paths: Path) -> subprocess.CompletedProcess[str]:
    environment = dict(os.environ, MYPYPATH=str(PACKAGE.parent))
    command = [sys.executable, "-m", "mypy", "--config-file", str(SOURCE / "pyproject.toml"),
               "--no-incremental", "--cache-dir", os.devnull, *map(str, paths)]
    return subprocess.run(command, capture_output=True, text=True, env=environment)


def test_mypy_strict_accepts_the_package_examples_and_typed_use(tmp_path: Path) -> None:
    (tmp_path / "good.py").write_text(GOOD)
    examples = sorted((SOURCE / "examples" / "python").glob("*.py"))
    checked = mypy(PACKAGE, tmp_path / "good.py", *examples)
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_mypy_strict_rejects_misuse(tmp_path: Path) -> None:
    paths = []
    for name, line in BAD.items():
        paths.append(tmp_path / f"bad_{name}.py")
        paths[-1].write_text("import mcts_ai\n" + line + "\n")
    checked = mypy(*paths)
    assert checked.returncode == 1
    for path in paths:
        assert f"{path.name}:2: error" in checked.stdout, (path.name, checked.stdout)
