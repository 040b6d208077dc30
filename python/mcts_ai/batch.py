"""mcts_ai.batch: games by the hundred on a Dask cluster (the program mcts-batch).

Two kinds of work, one Dask task a game:

- analyse: each SGF record's main line searched position by position; every move gets the win
  rate it leaves and its loss against the engine's best move there, written as an annotated SGF
  record (a comment and Sabaki's SBKV win rate on every move, BM or DO on the worst ones).
- match: games between two GTP engines, each game one run of mcts-match on a worker.

Results stream into one output folder: NAME.sgf and games/NAME.json for each game, and
summary.json over all of them, each written whole or not at all (a temporary file renamed into
place). A game counts as done once its games/NAME.json is there for the same input and
settings, so a re-run does the rest only. Workers return their results to this process, which
alone writes them: a worker lost mid-game has its games rerun elsewhere by Dask, and each
game's files are written once whichever worker finished it. The cluster is a local one this
command starts (--workers processes on the loopback address) or a running scheduler
(--scheduler tcp://HOST:8786) whose workers have this package installed; see docs/batch.md.
"""

from __future__ import annotations

import argparse
import hashlib
import json
import math
import os
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import time
from dataclasses import asdict, dataclass
from pathlib import Path
from typing import Any, Dict, List, Optional, Sequence, TextIO, Tuple, Union

import mcts_ai

# A move whose loss reaches these win-rate shares is marked doubtful (DO) or bad (BM).
DOUBTFUL_LOSS = 0.10
BAD_LOSS = 0.20
SUMMARY_FILE = "summary.json"
GAMES_FOLDER = "games"
# The SGF properties of the input's root node that the annotated record keeps.
_KEPT_ROOT_PROPERTIES = ("PB", "PW", "BR", "WR", "EV", "RO", "DT", "PC", "RE", "GN")

Result = Dict[str, Any]


@dataclass(frozen=True)
class AnalysisSettings:
    """How each position is searched: the level (1 to 10), playouts replacing the level's when
    given, search threads, and a seed making each search repeat (None: unseeded)."""

    level: int = 1
    playouts: Optional[int] = 500
    threads: int = 1
    seed: Optional[int] = None


@dataclass(frozen=True)
class MatchSettings:
    """One match game's setting: the two engines' GTP command lines and names, the board,
    komi, move limit, answer timeout, and the mcts-match program that plays it."""

    engine1: str
    engine2: str
    name1: str = "engine 1"
    name2: str = "engine 2"
    size: int = 9
    komi: float = 7.0
    max_moves: Optional[int] = None
    timeout: float = 120.0
    program: str = "mcts-match"


Settings = Union[AnalysisSettings, MatchSettings]


@dataclass(frozen=True)
class Job:
    """One game of the batch: its name (the output files' stem), the SGF text to analyse (None
    for a match game), and a fingerprint of what it takes, which a finished game must match to
    be skipped."""

    name: str
    text: Optional[str]
    fingerprint: str
    number: int = 0


# ---------------------------------------------------------------------------------------------
# The work of one task (runs on a worker)


def _worker_name() -> str:
    """The Dask worker running the caller (its address), or this host's name outside one."""
    try:
        from distributed import get_worker

        return str(get_worker().address)
    except (ImportError, ValueError):
        return socket.gethostname()


def _vertex(point: Optional[mcts_ai.Point], size: int) -> str:
    """A point's GTP vertex, "pass" for None."""
    return mcts_ai.point_to_vertex(point, size)


def _sgf_point(point: Optional[mcts_ai.Point]) -> str:
    """A point as SGF writes it ("dd"), empty for a pass."""
    if point is None:
        return ""
    letters = "abcdefghijklmnopqrstuvwxy"
    return letters[point[0]] + letters[point[1]]


def _sgf_escape(text: str) -> str:
    """Text as an SGF property value holds it: backslash and closing bracket escaped."""
    return text.replace("\\", "\\\\").replace("]", "\\]")


