"""What a match's games add up to: wins, the first engine's win rate with its interval and
the Elo difference it stands for, the mean margin, how the games were scored, the sequential
test's verdict when one ran, and the same as JSON and as a Markdown table row.

A disputed game (dead stones that nothing could settle) is a win for neither engine and no
draw: it is counted apart, and left out of the win rate and the mean margin."""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Literal, TypedDict

from .board import BLACK, WHITE
from .elo import Verdict, elo_of_score
from .game import GameRecord
from .moves import to_gtp
from .scoring import SCORINGS

# The two-sided 95% point of the standard normal distribution.
Z_95 = 1.959963984540054


def wilson_interval(successes: float, trials: int, z: float = Z_95) -> tuple[float, float]:
    """Takes a count of successes (a draw may count half) out of ``trials`` > 0; returns the
    Wilson score interval (low, high) for the success rate, at the confidence of ``z``.
    Unlike the normal approximation it stays inside [0, 1] and is sound at 0 and at all
    successes."""
    if trials <= 0:
        raise ValueError("an interval needs at least one trial")
    p = successes / trials
    z2 = z * z
    centre = p + z2 / (2 * trials)
    spread = z * math.sqrt(p * (1 - p) / trials + z2 / (4 * trials * trials))
    scale = 1 + z2 / trials
    return max(0.0, (centre - spread) / scale), min(1.0, (centre + spread) / scale)


@dataclass
class PlayedGame:
    """A finished game as the summary sees it: its number, which engine (0 or 1) had
    black, the record, and the SGF file's name."""

    number: int
    black_engine: int
    record: GameRecord
    sgf: str

    def engine_of(self, colour: int) -> int:
        """Returns the engine (0 or 1) that played ``colour``."""
        return self.black_engine if colour == BLACK else 1 - self.black_engine


class RunSettings(TypedDict):
    """The settings a match was played with, as its summary keeps them."""

    size: int
    komi: float
    max_moves: int
    seed: str
    timeout: float
    jobs: int
    out_dir: str
    referee: str | None
    dispute: str
    handicap: int
    colours: str


class EngineTally(TypedDict):
    """One engine's part of a summary: who it is and what it won and forfeited."""

    name: str
    command: str
    wins: int
    wins_black: int
    wins_white: int
    wins_by_resignation: int
    wins_by_forfeit: int
    forfeits: int


class Interval(TypedDict):
    """A confidence interval for the first engine's win rate and how it was found."""

    method: Literal["Wilson score"]
    confidence: float
    low: float
    high: float


class EloDifference(TypedDict):
    """The Elo difference of the first engine over the second that its win rate stands for,
    with the 95% interval that the win rate's Wilson interval maps to. An end that no finite
    difference reaches is None: ``elo`` and ``high`` when engine 1 won every decided game
    (+infinity), ``elo`` and ``low`` when it lost every one (-infinity)."""

    elo: float | None
    confidence: float
    low: float | None
    high: float | None


class SprtResult(TypedDict):
    """What the sequential probability ratio test found (see elo.py): its hypotheses, error
    rates and bounds on the LLR, the LLR when it decided (after the last game when it did
    not), the verdict, the games finished then (``games``, disputed ones included, out of the
    ``planned`` ones) and engine 1's wins, draws and losses among them that it counted, and
    the games under way then that finished after it (counted in the summary, not the
    test)."""

    elo0: float
    elo1: float
    alpha: float
    beta: float
    lower: float
    upper: float
    llr: float
    verdict: Verdict
    games: int
    planned: int
    wins: int
    draws: int
    losses: int
    after: int


class GameResult(TypedDict):
    """One game's line of a summary: the players by colour, the SGF result and file, how
    it ended and was scored in words (the SGF file's GC), how it was scored ("agreed" and
    the others of scoring.SCORINGS; None for a resignation or a forfeit) and the stones
    taken off as dead before counting, as GTP vertices (None when none were counted: a
    resignation, a forfeit, a disputed game, a referee's score)."""

    game: int
    black: str
    white: str
    result: str
    moves: int
    note: str
    scoring: str | None
    dead: list[str] | None
    sgf: str


