"""Dead stones after two passes, as a referee settles them: what each player holds dead, what
of it is contested, and what a referee engine says.

Area scoring counts the board without the dead stones, and which stones are dead is for the
players to agree on. Each is asked ``final_status_list dead``. A stone its own player lists is
given up, and is dead whatever the other says. A stone only its owner's opponent lists is
contested. A player that gives no list (it knows no such command, or its answer is no list of
stones on the board) has no view: it gives up nothing and contests nothing, so its opponent's
list alone decides what is given up and what is contested.
"""

from __future__ import annotations

from dataclasses import dataclass, field
from typing import Literal, Mapping, Protocol

from .board import BLACK, EMPTY, WHITE, Board, opponent
from .gtp import EngineFault
from .moves import to_gtp

# How a game that ended by two passes (or the move limit) was scored:
#   board          as the board stands: the move limit, a board with stones of one colour
#                  only, or no player with a list of dead stones and no referee
#   agreed         without the stones the players' lists give up, none being contested
#   referee        as the referee engine says: without the stones it lists, or by its score
#   cleanup        after a cleanup phase, without what the players' lists then give up, none
#                  being contested any more
#   cleanup-board  after a cleanup phase, as the board stands: a player that could capture
#                  the stones it still contests passed instead
#   disputed       not scored: the contest could not be settled
Scoring = Literal["board", "agreed", "referee", "cleanup", "cleanup-board", "disputed"]
SCORINGS: tuple[Scoring, ...] = ("board", "agreed", "referee", "cleanup", "cleanup-board",
                                 "disputed")

# What settles contested stones: the referee engine, a cleanup phase played out, or nothing
# (the game is recorded as disputed).
DisputeMode = Literal["referee", "cleanup", "record"]
DISPUTE_MODES: tuple[DisputeMode, ...] = ("referee", "cleanup", "record")

COLOUR_NAMES = {BLACK: "black", WHITE: "white"}


def default_dispute(has_referee: bool) -> DisputeMode:
    """Returns what settles a contest when the user did not say: the referee when there is
    one, else a cleanup phase, as game servers do."""
    return "referee" if has_referee else "cleanup"


class Judge(Protocol):
    """What a referee engine is asked: to replay the game and tell what is dead or the score
    (the methods of GtpEngine)."""

    name: str
    broken: bool

    def new_game(self, size: int, komi: float, game: int) -> None:
        """Sets up an empty board. Raises EngineFault."""

    def fixed_handicap(self, count: int) -> list[int]:
        """Sets the game's fixed handicap stones; returns where. Raises EngineFault."""

    def play(self, colour: int, move: int) -> None:
        """Plays a move of the game (a point or PASS). Raises EngineFault."""

    def final_status_dead(self) -> list[int] | None:
        """Returns the points it holds dead, or None without such a command. Raises
        EngineFault."""

    def final_score(self) -> float | None:
        """Returns black's margin, or None without such a command. Raises EngineFault."""

    def restart(self) -> None:
        """Starts afresh. Raises EngineStartError."""

    def close(self) -> None:
        """Releases the engine."""


class ViewedPlayer(Protocol):
    """A player as far as its view on dead stones goes."""

    def final_status_dead(self) -> list[int] | None:
        """Returns the points it holds dead, or None. Raises EngineFault."""


@dataclass
class DeadLists:
    """Both players' views on the dead stones of one position: for each colour the stones
    it holds dead, each listed stone standing for its whole chain, or None when it has no
    view, with the reason in ``why_none``."""

    views: dict[int, set[int] | None]
    why_none: dict[int, str] = field(default_factory=dict)

    def any_view(self) -> bool:
        """Tells whether at least one player gave a list."""
        return any(view is not None for view in self.views.values())


def whole_chains(board: Board, points: list[int] | set[int]) -> set[int]:
    """Takes points that each hold a stone; returns every stone of their chains. Costs the
    stones returned."""
    stones: set[int] = set()
    for point in points:
        if point not in stones:
            stones.update(board.chain(point))
    return stones


