"""The built-in baseline opponent: a uniformly random legal move."""

from __future__ import annotations

import random

from .board import BLACK, EMPTY, Board, IllegalMove
from .gtp import EngineFault
from .handicap import fixed_handicap_points
from .moves import PASS


class RandomPlayer:
    """Plays uniformly among the legal non-pass moves that do not fill one of its own
    single-point eyes (an empty point whose every neighbour is its own stone), and passes
    when none is left. It keeps its own board, as a GTP engine would, and never fails.
    """

    broken = False

    def __init__(self, seed: str):
        """Takes a seed text; each game's moves depend only on it and the game's number, so
        a match repeats whatever order its games run in."""
        self.name = "random"
        self._seed = seed
        self._board = Board(1)
        self._rng = random.Random(seed)

    def new_game(self, size: int, komi: float, game: int) -> None:
        """Starts game number ``game`` on an empty board of ``size``; komi plays no part."""
        self._board = Board(size)
        self._rng = random.Random(f"{self._seed}:{game}")

    def fixed_handicap(self, count: int) -> list[int]:
        """Sets ``count`` black stones on the fixed handicap points of its board; returns
        them. Raises EngineFault ("refused"), as an engine would answer '?', for a count
        that the table has not for the board's size."""
        points = fixed_handicap_points(self._board.size, count)
        if not points:
            raise EngineFault("refused", f"no fixed handicap of {count} stones on "
                                         f"{self._board.size}x{self._board.size}", broken=False)
        self._board.place(BLACK, points)
        return points

    def genmove(self, colour: int) -> int:
        """Chooses, plays on its own board and returns a move for ``colour``."""
        board = self._board
        candidates = [point for point, cell in enumerate(board.cells)
                      if cell == EMPTY and not self._own_eye(colour, point)]
        # Trying the points in a random order and keeping the first legal one picks each
        # legal point with the same chance, without testing them all.
        self._rng.shuffle(candidates)
        for point in candidates:
            if board.illegal_reason(colour, point) is None:
                board.play(colour, point)
                return point
        return PASS

    def play(self, colour: int, move: int) -> None:
        """Plays the opponent's move (a point or PASS) on its own board. Raises EngineFault
        ("refused") for a move its board does not allow, as an engine would answer '?'."""
        if move == PASS:
            return
        try:
            self._board.play(colour, move)
        except IllegalMove as refusal:
            raise EngineFault("refused", f"illegal move ({refusal.reason})",
                              broken=False) from None

    def genmove_cleanup(self, colour: int) -> tuple[int, bool]:
        """Plays as ever: it knows no cleanup of its own, though it passes only when no
        move is left but its own eyes."""
        return self.genmove(colour), False

    def final_status_dead(self) -> list[int] | None:
        """Has no view on dead stones."""
        return None

    def restart(self) -> None:
        """Nothing to restart: each game starts afresh anyway."""

    def close(self) -> None:
        """Nothing to release."""

    def _own_eye(self, colour: int, point: int) -> bool:
        """Tells whether every neighbour of the empty ``point`` is a stone of ``colour``."""
        cells = self._board.cells
        return all(cells[beside] == colour for beside in self._board.neighbours(point))