def root_properties(text: str) -> Dict[str, str]:
    """The kept properties (players, event, date, result, ...) of an SGF record's root node,
    unescaped, as far as a plain reading of the first node finds them."""
    start = text.find(";")
    if start < 0:
        return {}
    # The root node ends at the next node or variation outside a property value.
    end, inside, escaped = len(text), False, False
    for index in range(start + 1, len(text)):
        char = text[index]
        if escaped:
            escaped = False
        elif char == "\\":
            escaped = True
        elif char == "[":
            inside = True
        elif char == "]":
            inside = False
        elif not inside and char in ";()":
            end = index
            break
    node = text[start + 1:end]
    found: Dict[str, str] = {}
    for match in re.finditer(r"([A-Z]+)\s*\[((?:[^\]\\]|\\.)*)\]", node, re.S):
        if match.group(1) in _KEPT_ROOT_PROPERTIES and match.group(1) not in found:
            found[match.group(1)] = re.sub(r"\\(.)", r"\1", match.group(2), flags=re.S)
    return found


def _search_seed(seed: Optional[int], index: int) -> Optional[int]:
    """The seed of the search of position index, from the batch's seed (None stays None)."""
    if seed is None:
        return None
    return (seed * 1_000_003 + index) % (2**64 - 1) + 1


def _position_searches(game: mcts_ai.Game, moves: Sequence[Tuple[int, Optional[mcts_ai.Point]]],
                       settings: AnalysisSettings) -> List[Tuple[int, mcts_ai.MoveResult]]:
    """Searches every position of the game from its set-up to after its last move, playing the
    recorded moves in between: for each, the colour searched for (the next move's, after the
    last one its opponent) and what genmove found, its move taken back. Cost: one search of the
    settings' size per position."""
    searches = []
    for index in range(len(moves) + 1):
        if index < len(moves):
            colour = moves[index][0]
        else:
            colour = mcts_ai.WHITE if moves and moves[-1][0] == mcts_ai.BLACK else mcts_ai.BLACK
        found = game.genmove(colour, level=settings.level, playouts=settings.playouts,
                             threads=settings.threads, seed=_search_seed(settings.seed, index),
                             resign_below=0)
        # resign_below=0: the search never resigns, so it has played a move to take back.
        game.undo()
        searches.append((colour, found))
        if index < len(moves):
            game.play(moves[index][0], moves[index][1])
    return searches


def _win_rate(searched_for: int, found: mcts_ai.MoveResult, colour: int) -> float:
    """colour's win rate in a position from a search there for searched_for. A search that
    weighed no candidates found the game over (two passes): the score decides it."""
    rate = found.win_rate
    if not found.candidates:
        black = 1.0 if found.mean_score > 0 else 0.0 if found.mean_score < 0 else 0.5
        rate = black if searched_for == mcts_ai.BLACK else 1.0 - black
    return rate if searched_for == colour else 1.0 - rate


def _move_rows(moves: Sequence[Tuple[int, Optional[mcts_ai.Point]]],
               searches: Sequence[Tuple[int, mcts_ai.MoveResult]], size: int) -> List[Result]:
    """Each move's row: who played what, the engine's best move there and its win rate, the win
    rate the move left (from the next position's search, for the mover), black's win rate after
    it, and its loss (the best's win rate minus the move's, at least 0)."""
    rows = []
    for index, (colour, point) in enumerate(moves):
        searched_for, before = searches[index]
        after_for, after = searches[index + 1]
        best_rate = _win_rate(searched_for, before, colour)
        left = _win_rate(after_for, after, colour)
        black_after = left if colour == mcts_ai.BLACK else 1.0 - left
        rows.append({
            "move": index + 1,
            "colour": "B" if colour == mcts_ai.BLACK else "W",
            "vertex": _vertex(point, size),
            "best": _vertex(before.move, size),
            "best_win_rate": round(best_rate, 4),
            "win_rate": round(left, 4),
            "black_win_rate": round(black_after, 4),
            "loss": round(max(0.0, best_rate - left), 4),
        })
    return rows