def stones_only(board: Board, points: list[int], size: int) -> str | None:
    """Returns None when every point holds a stone on ``board``, else why not, in words."""
    empty = [point for point in points if board.cells[point] == EMPTY]
    if empty:
        return f"it lists {vertices(empty, size)}, where no stone stands"
    return None


def ask_views(players: Mapping[int, ViewedPlayer], board: Board) -> DeadLists:
    """Asks both players what they hold dead in ``board``'s position; returns their views.
    A player without the command, or whose answer fails or names a point without a stone,
    has no view. Raises MatchInterrupted when the match is stopped meanwhile."""
    lists = DeadLists(views={})
    for colour in (BLACK, WHITE):
        lists.views[colour] = None
        try:
            listed = players[colour].final_status_dead()
        except EngineFault as fault:
            lists.why_none[colour] = f"its answer to final_status_list failed: {fault}"
            continue
        if listed is None:
            lists.why_none[colour] = "it does not know final_status_list"
            continue
        problem = stones_only(board, listed, board.size)
        if problem:
            lists.why_none[colour] = problem
            continue
        lists.views[colour] = whole_chains(board, listed)
    return lists


def given_up(board: Board, lists: DeadLists) -> set[int]:
    """Returns the stones their own player lists as dead: dead whatever the other says."""
    return {stone for colour, view in lists.views.items() if view is not None
            for stone in view if board.cells[stone] == colour}


def contested(board: Board, lists: DeadLists) -> set[int]:
    """Returns the stones the owner's opponent lists as dead and the owner does not."""
    conceded = given_up(board, lists)
    return {stone for colour, view in lists.views.items() if view is not None
            for stone in view if board.cells[stone] == opponent(colour)} - conceded


def claimants(board: Board, stones: set[int]) -> set[int]:
    """Returns the colours that contest some of ``stones``: their owners' opponents."""
    return {opponent(board.cells[stone]) for stone in stones}


def vertices(points: list[int] | set[int], size: int) -> str:
    """Returns points as GTP vertices in board order, separated by spaces; "none" when
    there are none."""
    return " ".join(to_gtp(point, size) for point in sorted(points)) or "none"


def describe(lists: DeadLists, size: int) -> str:
    """Returns both views in words: "black lists B4 C3; white lists none", or "white has no
    list: it does not know final_status_list"."""
    parts = []
    for colour in (BLACK, WHITE):
        view = lists.views[colour]
        if view is None:
            parts.append(f"{COLOUR_NAMES[colour]} has no list: {lists.why_none[colour]}")
        else:
            parts.append(f"{COLOUR_NAMES[colour]} lists {vertices(view, size)}")
    return "; ".join(parts)


@dataclass
class Verdict:
    """What a referee said: the dead stones (whole chains), or, when it lists none because
    it knows no final_status_list, black's margin by its final_score."""

    dead: set[int] | None
    margin: float | None


def ask_referee(referee: Judge, board: Board, komi: float, handicap: list[int],
                moves: list[tuple[int, int]], game: int) -> Verdict | None:
    """Has ``referee`` replay game number ``game`` (its fixed ``handicap`` stones, set by
    ``fixed_handicap`` when there are any, then its ``moves``, passes included, ending in
    ``board``'s position) and asks ``final_status_list dead``, or when it knows no such
    command ``final_score``; returns what it says, or None when it knows neither. Raises
    EngineFault when it fails, sets the handicap stones elsewhere or lists a point without
    a stone, and MatchInterrupted."""
    referee.new_game(board.size, komi, game)
    if handicap:
        placed = referee.fixed_handicap(len(handicap))
        if sorted(placed) != sorted(handicap):
            raise EngineFault("garbage", f"set {vertices(placed, board.size)} for "
                                         f"fixed_handicap {len(handicap)}, not "
                                         f"{vertices(handicap, board.size)}", broken=False)
    for colour, move in moves:
        referee.play(colour, move)
    listed = referee.final_status_dead()
    if listed is not None:
        problem = stones_only(board, listed, board.size)
        if problem:
            raise EngineFault("garbage", problem, broken=False)
        return Verdict(dead=whole_chains(board, listed), margin=None)
    margin = referee.final_score()
    return None if margin is None else Verdict(dead=None, margin=margin)
