"""GTP engines as players: a child process spoken to over its standard input and output.

Every player of a match, a GTP engine or the built-in random player, is a Player: the
methods a game and a match call on it. A failure that forfeits the game is an EngineFault.
"""

from __future__ import annotations

import math
import os
import re
import select
import signal
import subprocess
import threading
import time
from pathlib import Path
from typing import IO, Literal, NoReturn, Protocol

from .board import BLACK
from .moves import RESIGN, BadVertex, from_gtp, to_gtp
from .numbers import parse_finite
from .stopping import MatchInterrupted, StopRequest

# An answer longer than this, counted from the end of the previous one, is taken for garbage
# rather than kept without end.
_MAX_ANSWER_BYTES = 1 << 20
# An answer's first line: its status, its id (ASCII digits, maybe none) and the rest.
_ANSWER_HEAD = re.compile(r"([=?])([0-9]*)(.*)", re.DOTALL)
# A final score: the winner's letter and the margin in ASCII digits, or "0" for a draw.
_SCORE = re.compile(r"([BbWw])\+([0-9]+(?:\.[0-9]+)?)|0")
# How long a well-behaved engine may take to leave after "quit" before it is killed.
_QUIT_GRACE_SECONDS = 5.0
# How much of what an engine sent a fault's description quotes.
_QUOTE_CHARS = 200
# The most an engine's standard-error log file keeps; what comes after is read and dropped.
STDERR_LOG_LIMIT = 10 * 1024 * 1024


# How an engine failed: "refused" is a '?' answer, "garbage" one that is no GTP or no vertex.
FaultKind = Literal["refused", "timeout", "died", "garbage"]


class EngineFault(Exception):
    """An engine failure that forfeits the game for that engine.

    ``kind`` tells how it failed; ``broken`` tells that the conversation can no longer be
    trusted, so the engine must be restarted before its next game.
    """

    def __init__(self, kind: FaultKind, detail: str, broken: bool):
        super().__init__(f"{kind}: {detail}")
        self.kind = kind
        self.detail = detail
        self.broken = broken


class EngineStartError(Exception):
    """An engine program that cannot be started at all: the match cannot be played."""


class Player(Protocol):
    """What a game and a match ask of a player.

    ``name`` is what the records call it (a match may replace it); ``broken`` tells that it
    must be restarted before its next game. The moves are those of moves.py and the colours
    those of board.py.
    """

    name: str
    broken: bool

    def new_game(self, size: int, komi: float, game: int) -> None:
        """Gets ready for game number ``game`` on an empty board of ``size`` with ``komi``.
        Raises EngineFault."""

    def fixed_handicap(self, count: int) -> list[int]:
        """Sets ``count`` handicap stones for black on the fixed points of GTP's table, on
        the empty board of a new game, whichever colour it plays; returns the points it set
        them on, to be checked against the table. Raises EngineFault."""

    def genmove(self, colour: int) -> int:
        """Returns the move of ``colour``: a point, PASS or RESIGN. Raises EngineFault."""

    def play(self, colour: int, move: int) -> None:
        """Hears of the opponent's move (a point or PASS). Raises EngineFault."""

    def genmove_cleanup(self, colour: int) -> tuple[int, bool]:
        """Returns a move of ``colour`` in the cleanup phase after the players disagreed on
        the dead stones, one that captures the stones it holds dead before it passes, and
        whether it came from such a cleanup command (False: a plain genmove, which may pass
        with them on the board). Raises EngineFault."""

    def final_status_dead(self) -> list[int] | None:
        """Returns the points of the stones the player holds dead in the position as it
        stands, or None when it has no view on them (it knows no such command). Raises
        EngineFault."""

    def restart(self) -> None:
        """Ends whatever state the player is in and starts afresh. Raises EngineStartError
        when it can no longer be started."""

    def close(self) -> None:
        """Releases what the player holds; safe to call more than once."""


def one_line(text: str) -> str:
    """Returns ``text`` as one printable line: each control character (line breaks and
    escapes included) a space, runs of spaces one, none at either end."""
    return " ".join("".join(c if c.isprintable() else " " for c in text).split())