def _move_comment(row: Result) -> str:
    """The annotated record's comment on one move."""
    player = "Black" if row["colour"] == "B" else "White"
    text = (f"{player} {row['vertex']}: win rate {row['win_rate']:.1%} for {player.lower()} "
            f"after the move; the engine's best here was {row['best']} "
            f"({row['best_win_rate']:.1%}); loss {row['loss']:.1%}")
    if row["loss"] >= BAD_LOSS:
        text += " (a bad move)"
    elif row["loss"] >= DOUBTFUL_LOSS:
        text += " (a doubtful move)"
    return text


def annotated_sgf(game: mcts_ai.Game, moves: Sequence[Tuple[int, Optional[mcts_ai.Point]]],
                  rows: Sequence[Result], root: Dict[str, str], summary: str) -> str:
    """The game as an SGF record (FF[4]) with its set-up stones, the kept root properties, a
    summary comment at the root, and on every move its comment, Sabaki's SBKV (black's win rate
    in percent after the move) and BM[1] or DO[] for a bad or doubtful one. game is at its
    set-up position, moves its recorded moves and rows their rows."""
    board = game.board
    size = game.size
    komi = f"{game.komi + 0.0:.6f}".rstrip("0").rstrip(".")
    parts = [f"(;FF[4]GM[1]CA[UTF-8]AP[mcts-batch:{mcts_ai.__version__}]SZ[{size}]KM[{komi}]"]
    parts += [f"{key}[{_sgf_escape(value)}]" for key, value in root.items()]
    for colour, key in ((mcts_ai.BLACK, "AB"), (mcts_ai.WHITE, "AW")):
        points = [(x, y) for y in range(size) for x in range(size) if board[y, x] == colour]
        if points:
            parts.append(key + "".join(f"[{_sgf_point(p)}]" for p in points))
    parts.append(f"C[{_sgf_escape(summary)}]")
    for row, (_, point) in zip(rows, moves):
        mark = ("BM[1]" if row["loss"] >= BAD_LOSS
                else "DO[]" if row["loss"] >= DOUBTFUL_LOSS else "")
        parts.append(f"\n;{row['colour']}[{_sgf_point(point)}]C[{_sgf_escape(_move_comment(row))}]"
                     f"SBKV[{100 * row['black_win_rate']:.1f}]{mark}")
    parts.append(")\n")
    return "".join(parts)


def _side_summary(rows: Sequence[Result], colour: str) -> Result:
    """One colour's moves summed up: how many, their mean loss, the doubtful and bad ones."""
    losses = [row["loss"] for row in rows if row["colour"] == colour]
    return {
        "moves": len(losses),
        "mean_loss": round(sum(losses) / len(losses), 4) if losses else 0.0,
        "doubtful": sum(1 for loss in losses if DOUBTFUL_LOSS <= loss < BAD_LOSS),
        "bad": sum(1 for loss in losses if loss >= BAD_LOSS),
    }


