"""The match's progress on standard error: one line rewritten in place on a terminal, one
line per finished game otherwise (a log file or a pipe keeps every line)."""

from __future__ import annotations

import threading
import time
from typing import TextIO

_BAR_WIDTH = 20
# A terminal line is redrawn for a move at most this often, so fast games do not flood it.
_REDRAW_SECONDS = 0.1


class Progress:
    """Counts finished games and each engine's wins; safe to call from several threads."""

    def __init__(self, stream: TextIO, total: int, names: list[str]):
        """Takes the stream to write to, the number of games and the two engines' names."""
        self._stream = stream
        self._total = total
        self._names = names
        self._live = stream.isatty()
        self._done = 0
        self._wins = [0, 0]
        self._moves = ""
        self._last_draw = 0.0
        self._lock = threading.Lock()

    def moved(self, game: int, moves: int) -> None:
        """Notes that game number ``game`` has reached ``moves`` moves (terminal only)."""
        if not self._live:
            return
        with self._lock:
            now = time.monotonic()
            if now - self._last_draw < _REDRAW_SECONDS:
                return
            self._moves = f"game {game}: move {moves}"
            self._draw(now)

    def finished(self, game: int, black: str, white: str, result: str, winner: int | None,
                 moves: int) -> None:
        """Notes a finished game: its number, the players' names by colour, the SGF result,
        the winning engine (0, 1, or None for a draw) and its length."""
        with self._lock:
            self._done += 1
            if winner is not None:
                self._wins[winner] += 1
            if self._live:
                self._moves = ""
                self._draw(time.monotonic())
            else:
                self._stream.write(f"game {game} ({self._done}/{self._total}): {black} (B) vs "
                                   f"{white} (W): {result} after {moves} moves; "
                                   f"{self._score()}\n")
                self._stream.flush()

    def close(self) -> None:
        """Ends the terminal line so that later output starts on a fresh one."""
        if self._live:
            with self._lock:
                self._stream.write("\n")
                self._stream.flush()

    def _score(self) -> str:
        """Returns the wins so far as text."""
        return f"{self._names[0]} {self._wins[0]} : {self._wins[1]} {self._names[1]}"

    def _draw(self, now: float) -> None:
        """Rewrites the terminal line; the caller holds the lock."""
        filled = _BAR_WIDTH * self._done // max(1, self._total)
        bar = "#" * filled + "-" * (_BAR_WIDTH - filled)
        text = f"[{bar}] {self._done}/{self._total}  {self._score()}"
        if self._moves:
            text += f"  ({self._moves})"
        self._stream.write("\r" + text + "\x1b[K")
        self._stream.flush()
        self._last_draw = now
