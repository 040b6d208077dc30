"""Stopping a match early: a request that a signal handler makes and every wait of the
runner sees at once."""

from __future__ import annotations

import os
import signal


class MatchInterrupted(Exception):
    """The match was asked to stop while this game, or this engine's start, was under way:
    what it was doing is unfinished and must not be recorded."""


class StopRequest:
    """Whether the match has been asked to stop, and by which signal.

    ``request`` is safe in a signal handler. Once it is made, the read end of a pipe
    (``fileno``) stays readable, so a thread waiting in poll on it together with an
    engine's pipe wakes at once. The pipe lives as long as the process: a signal may come
    at any moment.
    """

    def __init__(self) -> None:
        """Makes the pipe; nothing is requested yet."""
        self._read_end, self._write_end = os.pipe()
        os.set_blocking(self._write_end, False)
        self.signal: int | None = None
        self._requested = False

    def request(self, signum: int) -> None:
        """Asks the match to stop, for signal ``signum`` (the first one is kept)."""
        if self.signal is None:
            self.signal = signum
        self._requested = True
        try:
            os.write(self._write_end, b"!")
        except BlockingIOError:
            pass

    def requested(self) -> bool:
        """Tells whether the match has been asked to stop."""
        return self._requested

    def signal_name(self) -> str | None:
        """Returns the name of the signal that asked for the stop ("SIGINT"), or None."""
        return None if self.signal is None else signal.Signals(self.signal).name

    def fileno(self) -> int:
        """Returns the pipe end that becomes readable once the stop is requested."""
        return self._read_end

    def check(self) -> None:
        """Raises MatchInterrupted if the match has been asked to stop."""
        if self._requested:
            raise MatchInterrupted()
