"""Shared fixtures of the Python tests: ASCII boards, and the C libraries through ctypes.

CTest hands the libraries' paths in MCTS_AI_LIBRARY and MCTS_AI_GAME_LIBRARY; a test that
needs one is skipped when it is not given (a run of pytest by hand outside the build).
"""

from __future__ import annotations

import ctypes
import os
from typing import Iterator, List, Optional

import numpy as np
import pytest

_CELLS = {".": 0, "X": 1, "O": 2}


def ascii_board(text: str) -> np.ndarray:
    """An (n, n) int32 board from rows of '.', 'X' (black) and 'O' (white), top row first."""
    rows = [line.split() for line in text.strip().splitlines()]
    return np.array([[_CELLS[c] for c in row] for row in rows], dtype=np.int32)


class Settings(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("level", ctypes.c_int32),
        ("playouts", ctypes.c_int64),
        ("seconds", ctypes.c_double),
        ("threads", ctypes.c_int32),
        ("seed", ctypes.c_uint64),
        ("resign_below", ctypes.c_double),
        ("max_tree_bytes", ctypes.c_int64),
    ]


class Report(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_uint32),
        ("point", ctypes.c_int32),
        ("win_rate", ctypes.c_float),
        ("mean_score", ctypes.c_float),
        ("playouts", ctypes.c_int64),
        ("seconds", ctypes.c_double),
        ("candidate_count", ctypes.c_int64),
    ]


class CGame:
    """A game of the C game library, as a host drives it through ctypes."""

    def __init__(self, library: ctypes.CDLL, size: int, komi: float) -> None:
        self.lib = library
        self.size = size
        self.handle = ctypes.c_void_p()
        komi_value = ctypes.c_double(komi)
        self._check(library.mcts_game_create(size, komi_value, ctypes.byref(self.handle)))

    def _check(self, status: int) -> None:
        assert status == 0, self.lib.mcts_game_status_text(status)

    def close(self) -> None:
        self.lib.mcts_game_destroy(self.handle)

    def setup(self, colour: int, point: int) -> None:
        self._check(self.lib.mcts_game_setup_stone(self.handle, colour, point))

    def play(self, colour: int, point: int) -> None:
        self._check(self.lib.mcts_game_play(self.handle, colour, point))

    def genmove(self, colour: int, level: int, playouts: int, seed: int) -> tuple:
        settings = Settings()
        self._check(self.lib.mcts_game_settings_init(ctypes.byref(settings)))
        settings.level, settings.playouts, settings.seed = level, playouts, seed
        report = Report()
        self._check(self.lib.mcts_game_report_init(ctypes.byref(report)))
        self._check(self.lib.mcts_game_genmove(self.handle, colour, ctypes.byref(settings),
                                               ctypes.byref(report)))
        candidates = [self._candidate(i) for i in range(report.candidate_count)]
        return report.point, report.win_rate, report.playouts, candidates

    def _candidate(self, index: int) -> tuple:
        point, visits = ctypes.c_int32(), ctypes.c_int64()
        win_rate, prior = ctypes.c_float(), ctypes.c_float()
        pv = (ctypes.c_int32 * 64)()
        count = ctypes.c_int64()
        self._check(
            self.lib.mcts_game_candidate(
                self.handle, ctypes.c_int64(index), ctypes.byref(point), ctypes.byref(visits),
                ctypes.byref(win_rate), ctypes.byref(prior), pv, ctypes.c_int64(64),
                ctypes.byref(count),
            )
        )
        variation = list(pv[: min(count.value, 64)])
        return point.value, visits.value, win_rate.value, prior.value, variation


def _library(variable: str) -> ctypes.CDLL:
    path = os.environ.get(variable)
    if not path:
        pytest.skip(f"{variable} names no library (set by CTest)")
    return ctypes.CDLL(path)


@pytest.fixture(scope="session")
def game_library() -> ctypes.CDLL:
    library = _library("MCTS_AI_GAME_LIBRARY")
    library.mcts_game_status_text.restype = ctypes.c_char_p
    library.mcts_game_create.argtypes = [ctypes.c_int32, ctypes.c_double, ctypes.c_void_p]
    for name in ("mcts_game_play", "mcts_game_setup_stone"):
        getattr(library, name).argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32]
    library.mcts_game_destroy.argtypes = [ctypes.c_void_p]
    library.mcts_game_genmove.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p,
                                          ctypes.c_void_p]
    pointers = [ctypes.c_void_p] * 5
    library.mcts_game_candidate.argtypes = (
        [ctypes.c_void_p, ctypes.c_int64] + pointers + [ctypes.c_int64, ctypes.c_void_p]
    )
    return library


@pytest.fixture
def c_game(game_library: ctypes.CDLL) -> Iterator:
    """A maker of C games, each destroyed after the test."""
    made: List[CGame] = []

    def make(size: int = 9, komi: float = 7.0, board: Optional[np.ndarray] = None) -> CGame:
        game = CGame(game_library, size, komi)
        made.append(game)
        if board is not None:
            for index, cell in enumerate(board.flat):
                if cell:
                    game.setup(int(cell), index)
        return game

    yield make
    for game in made:
        game.close()


@pytest.fixture(scope="session")
def engine_library() -> ctypes.CDLL:
    library = _library("MCTS_AI_LIBRARY")
    library.get_best_move.restype = ctypes.c_int32
    return library