def colour_word(colour: int) -> str:
    """Returns the GTP colour argument for BLACK or WHITE."""
    return "b" if colour == BLACK else "w"


class StderrLog:
    """A log file of an engine's standard error, kept below a size limit for all the
    processes that write to it in turn: past the limit one note line says that the rest
    was dropped, and the rest is read and dropped, so the engine never blocks on it."""

    def __init__(self, path: Path, limit: int):
        """Takes the file (appended to; what it already holds counts) and its limit in
        bytes."""
        self.path = path
        self.limit = limit
        self._written = path.stat().st_size if path.exists() else 0
        self._lock = threading.Lock()

    def drain(self, pipe: IO[bytes]) -> None:
        """Copies ``pipe`` into the file until its end, as far as the limit allows; closes
        the pipe. Meant for a thread of its own: it blocks while the engine is quiet."""
        with open(self.path, "ab", buffering=0) as log, pipe:
            while chunk := os.read(pipe.fileno(), 65536):
                self._keep(log, chunk)

    def _keep(self, log: IO[bytes], chunk: bytes) -> None:
        """Writes what of ``chunk`` fits below the limit, and the note when it first
        does not all fit."""
        with self._lock:
            room = self.limit - self._written
            if room <= 0:
                return
            log.write(chunk[:room])
            self._written += min(room, len(chunk))
            if len(chunk) > room:
                log.write(f"\n[mcts-match: the log reached {self.limit} bytes; the rest of "
                          f"the engine's standard error was dropped]\n".encode())
                self._written = self.limit