def analyse_record(text: str, settings: AnalysisSettings) -> Result:
    """Analyses one SGF record's main line (a Dask task): every position searched as settings
    say. Returns {"sgf": the annotated record, "moves": the move rows, "summary": per colour
    and the worst moves, "worker", "seconds"}, or {"error": why} for a record the game cannot
    load. Cost: (moves + 1) searches."""
    started = time.monotonic()
    try:
        game = mcts_ai.Game.from_sgf(text)
    except ValueError as error:
        return {"error": f"not a game record: {error}", "worker": _worker_name()}
    moves = game.moves
    for _ in moves:
        game.undo()
    searches = _position_searches(game, moves, settings)
    rows = _move_rows(moves, searches, game.size)
    for _ in moves:
        game.undo()
    worst = sorted(rows, key=lambda row: -float(row["loss"]))[:3]
    summary: Result = {
        "size": game.size,
        "komi": game.komi,
        "moves": len(rows),
        "black": _side_summary(rows, "B"),
        "white": _side_summary(rows, "W"),
        "worst": [{key: row[key] for key in ("move", "colour", "vertex", "best", "loss")}
                  for row in worst if row["loss"] > 0],
    }
    root = root_properties(text)
    comment = (f"Analysed by mcts-batch at level {settings.level}"
               + (f", {settings.playouts} playouts a position" if settings.playouts else "")
               + f". Mean loss: black {summary['black']['mean_loss']:.1%}, white "
               f"{summary['white']['mean_loss']:.1%}.")
    return {
        "sgf": annotated_sgf(game, moves, rows, root, comment),
        "moves": rows,
        "summary": summary,
        "worker": _worker_name(),
        "seconds": round(time.monotonic() - started, 3),
    }


def play_match_game(number: int, settings: MatchSettings) -> Result:
    """Plays match game number (a Dask task) with mcts-match in a scratch folder of the worker:
    engine 1 has black in odd games. Returns {"sgf": the record, "summary": black, white, their
    engines (1 or 2), result, moves, scoring, note, "worker", "seconds"}, or {"error": why} when
    mcts-match could not play it."""
    started = time.monotonic()
    first, second = (1, 2) if number % 2 == 1 else (2, 1)
    engines = {1: (settings.engine1, settings.name1), 2: (settings.engine2, settings.name2)}
    with tempfile.TemporaryDirectory(prefix="mcts-batch-") as scratch:
        out = Path(scratch)
        command = shlex.split(settings.program) + [
            "--engine1", engines[first][0], "--name1", engines[first][1],
            "--engine2", engines[second][0], "--name2", engines[second][1],
            "--games", "1", "--size", str(settings.size), "--komi", f"{settings.komi:g}",
            "--timeout", f"{settings.timeout:g}", "--out", str(out / "games"),
            "--json", str(out / "summary.json")]
        if settings.max_moves is not None:
            command += ["--max-moves", str(settings.max_moves)]
        try:
            run = subprocess.run(command, capture_output=True, text=True, check=False)
        except OSError as error:
            return {"error": f"cannot run {settings.program}: {error}", "worker": _worker_name()}
        if run.returncode != 0:
            return {"error": f"{settings.program} failed ({run.returncode}): "
                             f"{run.stderr.strip()[-500:]}", "worker": _worker_name()}
        played = json.loads((out / "summary.json").read_text(encoding="utf-8"))["results"][0]
        sgf = (out / "games" / played["sgf"]).read_text(encoding="utf-8")
    summary = {key: played.get(key) for key in ("result", "moves", "scoring", "note")}
    summary.update(black=engines[first][1], white=engines[second][1], black_engine=first,
                   white_engine=second)
    return {"sgf": sgf, "summary": summary, "worker": _worker_name(),
            "seconds": round(time.monotonic() - started, 3)}


# ---------------------------------------------------------------------------------------------
# The output folder (written by the command alone)


def atomic_write(path: Path, text: str) -> None:
    """Writes text to path whole or not at all: into a hidden temporary file beside it, flushed
    to disk, then renamed over path (a rename within a folder is atomic)."""
    path.parent.mkdir(parents=True, exist_ok=True)
    handle, temporary = tempfile.mkstemp(prefix=f".{path.name}.", suffix=".tmp", dir=path.parent)
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as stream:
            stream.write(text)
            stream.flush()
            os.fsync(stream.fileno())
        os.replace(temporary, path)
    except BaseException:
        Path(temporary).unlink(missing_ok=True)
        raise


def _fingerprint(kind: str, settings: Settings, text: str = "") -> str:
    """A digest of a game's work: the kind, the settings and the input record."""
    digest = hashlib.sha256()
    digest.update(json.dumps([kind, asdict(settings)], sort_keys=True).encode())
    digest.update(text.encode())
    return digest.hexdigest()


