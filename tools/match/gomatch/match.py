"""A match: N games between two engines with colours alternating (or engine 1 black in all),
each game's SGF file and log lines in the output directory, and the summary at the end."""

from __future__ import annotations

import datetime
import shlex
import threading
from dataclasses import dataclass
from pathlib import Path
from typing import TextIO

from .board import BLACK, WHITE
from .elo import SprtSettings, SprtTracker
from .game import play_game
from .gtp import EngineStartError, GtpEngine, Player
from .progress import Progress
from .random_player import RandomPlayer
from .scoring import DisputeMode, default_dispute
from .sgf import to_sgf_text
from .stats import Interruption, PlayedGame, RunSettings, SprtResult, Summary, summarise
from .stopping import MatchInterrupted, StopRequest

APPLICATION = "mcts-match"
RANDOM_ENGINE = "random"


@dataclass
class MatchSettings:
    """Everything a match is played with.

    ``commands`` are the two engines' command lines (the word "random" for the built-in
    random player), ``names`` optional names replacing what the engines call themselves,
    ``max_moves`` the moves (passes included) after which a game is scored as it stands,
    ``timeout`` the seconds any one answer may take, ``jobs`` the games played at once
    (each with its own pair of engine processes), ``referee`` the command line of the GTP
    engine that settles disputed dead stones (each worker starting its own), ``dispute``
    what settles them (None: the referee when there is one, else a cleanup phase), ``sprt``
    the sequential test that ends the match once it is decided (None: all the games),
    ``handicap`` the fixed handicap stones black has in every game (0: none; else a count
    GTP's table has for ``size``, and white moves first), ``colours`` who has black:
    "alternate" (engine 1 in odd games, engine 2 in even ones) or "fixed" (engine 1 in every
    game, as when one engine is to give a handicap in all of them).
    """

    commands: list[str]
    names: list[str | None]
    games: int
    size: int
    komi: float
    max_moves: int
    out_dir: Path
    seed: str
    timeout: float
    jobs: int = 1
    referee: str | None = None
    dispute: DisputeMode | None = None
    sprt: SprtSettings | None = None
    handicap: int = 0
    colours: str = "alternate"

    def black_engine(self, number: int) -> int:
        """Returns which engine (0 or 1) has black in game ``number``, counted from 1."""
        return 0 if self.colours == "fixed" or number % 2 == 1 else 1

    def dispute_mode(self) -> DisputeMode:
        """Returns what settles disputed dead stones, the default resolved."""
        return self.dispute or default_dispute(self.referee is not None)


class MatchLog:
    """The match's own log file, ``match.log``: one timestamped line per event."""

    def __init__(self, path: Path):
        """Opens (appending to) the log at ``path``."""
        self._file = open(path, "a", encoding="utf-8")
        self._lock = threading.Lock()

    def write(self, text: str) -> None:
        """Adds ``text`` as one line, each line break or other control character in it
        written as its escape (\\n, \\x1b); safe from several threads."""
        stamp = datetime.datetime.now().isoformat(timespec="seconds")
        line = "".join(c if c.isprintable() else repr(c)[1:-1] for c in text)
        with self._lock:
            self._file.write(f"{stamp} {line}\n")
            self._file.flush()

    def close(self) -> None:
        """Closes the file."""
        self._file.close()


def make_player(settings: MatchSettings, engine: int, worker: int,
                stop: StopRequest) -> Player:
    """Returns the started player for engine 0 or 1 of ``worker``: the random player for the
    word "random", else a GTP engine whose standard error goes to ``engineN.stderr.log``
    (``engineN-wK.stderr.log`` for workers after the first) and whose waits end when
    ``stop`` is requested. Raises EngineStartError, and MatchInterrupted."""
    command = settings.commands[engine]
    if command.strip() == RANDOM_ENGINE:
        return RandomPlayer(f"{settings.seed}:{engine + 1}")
    argv = shlex.split(command)
    if not argv:
        raise EngineStartError(f"engine {engine + 1} has an empty command line")
    suffix = "" if worker == 0 else f"-w{worker + 1}"
    engine_process = GtpEngine(argv, settings.out_dir / f"engine{engine + 1}{suffix}.stderr.log",
                               settings.timeout, stop)
    engine_process.start()
    return engine_process