class Interruption(TypedDict):
    """How a match was stopped early: the signal's name ("SIGINT"), the games under way
    then, dropped without a record, and the games never started."""

    signal: str
    dropped: int
    not_started: int


class Summary(TypedDict):
    """A match's summary, as ``summarise`` makes it and its JSON file holds it.
    ``engines`` holds engine 1, then engine 2; ``disputed`` counts the games left unscored,
    which are neither wins nor draws; ``scored_by`` counts the games of each way of
    scoring (every name of scoring.SCORINGS, disputed included); the win rate and its
    interval, and the Elo difference, are None when no game was decided, the mean margin
    when none was decided by score; ``interrupted`` is None for a match played to its end,
    ``sprt`` None for a match played without the sequential test."""

    settings: RunSettings
    games: int
    engines: list[EngineTally]
    draws: int
    disputed: int
    scored_by: dict[str, int]
    win_rate: float | None
    interval: Interval | None
    elo: EloDifference | None
    scored_games: int
    mean_margin: float | None
    results: list[GameResult]
    interrupted: Interruption | None
    sprt: SprtResult | None


def elo_difference(win_rate: float, low: float, high: float) -> EloDifference:
    """Takes engine 1's win rate and the ends of its 95% interval; returns the Elo
    difference each stands for. A win rate of 1 (every decided game won) leaves the estimate
    and the high end unbounded (None), one of 0 the estimate and the low end: the Wilson
    interval's other end is then strictly inside (0, 1), and finite."""
    def elo(rate: float) -> float | None:
        return elo_of_score(rate) if 0 < rate < 1 else None

    return {"elo": elo(win_rate), "confidence": 0.95,
            "low": None if win_rate == 0 else elo(low),
            "high": None if win_rate == 1 else elo(high)}


def summarise(games: list[PlayedGame], names: list[str], commands: list[str],
              settings: RunSettings, interrupted: Interruption | None = None,
              sprt: SprtResult | None = None) -> Summary:
    """Takes the finished games, both engines' names and command lines, the match's
    settings, how it was stopped early if it was, and the sequential test's result if one
    ran; returns the summary, a JSON-ready dictionary.

    Wins are counted per engine and per colour. The first engine's win rate counts a draw
    as half a win, with its 95% Wilson score interval and the Elo difference both stand for,
    over the games decided: a disputed game counts for neither engine. Its mean margin is
    its score minus its opponent's (komi included) over the games decided by score, None
    when there were none.
    """
    engines: list[EngineTally] = [
        {"name": names[i], "command": commands[i], "wins": 0, "wins_black": 0, "wins_white": 0,
         "wins_by_resignation": 0, "wins_by_forfeit": 0, "forfeits": 0} for i in range(2)]
    draws = 0
    disputed = 0
    scored_by: dict[str, int] = {name: 0 for name in SCORINGS}
    margins: list[float] = []
    for game in sorted(games, key=lambda g: g.number):
        record = game.record
        if record.how in ("score", "disputed"):
            scored_by[record.scoring] += 1
        if record.how == "disputed":
            disputed += 1
            continue
        if record.how == "score":
            assert record.margin is not None, "a game decided by score has its margin"
            margin = record.margin if game.black_engine == 0 else -record.margin
            margins.append(margin)
        if record.winner is None:
            draws += 1
            continue
        winner = engines[game.engine_of(record.winner)]
        winner["wins"] += 1
        if record.winner == BLACK:
            winner["wins_black"] += 1
        else:
            winner["wins_white"] += 1
        if record.how == "resign":
            winner["wins_by_resignation"] += 1
        elif record.how == "forfeit":
            winner["wins_by_forfeit"] += 1
            engines[game.engine_of(BLACK + WHITE - record.winner)]["forfeits"] += 1
    played = len(games)
    decided = played - disputed
    summary: Summary = {
        "settings": settings,
        "games": played,
        "engines": engines,
        "draws": draws,
        "disputed": disputed,
        "scored_by": scored_by,
        "win_rate": None,
        "interval": None,
        "elo": None,
        "scored_games": len(margins),
        "mean_margin": sum(margins) / len(margins) if margins else None,
        "results": [_result(g, names) for g in sorted(games, key=lambda g: g.number)],
        "interrupted": interrupted,
        "sprt": sprt,
    }
    if decided:
        wins = engines[0]["wins"] + draws / 2
        low, high = wilson_interval(wins, decided)
        summary["win_rate"] = wins / decided
        summary["interval"] = {"method": "Wilson score", "confidence": 0.95,
                               "low": low, "high": high}
        summary["elo"] = elo_difference(wins / decided, low, high)
    return summary