def finished_game(out: Path, job: Job) -> Optional[Result]:
    """The game's result record from an earlier run when its games/NAME.json is whole and was
    made from the same input and settings, and its SGF record is there; else None."""
    try:
        record = json.loads((out / GAMES_FOLDER / f"{job.name}.json").read_text(encoding="utf-8"))
    except (OSError, ValueError):
        return None
    if not isinstance(record, dict) or record.get("fingerprint") != job.fingerprint:
        return None
    if not (out / f"{job.name}.sgf").is_file():
        return None
    return record


def write_game(out: Path, job: Job, result: Result) -> Result:
    """Writes a finished game's SGF record, then its games/NAME.json (which marks it done);
    returns the record kept for the summary."""
    atomic_write(out / f"{job.name}.sgf", result["sgf"])
    record = {"name": job.name, "fingerprint": job.fingerprint, "sgf": f"{job.name}.sgf",
              "worker": result.get("worker"), "seconds": result.get("seconds"),
              "summary": result["summary"]}
    if "moves" in result:
        record["moves"] = result["moves"]
    atomic_write(out / GAMES_FOLDER / f"{job.name}.json", json.dumps(record, indent=1) + "\n")
    return record


def _match_totals(records: Sequence[Result], settings: MatchSettings) -> Result:
    """Each engine's wins (and as which colour), the draws and the undecided games."""
    wins = {1: {"wins": 0, "as_black": 0, "as_white": 0}, 2: {"wins": 0, "as_black": 0,
                                                              "as_white": 0}}
    draws = undecided = 0
    for record in records:
        summary = record["summary"]
        result = str(summary.get("result") or "?")
        if result.startswith(("B+", "W+")):
            engine = summary["black_engine"] if result[0] == "B" else summary["white_engine"]
            wins[engine]["wins"] += 1
            wins[engine]["as_black" if result[0] == "B" else "as_white"] += 1
        elif result in ("0", "Draw", "Jigo"):
            draws += 1
        else:
            undecided += 1
    decided = wins[1]["wins"] + wins[2]["wins"] + draws
    rate = (wins[1]["wins"] + draws / 2) / decided if decided else None
    return {"engines": [dict(name=settings.name1, command=settings.engine1, **wins[1]),
                        dict(name=settings.name2, command=settings.engine2, **wins[2])],
            "draws": draws, "undecided": undecided, "win_rate_engine1": rate}


def write_summary(out: Path, kind: str, settings: Settings, records: Dict[str, Result],
                  failed: Dict[str, str], planned: int) -> Result:
    """Writes summary.json: the settings, every finished game's summary by name (sorted), the
    failed games with why, and for a match the engines' totals. Returns it."""
    games = {name: {key: record[key] for key in ("sgf", "worker", "seconds", "summary")}
             for name, record in sorted(records.items())}
    summary: Result = {"kind": kind, "settings": asdict(settings),
                       "planned": planned, "done": len(games), "games": games,
                       "failed": dict(sorted(failed.items()))}
    if kind == "analysis":
        moves = [record["summary"]["moves"] for record in records.values()]
        summary["moves"] = sum(moves)
    elif isinstance(settings, MatchSettings):
        summary.update(_match_totals(list(records.values()), settings))
    atomic_write(out / SUMMARY_FILE, json.dumps(summary, indent=1) + "\n")
    return summary


# ---------------------------------------------------------------------------------------------
# The inputs


def _stem_name(relative: Path) -> str:
    """An output name from a record's path below its folder: the folders joined with "__"
    before the file's stem, characters outside [A-Za-z0-9._-] replaced by "_"."""
    name = "__".join([*relative.parent.parts, relative.stem])
    return re.sub(r"[^A-Za-z0-9._-]", "_", name).lstrip(".") or "game"