def make_referee(settings: MatchSettings, worker: int, stop: StopRequest) -> GtpEngine | None:
    """Returns the started referee engine of ``worker``, its standard error going to
    ``referee.stderr.log`` (``referee-wK.stderr.log`` for workers after the first), or
    None when the match has none. Raises EngineStartError, and MatchInterrupted."""
    if settings.referee is None:
        return None
    argv = shlex.split(settings.referee)
    if not argv:
        raise EngineStartError("the referee has an empty command line")
    suffix = "" if worker == 0 else f"-w{worker + 1}"
    referee = GtpEngine(argv, settings.out_dir / f"referee{suffix}.stderr.log",
                        settings.timeout, stop)
    try:
        referee.start()
    except EngineStartError as error:
        raise EngineStartError(f"the referee: {error}") from None
    return referee


def engine_names(settings: MatchSettings, players: list[Player]) -> list[str]:
    """Returns the two names the records use: the given ones, else what the engines call
    themselves, told apart by their number when they are the same."""
    names = [settings.names[i] or players[i].name for i in range(2)]
    if names[0] == names[1]:
        names = [f"{names[0]} (engine {i + 1})" for i in range(2)]
    return names


def run_match(settings: MatchSettings, progress_stream: TextIO, stop: StopRequest) -> Summary:
    """Plays the match and returns its summary (see stats.summarise). Game k (from 1) gives
    black to engine 1 when k is odd and to engine 2 when even. Engines are started once,
    restarted only after a game that left one broken, and sent "quit" at the end. Raises
    EngineStartError, before any game, when an engine cannot be started.

    Once ``stop`` is requested (by a signal handler, say) no further game starts, the games
    under way are dropped without a record, every engine and the processes it started are
    killed and waited for, and the summary of the finished games tells how many were
    dropped and how many never started.

    With ``settings.sprt`` each finished game, in the order they finish, goes into the
    sequential test; once it is decided no further game starts, and the games under way are
    played to their end: they are recorded and summed up like any other, but do not change
    the verdict. The summary holds the test's result.
    """
    settings.out_dir.mkdir(parents=True, exist_ok=True)
    log = MatchLog(settings.out_dir / "match.log")
    workers: list[list[Player]] = []
    referees: list[GtpEngine | None] = []
    names = [settings.names[i] or f"engine {i + 1}" for i in range(2)]
    played: list[PlayedGame] = []
    dropped = 0
    tracker = None if settings.sprt is None else SprtTracker(settings.sprt)
    try:
        _start_workers(settings, workers, referees, stop)
        names = _name_players(settings, workers)
        colours = ("engine 1 black in every game" if settings.colours == "fixed"
                   else "colours alternating")
        log.write(f"match of {settings.games} games on {settings.size}x{settings.size}, "
                  f"komi {settings.komi:g}{_handicap_words(settings.handicap)}, {colours}, seed "
                  f"{settings.seed}: engine 1 {names[0]!r} "
                  f"({settings.commands[0]}), engine 2 {names[1]!r} ({settings.commands[1]}); "
                  f"disputed dead stones: {_dispute_words(settings)}")
        if settings.sprt is not None:
            _log_test(log, settings.sprt)
        played, dropped = _play_all(settings, workers, referees, log, Progress(
            progress_stream, settings.games, names), stop, tracker)
    except MatchInterrupted:
        # Stopped while the engines were being started: no game began.
        pass
    finally:
        for players in workers:
            for player in players:
                player.close()
        for referee in referees:
            if referee is not None:
                referee.close()
        interruption = _interruption(settings, stop, len(played), dropped)
        if interruption:
            _log_interruption(log, interruption, len(played))
        log.close()
    run: RunSettings = {
        "size": settings.size, "komi": settings.komi, "max_moves": settings.max_moves,
        "seed": settings.seed, "timeout": settings.timeout, "jobs": settings.jobs,
        "out_dir": str(settings.out_dir), "referee": settings.referee,
        "dispute": settings.dispute_mode(), "handicap": settings.handicap,
        "colours": settings.colours}
    return summarise(played, names, settings.commands, run, interruption,
                     None if tracker is None else _sprt_result(tracker, settings.games))