def _result(game: PlayedGame, names: list[str]) -> GameResult:
    """Returns the summary's line of one game."""
    record = game.record
    scored = record.how in ("score", "disputed")
    dead = None
    if record.how == "score" and record.dead is not None:
        dead = [to_gtp(point, record.size) for point in record.dead]
    return {"game": game.number, "black": names[game.black_engine],
            "white": names[1 - game.black_engine], "result": record.result(),
            "moves": len(record.moves), "note": record.comment(),
            "scoring": record.scoring if scored else None, "dead": dead, "sgf": game.sgf}


def _percent(rate: float) -> str:
    """Formats a rate in [0, 1] as a percentage with one decimal."""
    return f"{100 * rate:.1f}%"


def _colour_words(settings: RunSettings) -> str:
    """Returns, for the summary, who had black: in odd games or in every game."""
    # Summaries written before colours could be fixed alternated them.
    every = settings.get("colours", "alternate") == "fixed"
    return f"engine 1 black in {'every game' if every else 'odd games'}"


def summary_text(summary: Summary) -> str:
    """Returns the summary as lines for a person to read."""
    first, second = summary["engines"]
    settings = summary["settings"]
    # Settings without a handicap are those of even games.
    handicap = settings.get("handicap", 0)
    stones = f", handicap {handicap} (white first)" if handicap else ""
    lines = [f"Games: {summary['games']} on {settings['size']}x{settings['size']}, komi "
             f"{settings['komi']:g}{stones}, {_colour_words(settings)} (seed "
             f"{settings['seed']})"]
    for label, engine in (("engine 1", first), ("engine 2", second)):
        lines.append(f"{label} ({engine['name']}): {engine['wins']} wins "
                     f"({engine['wins_black']} as black, {engine['wins_white']} as white; "
                     f"{engine['wins_by_resignation']} by resignation, "
                     f"{engine['wins_by_forfeit']} by forfeit), {engine['forfeits']} forfeits")
    lines.append(f"Draws: {summary['draws']}")
    if summary["disputed"]:
        lines.append(f"Disputed: {summary['disputed']} (dead stones not settled: a win for "
                     f"neither engine, left out of the win rate and the mean margin)")
    ways = [f"{count} {name}" for name, count in summary["scored_by"].items() if count]
    if ways:
        lines.append(f"Scoring: {', '.join(ways)}")
    win_rate, interval = summary["win_rate"], summary["interval"]
    if win_rate is not None and interval is not None:
        decided = summary["games"] - summary["disputed"]
        over = "" if not summary["disputed"] else f" over {decided} decided games"
        lines.append(f"Win rate of engine 1: {_percent(win_rate)}{over} "
                     f"(95% Wilson score interval {_percent(interval['low'])} to "
                     f"{_percent(interval['high'])}; a draw counts half)")
    if summary["elo"] is not None:
        lines.append(f"Elo difference of engine 1 over engine 2: {_elo_text(summary['elo'])}")
    if summary["mean_margin"] is None:
        lines.append("Mean margin of engine 1: no game was decided by score")
    else:
        lines.append(f"Mean margin of engine 1: {summary['mean_margin']:+.1f} points over "
                     f"{summary['scored_games']} games decided by score")
    stopped = summary["interrupted"]
    if stopped is not None:
        lines.append(f"Stopped by {stopped['signal']}: {stopped['dropped']} unfinished games "
                     f"dropped, {stopped['not_started']} never started")
    if summary["sprt"] is not None:
        lines.extend(_sprt_lines(summary["sprt"]))
    return "\n".join(lines)


