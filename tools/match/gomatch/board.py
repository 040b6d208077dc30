"""The referee's board: the rules of Go as the match runner enforces them.

A position is a list of ``size * size`` cells, index ``y * size + x`` with row 0 at the top, each
EMPTY, BLACK or WHITE: the library's own encoding, so a board can be printed and compared with
what the engine sees. The rules are those of a Chinese-style game: captures, no suicide,
positional superko (no move may recreate any earlier position of the game, whoever is to move)
and area scoring.
"""

from __future__ import annotations

from typing import Literal

EMPTY = 0
BLACK = 1
WHITE = 2

COLOUR_LETTERS = {BLACK: "B", WHITE: "W"}
_ASCII_CELLS = {".": EMPTY, "X": BLACK, "O": WHITE}
_CELL_ASCII = {value: letter for letter, value in _ASCII_CELLS.items()}


def opponent(colour: int) -> int:
    """Takes BLACK or WHITE; returns the other one."""
    return BLACK + WHITE - colour


# Why the rules refuse a move.
IllegalReason = Literal["off board", "occupied", "suicide", "superko"]


class IllegalMove(Exception):
    """A move the rules refuse, and why."""

    def __init__(self, reason: IllegalReason):
        super().__init__(reason)
        self.reason = reason


class Board:
    """A position and the positions of the game that led to it.

    Every stone-placing move is checked in full; passes never change the position and are
    always legal, so they are not the board's business.
    """

    def __init__(self, size: int):
        """Takes a side from 1 to 25 (the GTP range); promises an empty board whose history
        holds that empty position."""
        if not 1 <= size <= 25:
            raise ValueError(f"board size {size} is outside 1..25")
        self.size = size
        self.cells = [EMPTY] * (size * size)
        self._neighbours = [self._points_beside(point) for point in range(size * size)]
        self._history = {bytes(self.cells)}

    @classmethod
    def from_rows(cls, rows: list[str] | str) -> "Board":
        """Takes rows of a square position, top row first ('.' empty, 'X' black, 'O' white;
        spaces ignored), as a list or one newline-separated string; promises a board in that
        position, which starts its history."""
        if isinstance(rows, str):
            rows = [row for row in rows.splitlines() if row.strip()]
        grid = [row.replace(" ", "") for row in rows]
        board = cls(len(grid))
        for y, row in enumerate(grid):
            if len(row) != board.size:
                raise ValueError(f"row {y} has {len(row)} cells on a side of {board.size}")
            for x, letter in enumerate(row):
                if letter not in _ASCII_CELLS:
                    raise ValueError(f"unknown cell {letter!r} in row {y}")
                board.cells[y * board.size + x] = _ASCII_CELLS[letter]
        board._history = {bytes(board.cells)}
        return board

    def place(self, colour: int, points: list[int]) -> None:
        """Sets stones of ``colour`` on the empty ``points`` of a board, as handicap stones
        are set before the first move; the position with them starts the history, since
        the empty board before them is no position of the game. Raises ValueError, leaving
        the board unchanged, for a point off the board, taken or given twice."""
        if len(set(points)) != len(points):
            raise ValueError("a point given twice")
        for point in points:
            if not 0 <= point < len(self.cells) or self.cells[point] != EMPTY:
                raise ValueError(f"point {point} is off the board or taken")
        for point in points:
            self.cells[point] = colour
        self._history = {bytes(self.cells)}

    def rows(self) -> list[str]:
        """Returns the position as rows in the notation of ``from_rows``, top row first."""
        n = self.size
        return ["".join(_CELL_ASCII[c] for c in self.cells[y * n:(y + 1) * n]) for y in range(n)]

    def copy(self) -> "Board":
        """Returns an independent board with the same position and history."""
        other = Board.__new__(Board)
        other.size = self.size
        other.cells = self.cells.copy()
        other._neighbours = self._neighbours
        other._history = set(self._history)
        return other

    def point(self, x: int, y: int) -> int:
        """Takes column x and row y (row 0 at the top); returns the cell index."""
        return y * self.size + x

    def neighbours(self, point: int) -> tuple[int, ...]:
        """Returns the on-board points orthogonally beside ``point``."""
        return self._neighbours[point]

    def chain(self, point: int) -> list[int]:
        """Takes a point holding a stone; returns the stones of its chain (the stones of its
        colour joined to it through neighbours), ``point`` first. Costs the chain's size."""
        if self.cells[point] == EMPTY:
            raise ValueError(f"point {point} holds no stone")
        return self._group(self.cells, point)[0]

    def without(self, points: set[int] | list[int]) -> "Board":
        """Returns a copy of the board with ``points`` made empty, as for counting it
        without dead stones; the copy's history is its own position only."""
        other = self.copy()
        for point in points:
            other.cells[point] = EMPTY
        other._history = {bytes(other.cells)}
        return other

    # Checked moves

    def illegal_reason(self, colour: int, point: int) -> IllegalReason | None:
        """Takes a colour and a point index; returns None when the colour may play there,
        else why not (see IllegalMove). Leaves the board as it was."""
        try:
            self._after(colour, point)
        except IllegalMove as refusal:
            return refusal.reason
        return None

    def play(self, colour: int, point: int) -> int:
        """Plays a stone of ``colour`` at ``point`` after checking it; returns the number of
        stones captured. Raises IllegalMove, leaving the board unchanged, when refused."""
        cells, captured = self._after(colour, point)
        self.cells = cells
        self._history.add(bytes(cells))
        return captured

    def _after(self, colour: int, point: int) -> tuple[list[int], int]:
        """Returns the cells after ``colour`` plays at ``point`` and the stones it captures,
        or raises IllegalMove."""
        if not 0 <= point < len(self.cells):
            raise IllegalMove("off board")
        if self.cells[point] != EMPTY:
            raise IllegalMove("occupied")
        cells = self.cells.copy()
        cells[point] = colour
        enemy = opponent(colour)
        captured = 0
        for beside in self._neighbours[point]:
            if cells[beside] == enemy:
                stones, free = self._group(cells, beside)
                if not free:
                    for stone in stones:
                        cells[stone] = EMPTY
                    captured += len(stones)
        # Captures come first: a move that takes its own last liberty but removes an enemy
        # group gains liberties from the capture and is no suicide.
        if not self._group(cells, point)[1]:
            raise IllegalMove("suicide")
        # Positional superko: any earlier position counts, not just the one before the
        # opponent's move, so no cycle of kos can repeat.
        if bytes(cells) in self._history:
            raise IllegalMove("superko")
        return cells, captured

    def _group(self, cells: list[int], start: int) -> tuple[list[int], bool]:
        """Returns the stones of the group through ``start`` in ``cells`` and whether it has
        at least one liberty."""
        colour = cells[start]
        stones = [start]
        seen = {start}
        free = False
        for stone in stones:
            for beside in self._neighbours[stone]:
                if beside in seen:
                    continue
                if cells[beside] == colour:
                    seen.add(beside)
                    stones.append(beside)
                elif cells[beside] == EMPTY:
                    free = True
        return stones, free

    # Scoring

    def area(self) -> tuple[int, int]:
        """Returns (black, white) area: each colour's stones plus the empty regions that
        border that colour only. Regions touching both colours, or none, count for no one."""
        counts = {BLACK: 0, WHITE: 0, EMPTY: 0}
        for cell in self.cells:
            counts[cell] += 1
        seen: set[int] = set()
        for start, cell in enumerate(self.cells):
            if cell != EMPTY or start in seen:
                continue
            region = [start]
            seen.add(start)
            borders = set()
            for point in region:
                for beside in self._neighbours[point]:
                    if self.cells[beside] == EMPTY:
                        if beside not in seen:
                            seen.add(beside)
                            region.append(beside)
                    else:
                        borders.add(self.cells[beside])
            if len(borders) == 1:
                counts[borders.pop()] += len(region)
        return counts[BLACK], counts[WHITE]

    def score(self, komi: float) -> float:
        """Returns black's area minus white's area minus ``komi``: positive when black wins."""
        black, white = self.area()
        return black - white - komi

    def _points_beside(self, point: int) -> tuple[int, ...]:
        """Returns the on-board orthogonal neighbours of ``point``, used once per board size."""
        n = self.size
        x, y = point % n, point // n
        beside = []
        if y > 0:
            beside.append(point - n)
        if x > 0:
            beside.append(point - 1)
        if x < n - 1:
            beside.append(point + 1)
        if y < n - 1:
            beside.append(point + n)
        return tuple(beside)