def _sprt_result(tracker: SprtTracker, planned: int) -> SprtResult:
    """Returns what the summary says of the sequential test as it stands."""
    test = tracker.settings
    lower, upper = test.bounds()
    wins, draws, losses = tracker.counts
    return {"elo0": test.elo0, "elo1": test.elo1, "alpha": test.alpha, "beta": test.beta,
            "lower": lower, "upper": upper, "llr": tracker.llr, "verdict": tracker.verdict,
            "games": tracker.games, "planned": planned, "wins": wins, "draws": draws,
            "losses": losses, "after": tracker.after}


def _handicap_words(handicap: int) -> str:
    """Returns, for the log, the handicap after the komi: ", handicap 2", or nothing."""
    return f", handicap {handicap}" if handicap else ""


def _dispute_words(settings: MatchSettings) -> str:
    """Returns, for the log, what settles disputed dead stones."""
    mode = settings.dispute_mode()
    if mode == "referee":
        return f"the referee ({settings.referee})"
    return "a cleanup phase" if mode == "cleanup" else "nothing: recorded as disputed"


def _log_interruption(log: MatchLog, interruption: Interruption, finished: int) -> None:
    """Logs how a stopped match ended: the signal and the games finished, dropped and
    never started."""
    log.write(f"match stopped by {interruption['signal']}: {finished} games finished, "
              f"{interruption['dropped']} unfinished dropped, "
              f"{interruption['not_started']} never started")


def _start_workers(settings: MatchSettings, workers: list[list[Player]],
                   referees: list[GtpEngine | None], stop: StopRequest) -> None:
    """Starts both players of each worker (one worker per game played at once), and its
    referee when the match has one, adding each to ``workers`` and ``referees`` as it
    starts, so that whatever started can be closed however this ends. Raises
    EngineStartError and MatchInterrupted."""
    for worker in range(max(1, min(settings.jobs, settings.games))):
        workers.append([])
        for engine in range(2):
            workers[-1].append(make_player(settings, engine, worker, stop))
        referees.append(make_referee(settings, worker, stop))


def _name_players(settings: MatchSettings, workers: list[list[Player]]) -> list[str]:
    """Gives every player the name the records use (see engine_names); returns the two."""
    names = engine_names(settings, workers[0])
    for players in workers:
        for engine, player in enumerate(players):
            player.name = names[engine]
    return names


def _interruption(settings: MatchSettings, stop: StopRequest, finished: int,
                  dropped: int) -> Interruption | None:
    """Returns what the summary says of a stop: the signal, the games dropped unfinished
    and those never started; None when the match was not stopped."""
    name = stop.signal_name()
    if name is None:
        return None
    return {"signal": name, "dropped": dropped,
            "not_started": settings.games - finished - dropped}


class GameNumbers:
    """The numbers of the games still to play, handed out in order to several threads; it
    holds only the next number, whatever the count of games."""

    def __init__(self, games: int):
        """Takes the count of games: numbers 1 to ``games`` will be handed out."""
        self._next = 1
        self._games = games
        self._lock = threading.Lock()

    def take(self) -> int | None:
        """Returns the next game's number, or None once every game has been handed out."""
        with self._lock:
            if self._next > self._games:
                return None
            self._next += 1
            return self._next - 1


def _play_all(settings: MatchSettings, workers: list[list[Player]],
              referees: list[GtpEngine | None], log: MatchLog, progress: Progress,
              stop: StopRequest, tracker: SprtTracker | None) -> tuple[list[PlayedGame], int]:
    """Plays every game, each worker thread taking the next game number from a shared
    counter until ``stop`` is requested or ``tracker``, fed every finished game, is
    decided; returns the finished games and the count of games dropped unfinished by the
    stop. Closes ``progress``."""
    numbers = GameNumbers(settings.games)
    played: list[PlayedGame] = []
    dropped: list[int] = []
    failures: list[BaseException] = []
    lock = threading.Lock()
    width = max(3, len(str(settings.games)))

    def next_number() -> int | None:
        # Under the lock that the test is fed under, so that no game starts once a game
        # has decided it.
        with lock:
            if stop.requested() or (tracker is not None and tracker.decided()):
                return None
            return numbers.take()

    def work(players: list[Player], referee: GtpEngine | None) -> None:
        try:
            while (number := next_number()) is not None:
                try:
                    game = _play_one(settings, players, referee, number, width, log,
                                     progress, stop)
                except MatchInterrupted:
                    with lock:
                        dropped.append(number)
                    log.write(f"game {number} was under way when the match was stopped: "
                              f"dropped, not recorded")
                    return
                with lock:
                    played.append(game)
                    if tracker is not None and tracker.add(_score_of_engine_1(game)):
                        _log_decision(log, tracker)
        except BaseException as error:
            failures.append(error)

    threads = [threading.Thread(target=work, args=(players, referee), daemon=True)
               for players, referee in zip(workers, referees)]
    try:
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    finally:
        progress.close()
    if failures:
        raise failures[0]
    return played, len(dropped)