class GtpEngine:
    """One GTP engine process, started once and reused game after game.

    Its standard error is read by a thread of its own into a capped log file (StderrLog),
    so an engine that writes a lot there neither blocks nor fills the disk. It runs in a
    session and process group of its own: a signal meant for the runner, as a terminal's
    Ctrl-C, does not reach it, and ending it ends every process it started.
    """

    def __init__(self, argv: list[str], stderr_path: Path, timeout: float,
                 stop: StopRequest | None = None):
        """Takes the command line, the log file for the engine's standard error (appended
        to, up to STDERR_LOG_LIMIT bytes), the seconds any one answer may take, and the
        match's stop request, which cuts any wait short. Starts nothing yet."""
        self.argv = argv
        self.timeout = timeout
        self.stop = stop
        self.stderr_log = StderrLog(stderr_path, STDERR_LOG_LIMIT)
        self.name = one_line(Path(argv[0]).name)
        self.broken = False
        self._process: subprocess.Popen[bytes] | None = None
        self._stderr_reader: threading.Thread | None = None
        # What the engine sent that is not yet read as lines; lines before _read_at are.
        self._buffer = bytearray()
        self._read_at = 0
        self._next_id = 1
        self._size = 0

    def start(self) -> None:
        """Starts the process and asks its name and version, made one printable line,
        keeping the program's file name when it knows no name. Raises EngineStartError when
        the program cannot be run or does not answer as a GTP engine, and MatchInterrupted,
        having ended it, when the match is stopped meanwhile."""
        self._spawn()
        try:
            name = self._ask_optional("name")
            version = self._ask_optional("version")
        except EngineFault as fault:
            self.kill()
            raise EngineStartError(f"{' '.join(self.argv)}: {fault}") from None
        except MatchInterrupted:
            self.kill()
            raise
        if name:
            self.name = one_line(f"{name} {version}")

    def restart(self) -> None:
        """Ends the process, whatever its state, and starts a fresh one. Raises
        EngineStartError when the program can no longer be run."""
        self.kill()
        self._spawn()

    def _spawn(self) -> None:
        """Starts the process, and the thread that logs its standard error, with clean
        conversation state."""
        try:
            self._process = subprocess.Popen(
                self.argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.PIPE, bufsize=0, start_new_session=True)
        except OSError as error:
            raise EngineStartError(f"cannot run {' '.join(self.argv)}: {error}") from None
        assert self._process.stdin is not None and self._process.stderr is not None, \
            "started with pipes"
        # Writes that would block fail at once, so that _send can wait for them with a
        # deadline.
        os.set_blocking(self._process.stdin.fileno(), False)
        self._stderr_reader = threading.Thread(
            target=self.stderr_log.drain, args=(self._process.stderr,), daemon=True)
        self._stderr_reader.start()
        self._buffer.clear()
        self._read_at = 0
        self.broken = False

    def _ask_optional(self, text: str) -> str:
        """Sends a command an engine need not know; returns its answer, or "" on '?'."""
        try:
            return self.command(text)
        except EngineFault as fault:
            if fault.kind == "refused":
                return ""
            raise

    # The player's methods

    def new_game(self, size: int, komi: float, game: int) -> None:
        """Sets up an empty board of ``size`` with ``komi``. ``game`` is unused: the
        engine's own randomness is its own. Raises EngineFault."""
        self._size = size
        self.command(f"boardsize {size}")
        self.command("clear_board")
        self.command(f"komi {komi:g}")

    def fixed_handicap(self, count: int) -> list[int]:
        """Sends ``fixed_handicap count``; returns the points the engine answers (any
        spacing, any number of lines). Raises EngineFault: "garbage" for a word that is no
        point of this board, and as ``command`` does."""
        command = f"fixed_handicap {count}"
        points = []
        for word in self.command(command).split():
            point = self._vertex(word, command)
            if point < 0:
                raise EngineFault("garbage", f"answered {_quoted(word)} among the stones of "
                                             f"{command!r}", broken=False)
            points.append(point)
        return points

    def genmove(self, colour: int) -> int:
        """Asks the engine for a move of ``colour``; returns a point, PASS or RESIGN. Raises
        EngineFault when the answer is refused, late, or no vertex on this board."""
        return self._vertex(self.command(f"genmove {colour_word(colour)}"), "genmove")

    def play(self, colour: int, move: int) -> None:
        """Tells the engine of the opponent's move (a point or PASS). Raises EngineFault."""
        if move == RESIGN:
            raise ValueError("resign is no move to play")
        self.command(f"play {colour_word(colour)} {to_gtp(move, self._size)}")

    def genmove_cleanup(self, colour: int) -> tuple[int, bool]:
        """Asks the engine for ``kgs-genmove_cleanup``, the game servers' command for a move
        that captures what the engine holds dead before it passes; when the engine answers
        '?' (it knows no such command), asks genmove instead. Returns the move and whether
        the cleanup command gave it. Raises EngineFault as genmove does."""
        command = f"kgs-genmove_cleanup {colour_word(colour)}"
        try:
            return self._vertex(self.command(command), command), True
        except EngineFault as fault:
            if fault.kind != "refused":
                raise
        return self.genmove(colour), False

    def final_status_dead(self) -> list[int] | None:
        """Asks ``final_status_list dead``; returns the points it lists (any spacing, any
        number of lines), or None when the engine answers '?'. Raises EngineFault: "garbage"
        for a word that is no vertex of this board, and as ``command`` does."""
        try:
            answer = self.command("final_status_list dead")
        except EngineFault as fault:
            if fault.kind == "refused":
                return None
            raise
        points = []
        for word in answer.split():
            point = self._vertex(word, "final_status_list dead")
            if point < 0:
                raise EngineFault("garbage", f"listed {_quoted(word)} as a dead stone",
                                  broken=False)
            points.append(point)
        return points

    def final_score(self) -> float | None:
        """Asks ``final_score``; returns black's margin (negative when white wins), or None
        when the engine answers '?'. Raises EngineFault: "garbage" for an answer that is no
        score ("B+3.5", "W+12", "0"), and as ``command`` does."""
        try:
            answer = self.command("final_score")
        except EngineFault as fault:
            if fault.kind == "refused":
                return None
            raise
        score = _SCORE.fullmatch(answer.strip())
        if not score:
            raise EngineFault("garbage", f"answered {_quoted(answer)} to final_score",
                              broken=False)
        if score[0] == "0":
            return 0.0
        points = parse_finite(score[2])
        return points if score[1].upper() == "B" else -points

    def _vertex(self, answer: str, command: str) -> int:
        """Returns the move ``answer`` names on this game's board; raises EngineFault
        ("garbage") when it names none."""
        try:
            return from_gtp(answer, self._size)
        except BadVertex as error:
            raise EngineFault("garbage", f"answered {_quoted(answer)} to {command}: {error}",
                              broken=False) from None

    def close(self) -> None:
        """Sends "quit" to a healthy engine and waits a little for it to leave, unless the
        match is being stopped; then, or if it does not leave, kills it and what it
        started. Safe to call more than once."""
        if self._process is None:
            return
        if not self.broken and self._process.poll() is None:
            try:
                self.command("quit", timeout=min(self.timeout, _QUIT_GRACE_SECONDS))
                self._process.wait(timeout=_QUIT_GRACE_SECONDS)
            except (EngineFault, MatchInterrupted, subprocess.TimeoutExpired):
                pass
        self.kill()

    def kill(self) -> None:
        """Ends the process at once if it still runs, and every process left in its group,
        waits for it, releases its pipes and waits a little for the last of its standard
        error to be logged."""
        process, self._process = self._process, None
        reader, self._stderr_reader = self._stderr_reader, None
        if process is None:
            return
        _kill_group(process.pid)
        process.wait()
        for pipe in (process.stdin, process.stdout):
            if pipe:
                pipe.close()
        if reader:
            reader.join(_QUIT_GRACE_SECONDS)

    # The conversation

    def command(self, text: str, timeout: float | None = None) -> str:
        """Sends one command and returns the text of its '=' answer, the sending and the
        answer together taking at most ``timeout`` seconds (the engine's own when None).
        Raises EngineFault: "refused" on '?', and, marking the engine broken, "timeout"
        when the engine takes no command or gives no full answer in time, "died" when the
        process ends, "garbage" when the answer is not framed as GTP or carries another
        command's id."""
        process = self._process
        # The pipes are always there while the process is: it was started with both.
        if process is None or process.stdin is None or process.stdout is None or self.broken:
            raise EngineFault("died", "the engine is not running", broken=True)
        ident = self._next_id
        self._next_id += 1
        limit = self.timeout if timeout is None else timeout
        deadline = time.monotonic() + limit
        self._send(process, process.stdin, f"{ident} {text}\n".encode(), text, deadline,
                   limit)
        success, answer = self._read_answer(process, process.stdout, ident, text, deadline,
                                            limit)
        if not success:
            raise EngineFault("refused", f"answered {_quoted('? ' + answer)} to {text!r}",
                              broken=False)
        return answer

    def _send(self, process: subprocess.Popen[bytes], pipe: IO[bytes], data: bytes,
              text: str, deadline: float, limit: float) -> None:
        """Writes ``data`` (command ``text``) to the process's input ``pipe``, which does
        not block, by ``deadline`` (``limit`` seconds after the command began): an engine
        that reads no more input cannot hold the runner."""
        view = memoryview(data)
        while view:
            if not _ready(pipe, "write", deadline, self.stop):
                self._fail("timeout", f"took no input for {limit:g} s, sending {text!r}")
            try:
                view = view[os.write(pipe.fileno(), view):]
            except BlockingIOError:
                continue
            except OSError as error:
                self._fail("died", f"could not send {text!r}: {error}; "
                                   f"{_exit_status(process)}")

    def _read_answer(self, process: subprocess.Popen[bytes], output: IO[bytes], ident: int,
                     text: str, deadline: float, limit: float) -> tuple[bool, str]:
        """Reads lines from the process's ``output`` up to the blank line that ends an
        answer, until ``deadline`` (``limit`` seconds after the command began); returns
        whether it was '=' and its text (the first line after the id, then any further
        lines)."""
        lines: list[str] = []
        self._compact()
        while True:
            while (line := self._next_line()) is not None:
                if not lines:
                    # Blank lines before an answer are tolerated, as GTP controllers do.
                    if line.strip():
                        if line[0] not in "=?":
                            self._fail("garbage",
                                       f"sent {_quoted(line)} in answer to {text!r}")
                        lines.append(line)
                elif not line.strip():
                    return self._parse_answer(lines, ident, text)
                else:
                    lines.append(line)
            if len(self._buffer) > _MAX_ANSWER_BYTES:
                self._fail("garbage", f"sent over {_MAX_ANSWER_BYTES} bytes without ending "
                                      f"an answer to {text!r}")
            if not _ready(output, "read", deadline, self.stop):
                self._fail("timeout", f"no answer to {text!r} within {limit:g} s")
            chunk = os.read(output.fileno(), 65536)
            if not chunk:
                self._fail("died", f"closed its output before answering {text!r}; "
                                   f"{_exit_status(process)}")
            self._buffer += chunk

    def _next_line(self) -> str | None:
        """Returns the next whole line the engine sent, without its newline, carriage
        returns, and with tabs as spaces; None when no whole line is buffered. Costs the
        line's length."""
        end = self._buffer.find(b"\n", self._read_at)
        if end < 0:
            return None
        raw = bytes(self._buffer[self._read_at:end])
        self._read_at = end + 1
        return raw.decode("utf-8", "replace").replace("\r", "").replace("\t", " ")

    def _compact(self) -> None:
        """Drops the lines already read from the buffer, so that what it holds is what
        the coming answer has sent so far."""
        del self._buffer[:self._read_at]
        self._read_at = 0

    def _parse_answer(self, lines: list[str], ident: int, text: str) -> tuple[bool, str]:
        """Splits the first line into status, id and text; checks the id when present. The
        id is compared as text, leading zeros aside, so no length of digits costs more than
        reading them."""
        first = lines[0]
        head = _ANSWER_HEAD.fullmatch(first)
        if not head or (head[3] and head[3][0] != " "):
            self._fail("garbage", f"sent {_quoted(first)} in answer to {text!r}")
        if head[2] and (head[2].lstrip("0") or "0") != str(ident):
            self._fail("garbage",
                       f"answered {_quoted(first)} to {text!r}, which had id {ident}")
        body = "\n".join([head[3].strip()] + [line.rstrip() for line in lines[1:]])
        return head[1] == "=", body.strip()

    def _fail(self, kind: FaultKind, detail: str) -> NoReturn:
        """Marks the engine broken and raises the fault."""
        self.broken = True
        raise EngineFault(kind, detail, broken=True)