def _elo(value: float) -> str:
    """Formats an Elo difference with its sign, to the point ("+0" for less than half a
    point either way)."""
    return f"{round(value):+d}"


def _elo_ends(elo: EloDifference) -> tuple[str, str, str]:
    """Returns the Elo difference and its interval's ends as text, an unbounded one as
    "+inf" or "-inf"."""
    low = "-inf" if elo["low"] is None else _elo(elo["low"])
    high = "+inf" if elo["high"] is None else _elo(elo["high"])
    estimate = elo["elo"]
    if estimate is None:
        return ("-inf" if elo["low"] is None else "+inf"), low, high
    return _elo(estimate), low, high


def _elo_text(elo: EloDifference) -> str:
    """Returns the Elo difference with its interval as the summary's text says it, saying
    why when it is unbounded."""
    estimate, low, high = _elo_ends(elo)
    why = ""
    if elo["elo"] is None:
        why = f" (every decided game {'lost' if elo['low'] is None else 'won'})"
    return (f"{estimate}{why}, 95% interval {low} to {high} (the win rate's Wilson interval "
            f"through elo = -400 log10(1/rate - 1))")


def _verdict_text(sprt: SprtResult) -> str:
    """Returns the sequential test's verdict in words."""
    elo0, elo1 = f"elo0 ({sprt['elo0']:+g})", f"elo1 ({sprt['elo1']:+g})"
    if sprt["verdict"] == "H1":
        return f"H1 accepted: {elo1} more likely than {elo0}"
    if sprt["verdict"] == "H0":
        return f"H0 accepted: {elo0} more likely than {elo1}"
    return "undecided"


def _sprt_lines(sprt: SprtResult) -> list[str]:
    """Returns the summary's lines on the sequential test: its hypotheses and error rates,
    the verdict, the games it took and the LLR against its bounds, and the games that
    finished after it decided."""
    counted = sprt["wins"] + sprt["draws"] + sprt["losses"]
    lines = [f"SPRT of elo0 {sprt['elo0']:+g} against elo1 {sprt['elo1']:+g} (alpha "
             f"{sprt['alpha']:g}, beta {sprt['beta']:g}): {_verdict_text(sprt)}",
             f"SPRT: LLR {sprt['llr']:.3f} (bounds {sprt['lower']:.3f} and "
             f"{sprt['upper']:.3f}) after {sprt['games']} of {sprt['planned']} games, "
             f"{counted} counted: {sprt['wins']} wins, {sprt['draws']} draws, "
             f"{sprt['losses']} losses of engine 1"]
    if sprt["verdict"] != "undecided":
        rest = sprt["planned"] - sprt["games"] - sprt["after"]
        after = ""
        if sprt["after"]:
            after = (f"; {sprt['after']} games under way then were played to their end, "
                     f"counted in the summary but not in the test")
        lines.append(f"SPRT stopped the match after {sprt['games']} games: {rest} never "
                     f"started{after}")
    return lines