def find_records(paths: Sequence[Path]) -> List[Tuple[str, Path]]:
    """Every SGF record that paths name, as (output name, file): a file itself, a folder every
    .sgf file below it (in sorted order). Names are unique: a repeated one gets "-2", "-3"."""
    found: List[Tuple[str, Path]] = []
    for path in paths:
        if path.is_dir():
            files = sorted(p for p in path.rglob("*") if p.suffix.lower() == ".sgf" and p.is_file())
            found += [(_stem_name(p.relative_to(path)), p) for p in files]
        elif path.is_file():
            found.append((_stem_name(Path(path.name)), path))
        else:
            raise FileNotFoundError(f"no such file or folder: {path}")
    taken: Dict[str, int] = {}
    unique = []
    for name, path in found:
        taken[name] = taken.get(name, 0) + 1
        unique.append((name if taken[name] == 1 else f"{name}-{taken[name]}", path))
    return unique


# ---------------------------------------------------------------------------------------------
# The run


class Progress:
    """Games done and the rate on a stream: one line redrawn in place on a terminal, one line
    per game otherwise."""

    def __init__(self, stream: TextIO, total: int, skipped: int) -> None:
        self._stream = stream
        self._total = total
        self._skipped = skipped
        self._done = 0
        self._failed = 0
        self._started = time.monotonic()
        self._live = stream.isatty()

    def line(self) -> str:
        """The progress as one line: games done of the total, failures, the rate."""
        minutes = max(time.monotonic() - self._started, 1e-9) / 60
        rate = self._done / minutes
        done = self._skipped + self._done
        width = 20
        filled = int(width * done / self._total) if self._total else width
        left = self._total - done - self._failed
        eta = f", {left / rate:.1f} min to go" if rate > 0 and left > 0 else ""
        return (f"mcts-batch [{'#' * filled}{'.' * (width - filled)}] {done}/{self._total} games"
                f" ({self._skipped} done before, {self._failed} failed), "
                f"{rate:.1f} games/min{eta}")

    def game(self, name: str, failed: bool) -> None:
        """Notes one game finished (or failed) in this run."""
        if failed:
            self._failed += 1
        else:
            self._done += 1
        if self._live:
            self._stream.write("\r" + self.line())
        else:
            self._stream.write(f"{name}: {'failed' if failed else 'done'}; {self.line()}\n")
        self._stream.flush()

    def close(self) -> None:
        """Ends the terminal line."""
        if self._live:
            self._stream.write("\n")
            self._stream.flush()


def _start_client(scheduler: Optional[str], workers: int) -> Tuple[Any, Any]:
    """A Dask client of the scheduler at its address, or of a local cluster of workers
    processes (one thread each) on the loopback address; returns (client, cluster or None)."""
    from distributed import Client, LocalCluster

    if scheduler:
        return Client(scheduler), None
    # One thread a worker: each game's searches take their own threads (--threads). The
    # scheduler's HTTP server (its dashboard, with Bokeh) listens on a free loopback port: the
    # default 8787 may be another cluster's, which would cost a warning.
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address="127.0.0.1:0")
    return Client(cluster), cluster


def _task(kind: str, job: Job, settings: Settings) -> Tuple[Any, Tuple[Any, ...]]:
    """The function and arguments of a job's task."""
    if kind == "analysis":
        return analyse_record, (job.text, settings)
    return play_match_game, (job.number, settings)


