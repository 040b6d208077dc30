"""mcts_ai: a Monte-Carlo tree search engine for the game of Go.

best_move answers the exact search's move for a position; Game holds a whole game with its
rules (positional superko, area scoring), its engine at a strength level (0 the exact search,
1 to 10 the tree search), SGF records and scores. Points are (x, y) tuples, x the column from the left and y the row from the top, so
that board[y, x] is the point's cell; GTP vertices ("D4", rows counted from the bottom) are
accepted wherever a point is, and point_to_vertex / vertex_to_point convert. A pass is None.
Colours are BLACK (1) and WHITE (2). Every search releases the GIL, and Ctrl-C (SIGINT) stops
a tree search within milliseconds: KeyboardInterrupt, with the game as it was.
"""

from __future__ import annotations

import math
import operator
from dataclasses import dataclass
from typing import Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

from . import _core

__all__ = [
    "BLACK",
    "WHITE",
    "EMPTY",
    "MAX_SIZE",
    "Point",
    "PointLike",
    "Candidate",
    "MoveResult",
    "IllegalMoveError",
    "Game",
    "best_move",
    "point_to_vertex",
    "vertex_to_point",
]

__version__ = "0.1.0"

EMPTY = 0
BLACK = 1
WHITE = 2
MAX_SIZE: int = _core.MAX_SIZE

Point = Tuple[int, int]
# A point as the package takes it: (x, y), a GTP vertex such as "D4", or None / "pass".
PointLike = Union[Point, str, None]
BoardLike = Union[npt.ArrayLike, Sequence[Sequence[int]]]

# get_best_move's widest board: from 32768 up the engine stops the process.
_MAX_ENGINE_SIDE = 32767
_MAX_SEED = 2**64 - 1


class IllegalMoveError(ValueError):
    """A move the rules refuse; the message says why (occupied, suicide, repetition, ...)."""


@dataclass(frozen=True)
class Candidate:
    """One root move of a search: visits, win rate for the colour that moved, the policy's
    prior share, and the principal variation (the move itself first; None for a pass)."""

    move: Optional[Point]
    visits: int
    win_rate: float
    prior: float
    principal_variation: Tuple[Optional[Point], ...]


@dataclass(frozen=True)
class MoveResult:
    """What Game.genmove found: the move played (None for a pass or a resignation), its win
    rate for the colour that moved (0.5 at level 0), black's mean score minus komi over the
    playouts, the search's playouts and wall-clock seconds, its candidates, most visited first
    (none at level 0), and whether the engine resigned, which plays nothing."""

    move: Optional[Point]
    win_rate: float
    mean_score: float
    playouts: int
    seconds: float
    candidates: Tuple[Candidate, ...]
    resigned: bool = False

    def __repr__(self) -> str:
        # The candidates are counted, not listed: each holds a whole variation.
        return (f"<mcts_ai.MoveResult move={self.move!r} win_rate={self.win_rate:.3f} "
                f"mean_score={self.mean_score:.1f} playouts={self.playouts} "
                f"seconds={self.seconds:.3f} candidates={len(self.candidates)}>")


def _colour(colour: object) -> int:
    """BLACK or WHITE from a colour argument: 1, 2, or "b", "black", "w", "white" in any case."""
    if isinstance(colour, str):
        names = {"b": BLACK, "black": BLACK, "w": WHITE, "white": WHITE}
        if colour.lower() in names:
            return names[colour.lower()]
        raise ValueError(f"colour must be BLACK (1) or WHITE (2), not {colour!r}")
    if isinstance(colour, bool) or not isinstance(colour, (int, np.integer)):
        raise TypeError(f"colour must be BLACK (1) or WHITE (2), not {type(colour).__name__}")
    if int(colour) not in (BLACK, WHITE):
        raise ValueError(f"colour must be BLACK (1) or WHITE (2), not {int(colour)}")
    return int(colour)


def _integer(value: object, name: str) -> int:
    """value as an int when it is an integer (bool is not); TypeError otherwise."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an integer, not bool")
    try:
        return operator.index(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None


def _seed(seed: Optional[int]) -> int:
    """The engine's seed for a seed argument: 0 for None, else the seed, 1 to 2**64 - 1."""
    if seed is None:
        return 0
    value = _integer(seed, "seed")
    if not 1 <= value <= _MAX_SEED:
        raise ValueError(f"seed must be None or 1 to 2**64 - 1, not {value}")
    return value


