"""The examples run: self-play writes SGF records the package reads back and a PNG plot; the
GNU Go game (when GNU Go is installed) writes its record."""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

import mcts_ai

EXAMPLES = Path(__file__).resolve().parents[2] / "examples" / "python"
GNUGO = Path("/usr/games/gnugo")


def run_example(name: str, *arguments: str, cwd: Path) -> str:
    command = [sys.executable, str(EXAMPLES / name), *arguments]
    return subprocess.run(command, check=True, cwd=cwd, capture_output=True, text=True,
                          env=dict(os.environ)).stdout


def test_self_play_writes_records_and_a_plot(tmp_path: Path) -> None:
    run_example("self_play.py", "--games", "2", "--size", "5", "--playouts", "100", "--seed", "1",
                "--out", "games", cwd=tmp_path)
    records = sorted((tmp_path / "games").glob("*.sgf"))
    assert [r.name for r in records] == ["game_001.sgf", "game_002.sgf"]
    for record in records:
        game = mcts_ai.Game.from_sgf(record.read_text())
        assert game.size == 5 and len(game.moves) >= 2
        assert game.moves[-1][1] is None and game.moves[-2][1] is None  # ended by two passes
    assert (tmp_path / "games" / "win_rate.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


@pytest.mark.skipif(not GNUGO.exists(), reason="needs GNU Go")
def test_a_game_against_gnugo_is_recorded(tmp_path: Path) -> None:
    output = run_example("gnugo_match.py", "--size", "5", "--level", "1", "--playouts", "100",
                         "--out", "game.sgf", cwd=tmp_path)
    assert "GNU Go counts" in output or "GNU Go resigns" in output
    game = mcts_ai.Game.from_sgf((tmp_path / "game.sgf").read_text())
    assert game.size == 5 and game.moves
    assert "PB[mcts_ai]" in (tmp_path / "game.sgf").read_text()


def test_quick_start_runs() -> None:
    output = run_example("quick_start.py", cwd=EXAMPLES)
    assert output.startswith("exact engine: (")