def run_jobs(client: Any, kind: str, settings: Settings, jobs: Sequence[Job], out: Path,
             stream: TextIO) -> Result:
    """Runs the jobs not done before on the client's cluster, one task a game, writing each
    game as its result comes back, and the summary after each; returns the summary. A game
    that fails (a task error, or workers lost under it too often) is listed as failed and not
    marked done, so a re-run tries it again."""
    from distributed import as_completed

    records: Dict[str, Result] = {}
    pending = []
    for job in jobs:
        earlier = finished_game(out, job)
        if earlier is None:
            pending.append(job)
        else:
            records[job.name] = earlier
    failed: Dict[str, str] = {}
    progress = Progress(stream, len(jobs), len(records))
    write_summary(out, kind, settings, records, failed, len(jobs))
    futures = {}
    for job in pending:
        function, arguments = _task(kind, job, settings)
        # pure=False: two games with equal records are two tasks all the same.
        key = f"{kind}-{job.name}-{job.fingerprint[:12]}"
        future = client.submit(function, *arguments, key=key, pure=False)
        futures[future.key] = (future, job)
    try:
        for future in as_completed([future for future, _ in futures.values()]):
            job = futures[future.key][1]
            try:
                result = future.result()
            except Exception as error:  # a task's own error, or KilledWorker
                result = {"error": f"{type(error).__name__}: {error}"}
            failed_now = "error" in result
            if failed_now:
                failed[job.name] = str(result["error"])
            elif job.name not in records:
                # One future a game, so one result; the test keeps a game written once even so.
                records[job.name] = write_game(out, job, result)
            write_summary(out, kind, settings, records, failed, len(jobs))
            progress.game(job.name, failed_now)
            future.release()
    finally:
        progress.close()
    return write_summary(out, kind, settings, records, failed, len(jobs))


def analysis_jobs(paths: Sequence[Path], settings: AnalysisSettings) -> List[Job]:
    """One job per SGF record that paths name."""
    jobs = []
    for name, path in find_records(paths):
        text = path.read_text(encoding="utf-8", errors="replace")
        jobs.append(Job(name=name, text=text, fingerprint=_fingerprint("analysis", settings, text)))
    return jobs


def match_jobs(games: int, settings: MatchSettings) -> List[Job]:
    """One job per match game, named game-001 onwards."""
    width = max(3, len(str(games)))
    return [Job(name=f"game-{number:0{width}d}", text=None, number=number,
                fingerprint=_fingerprint("match", settings, str(number)))
            for number in range(1, games + 1)]


def _positive(text: str) -> int:
    """argparse type: a whole number from 1."""
    try:
        value = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a whole number: {text!r}") from None
    if value < 1:
        raise argparse.ArgumentTypeError(f"must be at least 1, not {value}")
    return value


def _parser() -> argparse.ArgumentParser:
    """The command line's parser: the two kinds of work as subcommands, the cluster's and the
    output's options on both."""
    parser = argparse.ArgumentParser(
        prog="mcts-batch", description="Analyses SGF records, or plays matches between GTP "
        "engines, one Dask task a game, into one output folder; a re-run skips the games "
        "already done.")
    parser.add_argument("--version", action="version", version=f"mcts-batch {mcts_ai.__version__}",
                        help="print the program's name and version and exit")
    kinds = parser.add_subparsers(dest="kind", required=True, metavar="{analyse,match}")
    analyse = kinds.add_parser("analyse", help="mark each move's loss against the engine's best")
    analyse.add_argument("inputs", nargs="+", type=Path, metavar="SGF_OR_FOLDER",
                         help="SGF files, or folders searched for .sgf files")
    analyse.add_argument("--level", type=int, default=1, help="search level, 1 to 10 (default 1)")
    analyse.add_argument("--playouts", type=_positive, default=500,
                         help="playouts a position, replacing the level's (default 500)")
    analyse.add_argument("--level-playouts", action="store_true",
                         help="search with the level's own playouts instead of --playouts")
    analyse.add_argument("--threads", type=_positive, default=1,
                         help="threads of each search (default 1)")
    analyse.add_argument("--seed", type=_positive, help="seed every search, so that a game's "
                         "analysis repeats (default: unseeded)")
    match = kinds.add_parser("match", help="games between two GTP engines, through mcts-match")
    match.add_argument("--engine1", required=True, metavar="COMMAND",
                       help="first engine's command line; black in odd games")
    match.add_argument("--engine2", required=True, metavar="COMMAND",
                       help="second engine's command line")
    match.add_argument("--name1", default="engine 1", help="engine 1's name in the records")
    match.add_argument("--name2", default="engine 2", help="engine 2's name in the records")
    match.add_argument("--games", type=_positive, default=2, help="games to play (default 2)")
    match.add_argument("--size", type=_positive, default=9, help="board side (default 9)")
    match.add_argument("--komi", type=float, default=7.0, help="komi for white (default 7)")
    match.add_argument("--max-moves", type=_positive, metavar="N",
                       help="moves after which a game is scored as it stands")
    match.add_argument("--timeout", type=float, default=120.0, metavar="SECONDS",
                       help="longest wait for an engine's answer (default 120)")
    match.add_argument("--mcts-match", default=os.environ.get("MCTS_MATCH", "mcts-match"),
                       metavar="COMMAND", help="the mcts-match program on the workers (default: "
                       "$MCTS_MATCH, which the mcts-batch program sets to the mcts-match beside "
                       "it, else mcts-match on the PATH)")
    for sub in (analyse, match):
        sub.add_argument("--out", type=Path, required=True, metavar="FOLDER",
                         help="output folder: NAME.sgf, games/NAME.json and summary.json")
        sub.add_argument("--scheduler", metavar="ADDRESS",
                         help="a running Dask scheduler, tcp://HOST:8786 (default: a local "
                              "cluster started here)")
        sub.add_argument("--workers", type=_positive, default=os.cpu_count() or 1,
                         help="worker processes of the local cluster (default: one a core)")
    return parser