def _score_of_engine_1(game: PlayedGame) -> float | None:
    """Returns engine 1's score in a finished game: 1 for a win, 0.5 for a draw, 0 for a
    loss, None for a disputed game, which the sequential test leaves out."""
    record = game.record
    if record.how == "disputed":
        return None
    if record.winner is None:
        return 0.5
    return 1.0 if game.engine_of(record.winner) == 0 else 0.0


def _log_test(log: MatchLog, test: SprtSettings) -> None:
    """Logs the sequential test the match runs: its hypotheses, error rates and bounds."""
    lower, upper = test.bounds()
    log.write(f"SPRT of H0 elo {test.elo0:+g} against H1 elo {test.elo1:+g}, alpha "
              f"{test.alpha:g}, beta {test.beta:g}: the match stops once the LLR is at most "
              f"{lower:.3f} or at least {upper:.3f}")


def _log_decision(log: MatchLog, tracker: SprtTracker) -> None:
    """Logs the sequential test's decision: the verdict, the LLR and the games it took."""
    lower, upper = tracker.settings.bounds()
    log.write(f"SPRT decided after {tracker.games} games: {tracker.verdict} accepted, LLR "
              f"{tracker.llr:.3f} (bounds {lower:.3f} and {upper:.3f}); no further game "
              f"starts, the games under way are played to their end")


def _play_one(settings: MatchSettings, players: list[Player], referee: GtpEngine | None,
              number: int, width: int, log: MatchLog, progress: Progress,
              stop: StopRequest) -> PlayedGame:
    """Plays game ``number`` with one worker's players and referee, writes its SGF file,
    logs how it ended and was scored, and restarts any engine the game left broken unless
    the match is stopping. Raises MatchInterrupted, having written nothing, when ``stop``
    cuts the game short."""
    black_engine = settings.black_engine(number)
    by_colour = {BLACK: players[black_engine], WHITE: players[1 - black_engine]}
    record = play_game(by_colour, settings.size, settings.komi, settings.max_moves, number,
                       on_move=lambda moves: progress.moved(number, moves), stop=stop,
                       referee=referee, dispute=settings.dispute_mode(),
                       handicap=settings.handicap)
    sgf_name = f"game-{number:0{width}d}.sgf"
    (settings.out_dir / sgf_name).write_text(to_sgf_text(record, APPLICATION), encoding="utf-8")
    game = PlayedGame(number=number, black_engine=black_engine, record=record, sgf=sgf_name)
    log.write(f"game {number}: {record.black} (B) vs {record.white} (W): {record.result()} "
              f"after {len(record.moves)} moves; {record.comment()}")
    winner = None if record.winner is None else game.engine_of(record.winner)
    progress.finished(number, record.black, record.white, record.result(), winner,
                      len(record.moves))
    if not stop.requested():
        _restart_broken(players, referee, log)
    return game


def _restart_broken(players: list[Player], referee: GtpEngine | None, log: MatchLog) -> None:
    """Restarts every player, and the referee, that a game left broken, logging it; a player
    that cannot be restarted stays broken and so forfeits its next game, a referee fails
    its next verdict, which leaves the game disputed."""
    for engine, player in enumerate(players):
        if player.broken:
            log.write(f"restarting engine {engine + 1} ({player.name})")
            try:
                player.restart()
            except EngineStartError as error:
                log.write(f"engine {engine + 1} could not be restarted, so it forfeits its "
                          f"next game: {error}")
    if referee is not None and referee.broken:
        log.write(f"restarting the referee ({referee.name})")
        try:
            referee.restart()
        except EngineStartError as error:
            log.write(f"the referee could not be restarted, so its next verdict fails: "
                      f"{error}")