def _square_cells(board: BoardLike, name: str) -> npt.NDArray[np.int32]:
    """An (n, n) int32 copy of a board argument; TypeError or ValueError naming what is wrong."""
    array = np.asarray(board)
    if array.dtype == np.bool_ or not np.issubdtype(array.dtype, np.integer):
        raise TypeError(f"{name} must hold integers, not {array.dtype}")
    if array.ndim != 2 or array.shape[0] != array.shape[1]:
        raise ValueError(f"{name} must be a square (n, n) array, not of shape {array.shape}")
    n = array.shape[0]
    if not 1 <= n <= _MAX_ENGINE_SIDE:
        raise ValueError(f"{name} must be 1 to {_MAX_ENGINE_SIDE} points wide, not {n}")
    if array.size and (array.min() < 0 or array.max() > 2):
        bad = array[(array < 0) | (array > 2)].flat[0]
        raise ValueError(f"{name} cells must be 0 (empty), 1 or 2, not {bad}")
    return np.ascontiguousarray(array, dtype=np.int32)


def best_move(
    board: BoardLike,
    previous: Optional[BoardLike] = None,
    player: int = BLACK,
    *,
    seed: Optional[int] = None,
) -> Optional[Point]:
    """The exact search's move (get_best_move) for player on board, as (x, y), or None when
    player has no legal move.

    board: an (n, n) integer array or nested list, board[y, x], cells 0, BLACK or WHITE.
    previous: the position before the opponent's last move, the simple-ko reference; None (the
    current board) forbids nothing. seed: None searches with the thread's own random stream, as
    get_best_move does; an int (1 to 2**64 - 1) searches with a stream seeded from it, so the
    call repeats. Raises TypeError or ValueError for a bad board, previous board or colour.
    Cost: a 225-playout search, with the GIL released.
    """
    cells = _square_cells(board, "board")
    reference = cells if previous is None else _square_cells(previous, "previous")
    if reference.shape != cells.shape:
        raise ValueError(
            f"previous must have the board's shape {cells.shape}, not {reference.shape}"
        )
    n = cells.shape[0]
    point = _core.best_move(cells, reference, n, _colour(player), _seed(seed))
    return None if point < 0 else (point % n, point // n)


def vertex_to_point(vertex: str, size: int) -> Optional[Point]:
    """The point (x, y) a GTP vertex ("D4", any case) names on a board of side size, None for
    "pass"; ValueError when it names no point of that board."""
    if not isinstance(vertex, str):
        raise TypeError(f"a vertex is a str, not {type(vertex).__name__}")
    _check_size(size)
    point = _core.parse_vertex(vertex, size)
    if point is None:
        raise ValueError(f"{vertex!r} is no vertex of a {size}x{size} board")
    return None if point == _core.PASS else (point % size, point // size)


def point_to_vertex(point: PointLike, size: int) -> str:
    """The GTP vertex ("D4", or "pass" for None) of a point of a board of side size."""
    _check_size(size)
    index = _index(point, size)
    return _core.format_vertex(index, size)


def _check_size(size: int) -> None:
    """ValueError unless size is a board side the game takes, 1 to MAX_SIZE."""
    value = _integer(size, "size")
    if not 1 <= value <= MAX_SIZE:
        raise ValueError(f"size must be 1 to {MAX_SIZE}, not {value}")


def _index(point: PointLike, size: int) -> int:
    """The engine index y*n + x (or the pass) of a point argument on a board of side size."""
    if point is None or (isinstance(point, str) and point.lower() == "pass"):
        return _core.PASS
    if isinstance(point, str):
        found = vertex_to_point(point, size)
        return _core.PASS if found is None else found[1] * size + found[0]
    if not isinstance(point, tuple) or len(point) != 2:
        raise TypeError(f"a point is (x, y), a vertex such as 'D4', or None, not {point!r}")
    x, y = _integer(point[0], "x"), _integer(point[1], "y")
    if not (0 <= x < size and 0 <= y < size):
        raise ValueError(f"{point!r} is not on the {size}x{size} board")
    return y * size + x


def _komi_text(komi: float) -> str:
    """A komi as GTP and SGF write it: "7.5", "7", "-0.5"; a komi finer than a tenth (an SGF
    record's) with the decimals it has."""
    # Adding 0.0 makes a negative zero the zero it stands for.
    return f"{komi + 0.0:.6f}".rstrip("0").rstrip(".")


def _point(index: int, size: int) -> Optional[Point]:
    """The (x, y) of an engine index, None for a pass."""
    return None if index < 0 else (index % size, index // size)


class Game:
    """A game of Go with its engine: positional superko, area scoring, komi.

    Either colour may move at any turn. Searches (genmove, ownership, dead_stones,
    final_score) take level (0 is the exact search, 1 to 10 the tree search; 8 is about a
    second a move on 9x9), playouts and seconds (either replaces the level's playouts, from
    level 1 up), threads (1 to 64) and seed (None: from the system; an int makes a one-thread
    search by playouts repeat). A game is safe to share between threads: one call at a time
    runs on it, the others wait.
    """

    def __init__(self, size: int = 9, komi: float = 7.0) -> None:
        _check_size(size)
        if isinstance(komi, bool) or not isinstance(komi, (int, float)):
            raise TypeError(f"komi must be a number, not {type(komi).__name__}")
        if not math.isfinite(komi) or abs(komi) > _core.MAX_KOMI:
            raise ValueError(f"komi must be finite and at most {_core.MAX_KOMI:g} either way")
        if not _core.is_host_komi(float(komi)):
            raise ValueError(f"komi must have at most one decimal (6.5, 7), as GTP's komi and "
                             f"mcts-play's --komi take it, not {komi!r}: scores and records show "
                             "it in tenths")
        self._game = _core.Game(operator.index(size), float(komi))

    def __repr__(self) -> str:
        moves = len(self._game.moves())
        colour = "black" if self.to_move == BLACK else "white"
        return (f"<mcts_ai.Game {self.size}x{self.size} komi {_komi_text(self.komi)}, {moves} "
                f"move{'' if moves == 1 else 's'}, {colour} to move>")

    @classmethod
    def from_sgf(cls, text: str) -> Game:
        """The game an SGF record holds, its main line played; ValueError naming the line at
        fault for a text that is no valid record, or the index of a lone surrogate, which no
        UTF-8 record can hold."""
        if not isinstance(text, str):
            raise TypeError(f"an SGF record is a str, not {type(text).__name__}")
        game = cls.__new__(cls)
        game._game = _core.Game.from_sgf(text)
        return game

    @property
    def size(self) -> int:
        return self._game.size

    @property
    def komi(self) -> float:
        return self._game.komi

    @property
    def board(self) -> npt.NDArray[np.int32]:
        """The current position, a read-only (n, n) array indexed board[y, x]: a snapshot, which
        later moves leave as it is."""
        cells = self._game.position()
        cells.flags.writeable = False
        return cells

    @property
    def to_move(self) -> int:
        """The colour whose turn it is: the other colour than the last move's, else black."""
        return self._game.to_move()

    @property
    def moves(self) -> Tuple[Tuple[int, Optional[Point]], ...]:
        """Every move so far, (colour, point) with None for a pass."""
        return tuple((c, _point(p, self.size)) for c, p in self._game.moves())

    def play(self, colour: int, point: PointLike) -> None:
        """Plays colour at point ((x, y), a vertex, or None / "pass" to pass); raises
        IllegalMoveError with the reason when the rules refuse it, the game unchanged."""
        problem = self._game.play(_colour(colour), _index(point, self.size))
        if problem:
            raise IllegalMoveError(f"{point_to_vertex(point, self.size)}: {problem}")

    def is_legal(self, colour: int, point: PointLike) -> bool:
        """Whether play(colour, point) would be allowed, without playing."""
        return not self._game.check(_colour(colour), _index(point, self.size))

    def undo(self) -> None:
        """Takes back the last move; ValueError when there is none."""
        if not self._game.undo():
            raise ValueError("there is no move to take back")

    def legal_moves(self, colour: int) -> list[Point]:
        """Every point colour may play now, in board order (the pass, always legal, aside)."""
        n = self.size
        return [(p % n, p // n) for p in self._game.legal_points(_colour(colour))]

    def genmove(
        self,
        colour: int,
        *,
        level: int = _core.DEFAULT_LEVEL,
        playouts: Optional[int] = None,
        seconds: Optional[float] = None,
        threads: int = 1,
        seed: Optional[int] = None,
        resign_below: Optional[float] = None,
    ) -> MoveResult:
        """The engine's move for colour, played in the game, with what its search found.

        resign_below (0 to 1) resigns once the win rate has been below it for three of the
        engine's moves in a row in this game, 0 never; None takes the level's default (0.1 from
        level 5 up, never below). A resignation plays nothing: the result's resigned is True
        and its move None. SIGINT (Ctrl-C) stops a tree search (level 1 up) and raises
        KeyboardInterrupt with no move played; level 0's search takes milliseconds and is not
        cut."""
        search = _search(level, playouts, seconds, threads, seed)
        point, win_rate, mean_score, count, elapsed, candidates = self._game.genmove(
            _colour(colour), *search, _resign_below(resign_below)
        )
        n = self.size
        resigned = point == _core.RESIGN
        return MoveResult(
            move=None if resigned else _point(point, n),
            win_rate=win_rate,
            mean_score=mean_score,
            playouts=count,
            seconds=elapsed,
            candidates=tuple(
                Candidate(
                    move=_point(p, n),
                    visits=v,
                    win_rate=w,
                    prior=prior,
                    principal_variation=tuple(_point(q, n) for q in pv),
                )
                for p, v, w, prior, pv in candidates
            ),
            resigned=resigned,
        )

    def ownership(
        self,
        *,
        level: int = _core.DEFAULT_LEVEL,
        playouts: Optional[int] = None,
        seconds: Optional[float] = None,
        threads: int = 1,
        seed: Optional[int] = None,
    ) -> npt.NDArray[np.float32]:
        """Per point ([y, x]) black's share minus white's of a search's end positions, in
        [-1, 1], from a search for the colour to move (level 0 searches as level 1)."""
        return self._game.ownership(*_search(level, playouts, seconds, threads, seed))

    def dead_stones(
        self,
        *,
        level: int = _core.DEFAULT_LEVEL,
        playouts: Optional[int] = None,
        seconds: Optional[float] = None,
        threads: int = 1,
        seed: Optional[int] = None,
    ) -> list[Point]:
        """The stones whose points the opponent owns in most playouts of such a search."""
        n = self.size
        found = self._game.dead_stones(*_search(level, playouts, seconds, threads, seed))
        return [(p % n, p // n) for p in found]

    def score(self) -> float:
        """Black's area minus white's minus komi, every stone counted alive."""
        return self._game.area_score()

    def final_score(
        self,
        *,
        level: int = _core.DEFAULT_LEVEL,
        playouts: Optional[int] = None,
        seconds: Optional[float] = None,
        threads: int = 1,
        seed: Optional[int] = None,
    ) -> float:
        """The area score with the dead stones (as dead_stones finds them) taken off."""
        return self._game.final_score(*_search(level, playouts, seconds, threads, seed))

    def to_sgf(self, *, black: str = "", white: str = "", date: str = "", result: str = "") -> str:
        """The game as an SGF record (FF[4]), with the players, date ("2024-05-17") and result
        ("B+3.5") given; an empty one is left out. Control characters but line breaks and tabs
        are left out of the text; a lone surrogate is a ValueError."""
        for name, text in (("black", black), ("white", white), ("date", date), ("result", result)):
            if not isinstance(text, str):
                raise TypeError(f"{name} must be a str, not {type(text).__name__}")
        return self._game.to_sgf(black, white, date, result)


def _resign_below(resign_below: Optional[float]) -> float:
    """The core's resign_below for the keyword: the level's default for None, else a win rate
    from 0 to 1; TypeError or ValueError otherwise."""
    if resign_below is None:
        return float(_core.RESIGN_BY_LEVEL)
    if isinstance(resign_below, bool) or not isinstance(resign_below, (int, float)):
        raise TypeError(f"resign_below must be a number, not {type(resign_below).__name__}")
    value = float(resign_below)
    if not 0.0 <= value <= 1.0:
        raise ValueError(
            f"resign_below must be None or a win rate from 0 to 1, not {resign_below}"
        )
    return value


def _search(
    level: int, playouts: Optional[int], seconds: Optional[float], threads: int, seed: Optional[int]
) -> Tuple[int, int, float, int, int]:
    """The core's search arguments (level, playouts, seconds, threads, seed) from the keywords,
    0 for each limit not given; TypeError or ValueError for one out of its range."""
    level_value = _integer(level, "level")
    if not 0 <= level_value <= _core.MAX_LEVEL:
        raise ValueError(f"level must be 0 to {_core.MAX_LEVEL}, not {level_value}")
    playout_value = 0 if playouts is None else _integer(playouts, "playouts")
    if playouts is not None and playout_value < 1:
        raise ValueError(f"playouts must be None or positive, not {playout_value}")
    if seconds is not None and (isinstance(seconds, bool) or not isinstance(seconds, (int, float))):
        raise TypeError(f"seconds must be a number, not {type(seconds).__name__}")
    second_value = 0.0 if seconds is None else float(seconds)
    if seconds is not None and not 0 < second_value <= _core.MAX_SECONDS:
        raise ValueError(
            f"seconds must be None or above 0 up to {_core.MAX_SECONDS:g}, not {seconds}"
        )
    thread_value = _integer(threads, "threads")
    if not 1 <= thread_value <= _core.MAX_THREADS:
        raise ValueError(f"threads must be 1 to {_core.MAX_THREADS}, not {thread_value}")
    return level_value, playout_value, second_value, thread_value, _seed(seed)