def settings_of(arguments: argparse.Namespace) -> Tuple[str, Settings, List[Job]]:
    """The kind of work, its settings and its jobs from the parsed command line; ValueError
    for settings out of their range."""
    if arguments.kind == "analyse":
        if not 1 <= arguments.level <= 10:
            raise ValueError(f"--level must be 1 to 10, not {arguments.level}")
        analysis = AnalysisSettings(
            level=arguments.level,
            playouts=None if arguments.level_playouts else arguments.playouts,
            threads=arguments.threads, seed=arguments.seed)
        return "analysis", analysis, analysis_jobs(arguments.inputs, analysis)
    if not math.isfinite(arguments.komi) or not 0 < arguments.timeout <= 86400:
        raise ValueError("--komi must be finite and --timeout above 0, at most 86400")
    match = MatchSettings(engine1=arguments.engine1, engine2=arguments.engine2,
                          name1=arguments.name1, name2=arguments.name2, size=arguments.size,
                          komi=arguments.komi, max_moves=arguments.max_moves,
                          timeout=arguments.timeout, program=arguments.mcts_match)
    return "match", match, match_jobs(arguments.games, match)


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Runs mcts-batch on argv (default: the process's arguments). Exit status: 0 when every
    game is done, 1 when some failed (listed in summary.json), 2 for a bad command line."""
    parser = _parser()
    arguments = parser.parse_args(argv)
    try:
        kind, settings, jobs = settings_of(arguments)
    except (ValueError, OSError) as error:
        parser.error(str(error))
    arguments.out.mkdir(parents=True, exist_ok=True)
    client, cluster = _start_client(arguments.scheduler, arguments.workers)
    try:
        summary = run_jobs(client, kind, settings, jobs, arguments.out, sys.stderr)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print(f"{summary['done']} of {summary['planned']} games done, {len(summary['failed'])} "
          f"failed: {arguments.out / SUMMARY_FILE}")
    return 0 if not summary["failed"] and summary["done"] == summary["planned"] else 1


if __name__ == "__main__":
    # Run as python3 -m mcts_ai.batch, this file is __main__, whose functions Dask would send
    # by value; those of the module mcts_ai.batch go by name, for the workers to import.
    from mcts_ai.batch import main as batch_main

    sys.exit(batch_main())