def markdown_table(summaries: list[Summary]) -> str:
    """Takes match summaries (as ``summarise`` returns them) that measure the same engine 1
    against various opponents; returns a Markdown table, one row per match: opponent (engine
    2's name), games (with the disputed ones in brackets when there are any), wins of engine
    1, draws (each counted half in the win rate), win rate with its 95% interval, mean
    margin; and when any of the matches ran the sequential test, the Elo difference with
    its interval and the test's verdict."""
    measured = summaries[0]["engines"][0]["name"] if summaries else "engine 1"
    # Tuning matches (played with --sprt) add the Elo difference and the verdict; a table
    # of plain matches keeps its columns.
    tuning = any(summary.get("sprt") is not None for summary in summaries)
    rows = [f"| opponent | games | {_cell(measured)} wins | draws "
            f"| win rate (95% Wilson interval) | mean margin |"
            + (" Elo (95% interval) | SPRT |" if tuning else ""),
            "|---|---:|---:|---:|---:|---:|" + ("---:|---|" if tuning else "")]
    for summary in summaries:
        rate = "n/a"
        win_rate, interval = summary["win_rate"], summary["interval"]
        if win_rate is not None and interval is not None:
            rate = (f"{_percent(win_rate)} ({_percent(interval['low'])} to "
                    f"{_percent(interval['high'])})")
        margin = "n/a" if summary["mean_margin"] is None else f"{summary['mean_margin']:+.1f}"
        # Summaries written before disputes were recorded have no such count.
        disputed = summary.get("disputed", 0)
        games = f"{summary['games']}" + (f" ({disputed} disputed)" if disputed else "")
        row = (f"| {_cell(summary['engines'][1]['name'])} | {games} | "
               f"{summary['engines'][0]['wins']} | {summary['draws']} | {rate} | "
               f"{margin} |")
        if tuning:
            row += f" {_elo_cell(summary)} | {_sprt_cell(summary)} |"
        rows.append(row)
    return "\n".join(rows)


def _elo_cell(summary: Summary) -> str:
    """Returns the table's Elo cell of a summary, found from its win rate and interval (so
    that summaries written before the Elo difference was recorded have it too): the
    difference and its interval, an unbounded end as "inf", or "n/a" without a win rate."""
    win_rate, interval = summary["win_rate"], summary["interval"]
    if win_rate is None or interval is None:
        return "n/a"
    estimate, low, high = _elo_ends(elo_difference(win_rate, interval["low"],
                                                   interval["high"]))
    return f"{estimate} ({low} to {high})"


def _sprt_cell(summary: Summary) -> str:
    """Returns the table's SPRT cell of a summary: the verdict, the games it took and the
    LLR, or "n/a" for a match played without the test."""
    sprt = summary.get("sprt")
    if sprt is None:
        return "n/a"
    return f"{sprt['verdict']} after {sprt['games']} games (LLR {sprt['llr']:.2f})"


def summary_problem(data: object) -> str | None:
    """Takes JSON data read back from a file; returns what keeps it from being a summary
    that ``markdown_table`` can read (its engines' names and wins, its games, draws,
    disputed games if it counts them, win rate, interval, mean margin and the sequential
    test's verdict, games and LLR if it ran one), or None when nothing does."""
    if not isinstance(data, dict):
        return "not a JSON object"
    engines = data.get("engines")
    if not (isinstance(engines, list) and len(engines) == 2
            and all(isinstance(e, dict) and isinstance(e.get("name"), str)
                    and _is_count(e.get("wins")) for e in engines)):
        return "'engines' is not two engines with a name and a count of wins"
    for key in ("games", "draws"):
        if not _is_count(data.get(key)):
            return f"{key!r} is not a count"
    if "disputed" in data and not _is_count(data["disputed"]):
        return "'disputed' is not a count"
    for key in ("win_rate", "mean_margin"):
        if data.get(key) is not None and not _is_number(data.get(key)):
            return f"{key!r} is neither a number nor null"
    interval = data.get("interval")
    if interval is not None and not (isinstance(interval, dict) and _is_number(
            interval.get("low")) and _is_number(interval.get("high"))):
        return "'interval' is neither null nor a low and a high number"
    sprt = data.get("sprt")
    if sprt is not None and not (isinstance(sprt, dict)
                                 and sprt.get("verdict") in ("H1", "H0", "undecided")
                                 and _is_count(sprt.get("games"))
                                 and _is_number(sprt.get("llr"))):
        return "'sprt' is neither null nor a verdict with its games and LLR"
    return None


def _is_count(value: object) -> bool:
    """Tells whether a JSON value is a whole number of at least 0."""
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def _is_number(value: object) -> bool:
    """Tells whether a JSON value is a number (true and false are not)."""
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _cell(text: str) -> str:
    """Returns ``text`` safe inside a Markdown table cell."""
    return text.replace("|", "\\|")
