"""One game between two players, refereed move by move on the runner's own board."""

from __future__ import annotations

import datetime
from dataclasses import dataclass, field
from typing import Callable, Literal

from .board import BLACK, COLOUR_LETTERS, WHITE, Board, IllegalMove, opponent
from .gtp import EngineFault, Player
from .moves import PASS, RESIGN, to_gtp
from .stopping import StopRequest

COLOUR_NAMES = {BLACK: "black", WHITE: "white"}

# How a game was decided: by the area score (a draw included), a resignation or a forfeit.
Ending = Literal["score", "resign", "forfeit"]


@dataclass
class GameRecord:
    """What a game was and how it ended.

    ``winner`` is BLACK, WHITE, or None for a draw; ``how`` tells how it was decided;
    ``margin`` is black's area minus white's minus komi when ``how`` is "score" and None
    otherwise; ``note`` says in words why the game ended.
    """

    size: int
    komi: float
    black: str
    white: str
    date: str
    moves: list[tuple[int, int]] = field(default_factory=list)
    winner: int | None = None
    how: Ending = "score"
    margin: float | None = None
    note: str = ""

    def result(self) -> str:
        """Returns the SGF result: "B+3.5", "W+R" (resignation), "B+F" (forfeit), "0"."""
        if self.winner is None:
            return "0"
        letter = COLOUR_LETTERS[self.winner]
        if self.how == "resign":
            return f"{letter}+R"
        if self.how == "forfeit":
            return f"{letter}+F"
        assert self.margin is not None, "a game decided by score has its margin"
        return f"{letter}+{abs(self.margin):g}"


def play_game(players: dict[int, Player], size: int, komi: float, max_moves: int, game: int,
              on_move: Callable[[int], None] | None = None,
              stop: StopRequest | None = None) -> GameRecord:
    """Plays game number ``game`` between ``players[BLACK]`` and ``players[WHITE]``, black
    first, until two passes in a row, a resignation, a fault or ``max_moves`` moves (passes
    included), and returns its record.

    Every move is checked on the runner's board before the opponent hears of it. A fault
    (an EngineFault, or a move the board refuses) forfeits the game for the player at
    fault. A game stopped by the move limit is scored as it stands. ``on_move``, when given,
    is called with the number of moves played after each move.

    Raises MatchInterrupted, leaving the game unfinished, once ``stop`` is requested:
    before each move here, and within any wait of a GTP engine that shares it.
    """
    record = GameRecord(size=size, komi=komi, black=players[BLACK].name,
                        white=players[WHITE].name, date=datetime.date.today().isoformat())
    board = Board(size)

    def forfeit(colour: int, detail: str) -> GameRecord:
        record.winner = opponent(colour)
        record.how = "forfeit"
        record.note = f"{COLOUR_NAMES[colour]} ({players[colour].name}) forfeits: {detail}"
        return record

    for colour in (BLACK, WHITE):
        if stop:
            stop.check()
        try:
            players[colour].new_game(size, komi, game)
        except EngineFault as fault:
            return forfeit(colour, f"{fault} (setting up the game)")

    colour = BLACK
    passes = 0
    while len(record.moves) < max_moves:
        if stop:
            stop.check()
        try:
            move = players[colour].genmove(colour)
        except EngineFault as fault:
            return forfeit(colour, str(fault))
        if move == RESIGN:
            record.winner = opponent(colour)
            record.how = "resign"
            record.note = f"{COLOUR_NAMES[colour]} ({players[colour].name}) resigns"
            return record
        if move == PASS:
            passes += 1
        else:
            passes = 0
            try:
                board.play(colour, move)
            except IllegalMove as refusal:
                return forfeit(colour, f"illegal move {to_gtp(move, size)} ({refusal.reason})")
        record.moves.append((colour, move))
        if on_move:
            on_move(len(record.moves))
        try:
            players[opponent(colour)].play(colour, move)
        except EngineFault as fault:
            return forfeit(opponent(colour), f"{fault} (told of {to_gtp(move, size)})")
        if passes == 2:
            break
        colour = opponent(colour)
    else:
        record.note = f"move limit of {max_moves} reached; scored as it stands"

    record.margin = board.score(komi)
    record.winner = BLACK if record.margin > 0 else WHITE if record.margin < 0 else None
    if not record.note:
        record.note = "two passes"
    return record