def _quoted(sent: str) -> str:
    """Returns text an engine sent as a Python literal, escapes for line breaks and
    control characters, cut after _QUOTE_CHARS characters with a count of the rest."""
    if len(sent) <= _QUOTE_CHARS:
        return repr(sent)
    return f"{sent[:_QUOTE_CHARS]!r}... ({len(sent) - _QUOTE_CHARS} characters more)"


def _ready(pipe: IO[bytes], direction: Literal["read", "write"], deadline: float,
           stop: StopRequest | None) -> bool:
    """Waits until ``pipe`` can be read or written without blocking (or its other end is
    closed), or until ``deadline`` (on the monotonic clock); returns whether it can. Raises
    MatchInterrupted as soon as ``stop`` is requested. Uses poll, which unlike select takes
    descriptors of any number."""
    remaining = deadline - time.monotonic()
    if remaining <= 0:
        return False
    poller = select.poll()
    poller.register(pipe, select.POLLIN if direction == "read" else select.POLLOUT)
    if stop is not None:
        poller.register(stop, select.POLLIN)
    events = poller.poll(math.ceil(remaining * 1000))
    if stop is not None:
        stop.check()
    return any(fd == pipe.fileno() for fd, _ in events)


def _kill_group(group: int) -> None:
    """Kills every process of process group ``group``, if there are any left."""
    try:
        os.killpg(group, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def _exit_status(process: subprocess.Popen[bytes]) -> str:
    """Describes how ``process`` ended, waiting briefly for it to do so."""
    try:
        code = process.wait(timeout=1.0)
    except subprocess.TimeoutExpired:
        return "the process still runs"
    if code < 0:
        return f"killed by signal {-code}"
    return f"exit status {code}"
