"""One game between two players, refereed move by move on the runner's own board, and
scored after two passes without the dead stones the players agree on (see scoring.py), or as
a referee engine or a cleanup phase settles them."""

from __future__ import annotations

import datetime
from dataclasses import dataclass, field
from typing import Callable, Literal

from .board import BLACK, COLOUR_LETTERS, EMPTY, WHITE, Board, IllegalMove, opponent
from .gtp import EngineFault, Player
from .handicap import fixed_handicap_points
from .moves import PASS, RESIGN, to_gtp
from .scoring import (COLOUR_NAMES, DisputeMode, Judge, Scoring, ask_referee,
                      ask_views, claimants, contested, default_dispute, describe, given_up,
                      vertices)
from .stopping import StopRequest

# How a game was decided: by the area score (a draw included), a resignation, a forfeit, or
# not at all: players that disputed the dead stones, and nothing that could settle it.
Ending = Literal["score", "resign", "forfeit", "disputed"]


def _no_stones() -> list[int] | None:
    """Returns a new empty list of stones: a record's dead stones until it is scored."""
    return []


@dataclass
class GameRecord:
    """What a game was and how it ended.

    ``winner`` is BLACK, WHITE, or None for a draw or a disputed game; ``how`` tells how it
    was decided; ``margin`` is black's area minus white's minus komi when ``how`` is "score"
    and None otherwise; ``note`` says in words why the game ended. When ``how`` is "score" or
    "disputed", ``scoring`` tells how the dead stones were settled, ``dead`` holds the stones
    taken off before counting (None when a referee gave only its score) and
    ``scoring_note`` says it in words. ``handicap`` holds the points of black's fixed
    handicap stones, set before the first move (white's then); empty in an even game.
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
    scoring: Scoring = "board"
    dead: list[int] | None = field(default_factory=_no_stones)
    scoring_note: str = ""
    handicap: list[int] = field(default_factory=list)

    def result(self) -> str:
        """Returns the SGF result: "B+3.5", "W+R" (resignation), "B+F" (forfeit), "0", or "?"
        (SGF's unknown result) for a disputed game."""
        if self.how == "disputed":
            return "?"
        if self.winner is None:
            return "0"
        letter = COLOUR_LETTERS[self.winner]
        if self.how == "resign":
            return f"{letter}+R"
        if self.how == "forfeit":
            return f"{letter}+F"
        assert self.margin is not None, "a game decided by score has its margin"
        return f"{letter}+{abs(self.margin):g}"


    def comment(self) -> str:
        """Returns how the game ended and how it was scored, as one text: the note, then
        the scoring note when there is one."""
        return f"{self.note}; {self.scoring_note}" if self.scoring_note else self.note


class _Game:
    """A game under way: the players, the runner's board and the record so far."""

    def __init__(self, players: dict[int, Player], record: GameRecord,
                 on_move: Callable[[int], None] | None, stop: StopRequest | None):
        self.players = players
        self.record = record
        self.board = Board(record.size)
        self.board.place(BLACK, record.handicap)
        self.on_move = on_move
        self.stop = stop

    def forfeit(self, colour: int, detail: str) -> None:
        """Ends the game as a forfeit of ``colour`` for ``detail``."""
        self.record.winner = opponent(colour)
        self.record.how = "forfeit"
        self.record.note = (f"{COLOUR_NAMES[colour]} ({self.players[colour].name}) forfeits: "
                            f"{detail}")

    def set_up(self, game: int) -> bool:
        """Sets both players up for game number ``game``, each told of the handicap stones
        by ``fixed_handicap`` and checked to set them where the record has them; returns
        False, the game forfeited, when one fails or sets them elsewhere."""
        stones = self.record.handicap
        for colour in (BLACK, WHITE):
            if self.stop:
                self.stop.check()
            player = self.players[colour]
            try:
                player.new_game(self.record.size, self.record.komi, game)
                # The white player is told too: the stones are on the board whoever plays
                # them, and fixed_handicap sets black's whichever side the engine has.
                placed = player.fixed_handicap(len(stones)) if stones else []
            except EngineFault as fault:
                self.forfeit(colour, f"{fault} (setting up the game)")
                return False
            if sorted(placed) != sorted(stones):
                size = self.record.size
                self.forfeit(colour, f"set {vertices(placed, size)} for fixed_handicap "
                                     f"{len(stones)}, not {vertices(stones, size)} (setting "
                                     f"up the game)")
                return False
        return True

    def play_until_passes(self, colour: int, limit: int, cleanup: bool,
                          genmove_only: set[int]) -> Literal["passes", "limit", "ended"]:
        """Plays moves from ``colour`` on, asking for cleanup moves when ``cleanup`` (adding
        to ``genmove_only`` each colour that answered one by a plain genmove), until two
        passes in a row ("passes"), ``limit`` moves of this call ("limit"), or a
        resignation or a forfeit, which ends the record ("ended").

        Every move is checked on the board before the opponent hears of it. A fault (an
        EngineFault, or a move the board refuses) forfeits the game for the player at
        fault. Raises MatchInterrupted once ``stop`` is requested."""
        record, players = self.record, self.players
        passes = 0
        for _ in range(limit):
            if self.stop:
                self.stop.check()
            try:
                if cleanup:
                    move, cleaned = players[colour].genmove_cleanup(colour)
                    if not cleaned:
                        genmove_only.add(colour)
                else:
                    move = players[colour].genmove(colour)
            except EngineFault as fault:
                self.forfeit(colour, str(fault))
                return "ended"
            if move == RESIGN:
                record.winner = opponent(colour)
                record.how = "resign"
                record.note = f"{COLOUR_NAMES[colour]} ({players[colour].name}) resigns"
                return "ended"
            if move == PASS:
                passes += 1
            else:
                passes = 0
                try:
                    self.board.play(colour, move)
                except IllegalMove as refusal:
                    self.forfeit(colour, f"illegal move {to_gtp(move, record.size)} "
                                         f"({refusal.reason})")
                    return "ended"
            record.moves.append((colour, move))
            if self.on_move:
                self.on_move(len(record.moves))
            try:
                players[opponent(colour)].play(colour, move)
            except EngineFault as fault:
                self.forfeit(opponent(colour), f"{fault} (told of {to_gtp(move, record.size)})")
                return "ended"
            if passes == 2:
                return "passes"
            colour = opponent(colour)
        return "limit"

    def score(self, dead: set[int], scoring: Scoring, text: str) -> None:
        """Scores the game by area without the stones ``dead``, recording how."""
        record = self.record
        record.how = "score"
        record.dead = sorted(dead)
        record.margin = self.board.without(dead).score(record.komi)
        record.winner = BLACK if record.margin > 0 else WHITE if record.margin < 0 else None
        record.scoring = scoring
        record.scoring_note = text

    def dispute(self, text: str) -> None:
        """Records the game as disputed, unscored, saying why and what the board as it
        stands would give."""
        record = self.record
        margin = self.board.score(record.komi)
        standing = "0" if margin == 0 else f"{COLOUR_LETTERS[BLACK if margin > 0 else WHITE]}" \
                                           f"+{abs(margin):g}"
        record.how = "disputed"
        record.winner = None
        record.margin = None
        record.dead = []
        record.scoring = "disputed"
        record.scoring_note = (f"{text}; recorded as disputed (as the board stands it would "
                               f"be {standing})")


def play_game(players: dict[int, Player], size: int, komi: float, max_moves: int, game: int,
              on_move: Callable[[int], None] | None = None,
              stop: StopRequest | None = None, referee: Judge | None = None,
              dispute: DisputeMode | None = None, handicap: int = 0) -> GameRecord:
    """Plays game number ``game`` between ``players[BLACK]`` and ``players[WHITE]``, black
    first, until two passes in a row, a resignation, a fault or ``max_moves`` moves (passes
    included), and returns its record. With a ``handicap`` of 2 or more, black has that
    many stones on the fixed points of GTP's table (see handicap.py; ValueError for a count
    the table has not for ``size``), both players and the referee are told of them by
    ``fixed_handicap``, and white moves first.

    Every move is checked on the runner's board before the opponent hears of it. A fault
    (an EngineFault, or a move the board refuses) forfeits the game for the player at
    fault. A game stopped by the move limit is scored as it stands. After two passes the
    dead stones are settled (see ``_settle``): by the players' lists, else as ``dispute``
    says (by default the ``referee`` engine when there is one, else a cleanup phase of at
    most ``max_moves`` further moves). ``on_move``, when given, is called with the number
    of moves played after each move.

    Raises MatchInterrupted, leaving the game unfinished, once ``stop`` is requested:
    before each move here, and within any wait of a GTP engine that shares it.
    """
    stones = fixed_handicap_points(size, handicap)
    if handicap and not stones:
        raise ValueError(f"no fixed handicap of {handicap} stones on {size}x{size}")
    record = GameRecord(size=size, komi=komi, black=players[BLACK].name,
                        white=players[WHITE].name, date=datetime.date.today().isoformat(),
                        handicap=stones)
    play = _Game(players, record, on_move, stop)
    if not play.set_up(game):
        return record
    ending = play.play_until_passes(WHITE if stones else BLACK, max_moves, cleanup=False,
                                    genmove_only=set())
    if ending == "limit":
        record.note = f"move limit of {max_moves} reached; scored as it stands"
        play.score(set(), "board", "")
    elif ending == "passes":
        record.note = "two passes"
        _settle(play, referee, dispute or default_dispute(referee is not None), game,
                max_moves)
    return record


def _settle(play: _Game, referee: Judge | None, dispute: DisputeMode, game: int,
            max_moves: int) -> None:
    """Scores a game that ended by two passes. A board with stones of one colour only (or
    none) is scored as it stands: no stone has an enemy to be dead to. Else both players
    are asked for their dead stones: with nothing contested the game is scored without the
    stones given up ("agreed"); with neither player giving a list, the referee decides, or
    without one the board as it stands does; contested stones are settled as ``dispute``
    says: by the referee, by a cleanup phase, or not at all (the game is disputed)."""
    board = play.board
    colours = {cell for cell in board.cells if cell != EMPTY}
    if len(colours) < 2:
        alone = "no stones" if not colours else f"only {COLOUR_NAMES[colours.pop()]} stones"
        play.score(set(), "board", f"scored as the board stands, with {alone} on it")
        return
    views = ask_views(play.players, board)
    if not views.any_view():
        lead = f"no list of dead stones ({describe(views, board.size)})"
        if referee is None:
            play.score(set(), "board", f"{lead}: scored as the board stands")
        else:
            _by_referee(play, referee, game, lead)
        return
    disputed = contested(board, views)
    if not disputed:
        play.score(given_up(board, views), "agreed",
                   f"dead stones agreed ({describe(views, board.size)})")
        return
    lead = f"dead stones disputed ({describe(views, board.size)})"
    if dispute == "referee" and referee is not None:
        _by_referee(play, referee, game, lead)
    elif dispute == "cleanup":
        _cleanup(play, lead, max_moves)
    else:
        play.dispute(lead)


def _by_referee(play: _Game, referee: Judge, game: int, lead: str) -> None:
    """Scores the game as ``referee`` says; records it as disputed when the referee fails
    or knows neither final_status_list nor final_score."""
    record = play.record
    try:
        verdict = ask_referee(referee, play.board, record.komi, record.handicap,
                              record.moves, game)
    except EngineFault as fault:
        play.dispute(f"{lead}; the referee ({referee.name}) failed: {fault}")
        return
    if verdict is None:
        play.dispute(f"{lead}; the referee ({referee.name}) knows neither final_status_list "
                     f"nor final_score")
    elif verdict.dead is not None:
        play.score(verdict.dead, "referee", f"{lead}; the referee ({referee.name}) lists "
                                            f"{vertices(verdict.dead, record.size)}")
    else:
        assert verdict.margin is not None, "a verdict without dead stones has a score"
        play.score(set(), "referee", f"{lead}; scored by the referee's ({referee.name}) "
                                     f"final_score")
        record.dead = None
        record.margin = verdict.margin
        record.winner = (BLACK if verdict.margin > 0 else WHITE if verdict.margin < 0
                         else None)


def _cleanup(play: _Game, lead: str, max_moves: int) -> None:
    """Plays a cleanup phase, as game servers do: from the player after the last pass, both
    asked for cleanup moves (genmove for a player without the command) until two passes in
    a row or ``max_moves`` moves, then asks both for their dead stones again. With nothing
    contested any more the game is scored without the stones given up ("cleanup"). With
    stones still contested, it is scored as the board stands ("cleanup-board") when each
    player contesting them had the cleanup command and so could have captured them, and is
    disputed when one had not, as when the phase does not end within its moves."""
    board, record = play.board, play.record
    genmove_only: set[int] = set()
    start = len(record.moves)
    ending = play.play_until_passes(opponent(record.moves[-1][0]), max_moves, cleanup=True,
                                    genmove_only=genmove_only)
    if ending == "ended":
        record.scoring_note = f"{lead}; in the cleanup phase"
        return
    if ending == "limit":
        play.dispute(f"{lead}; the cleanup phase did not end within {max_moves} moves")
        return
    cleaned = f"{lead}; cleanup of {len(record.moves) - start} moves"
    views = ask_views(play.players, board)
    if not views.any_view():
        play.score(set(), "cleanup-board", f"{cleaned}, then no list of dead stones "
                                           f"({describe(views, board.size)}): the board stands")
        return
    remaining = contested(board, views)
    if not remaining:
        play.score(given_up(board, views), "cleanup",
                   f"{cleaned}, then dead stones agreed ({describe(views, board.size)})")
        return
    contesting = sorted(claimants(board, remaining))
    unable = [colour for colour in contesting if colour in genmove_only]
    still = f"{cleaned}, still disputed ({describe(views, board.size)})"
    if unable:
        play.dispute(f"{still}: {_players(play, unable)} could not clean up, knowing no "
                     f"kgs-genmove_cleanup")
    else:
        play.score(set(), "cleanup-board", f"{still}: {_players(play, contesting)} passed "
                                           f"rather than capture them, so the board stands")


def _players(play: _Game, colours: list[int]) -> str:
    """Returns the players of ``colours`` in words: "black (GNU Go 3.8)"."""
    return " and ".join(f"{COLOUR_NAMES[c]} ({play.players[c].name})" for c in colours)
