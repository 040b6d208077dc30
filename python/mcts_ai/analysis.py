"""mcts_ai.analysis: the JSON analysis engine mcts-analysis, run as a subprocess.

mcts-analysis speaks the protocol of KataGo's analysis engine: one JSON query a line on its
standard input (id, moves, rules, komi, boardXSize, boardYSize, analyzeTurns, maxVisits, ...),
one JSON response a line on its standard output, each as its search finishes. This module
starts it, sends queries (dicts) and yields the responses, parsed::

    from mcts_ai.analysis import AnalysisEngine

    with AnalysisEngine(analysis_threads=4) as engine:
        query = {"moves": [["B", "D4"], ["W", "Q16"]], "rules": "chinese", "komi": 7.5,
                 "boardXSize": 19, "boardYSize": 19, "analyzeTurns": [0, 1, 2]}
        for response in engine.analyse([query]):
            print(response["turnNumber"], response["rootInfo"]["winrate"])

The program is found, in this order: the `program` argument; the environment variable
MCTS_ANALYSIS; `mcts-analysis` on PATH (where `cmake --install` puts it, /usr/local/bin by
default); and beside the package in a build tree (build/tools/mcts-analysis for the package in
build/python).
"""

from __future__ import annotations

import itertools
import json
import os
import shutil
import subprocess
import threading
from pathlib import Path
from types import TracebackType
from typing import Any, Dict, Iterable, Iterator, List, Mapping, Optional, Type

__all__ = ["AnalysisEngine", "AnalysisError", "analyse", "find_program"]

Response = Dict[str, Any]


class AnalysisError(RuntimeError):
    """The program cannot be found or started, or it ended before answering every query."""


def find_program(program: Optional[str] = None) -> str:
    """The path of mcts-analysis, looked for as the module's documentation says."""
    if program:
        return program
    named = os.environ.get("MCTS_ANALYSIS")
    if named:
        return named
    on_path = shutil.which("mcts-analysis")
    if on_path:
        return on_path
    beside = Path(__file__).resolve().parents[2] / "tools" / "mcts-analysis"
    if beside.is_file() and os.access(beside, os.X_OK):
        return str(beside)
    raise AnalysisError("mcts-analysis not found: pass program=, set MCTS_ANALYSIS, or put it "
                        "on PATH (cmake --install installs it)")


def _expected_finals(query: Mapping[str, Any]) -> int:
    """How many final responses a query gets: one per turn asked (one for an action)."""
    if "action" in query:
        return 1
    turns = query.get("analyzeTurns")
    return len(turns) if isinstance(turns, list) and turns else 1


class AnalysisEngine:
    """One mcts-analysis process. Queries without an id get one ("q1", "q2", ...)."""

    def __init__(self, program: Optional[str] = None, *, threads: int = 1,
                 analysis_threads: int = 1, visits: Optional[int] = None,
                 seed: Optional[int] = None, report_as: Optional[str] = None,
                 arguments: Iterable[str] = ()) -> None:
        command = [find_program(program), "--threads", str(threads), "--analysis-threads",
                   str(analysis_threads)]
        if visits is not None:
            command += ["--visits", str(visits)]
        if seed is not None:
            command += ["--seed", str(seed)]
        if report_as is not None:
            command += ["--report-as", report_as]
        command += list(arguments)
        try:
            self._process = subprocess.Popen(command, stdin=subprocess.PIPE,
                                             stdout=subprocess.PIPE, text=True, bufsize=1,
                                             encoding="utf-8")
        except OSError as error:
            raise AnalysisError(f"cannot start {command[0]}: {error}") from error
        self._numbers = itertools.count(1)
        self._lock = threading.Lock()

    def send(self, query: Mapping[str, Any]) -> Any:
        """Sends one query; answers its id. Blocks while the program's queue is full."""
        sent = dict(query)
        if "id" not in sent:
            sent["id"] = f"q{next(self._numbers)}"
        line = json.dumps(sent, separators=(",", ":")) + "\n"
        stdin = self._process.stdin
        assert stdin is not None
        with self._lock:
            stdin.write(line)
            stdin.flush()
        return sent["id"]

    def responses(self) -> Iterator[Response]:
        """Every response line as it comes, until the program's output ends."""
        stdout = self._process.stdout
        assert stdout is not None
        for line in stdout:
            parsed: Response = json.loads(line)
            yield parsed

    def analyse(self, queries: Iterable[Mapping[str, Any]]) -> Iterator[Response]:
        """Sends the queries (from a thread of its own, so that a long list never blocks on a
        full pipe) and yields every response, warnings and reports during a search included,
        until each query has its final responses: one with isDuringSearch false per turn
        asked, or an error line with its id."""
        listed = [dict(query) for query in queries]
        for query in listed:
            query.setdefault("id", f"q{next(self._numbers)}")
        waiting: Dict[str, int] = {}
        for query in listed:
            key = json.dumps(query["id"])
            waiting[key] = waiting.get(key, 0) + _expected_finals(query)
        failure: List[BaseException] = []

        def write_all() -> None:
            try:
                for query in listed:
                    self.send(query)
            except (BrokenPipeError, ValueError) as error:
                failure.append(error)

        writer = threading.Thread(target=write_all, daemon=True)
        writer.start()
        for response in self.responses():
            yield response
            key = json.dumps(response.get("id"))
            ends = "error" in response or (
                "warning" not in response and not response.get("isDuringSearch", False))
            if key in waiting and ends:
                waiting[key] = 0 if "error" in response else waiting[key] - 1
                if waiting[key] <= 0:
                    del waiting[key]
            if not waiting:
                break
        writer.join()
        if waiting or failure:
            raise AnalysisError(f"mcts-analysis ended with {len(waiting)} queries unanswered")

    def close(self) -> int:
        """Ends the input, waits for the program to finish its queries (their responses are
        dropped); answers its exit status. Closing again answers the same."""
        stdin, stdout = self._process.stdin, self._process.stdout
        if stdin is not None and not stdin.closed:
            try:
                stdin.close()
            except BrokenPipeError:
                pass
        if stdout is not None and not stdout.closed:
            stdout.read()
            stdout.close()
        return self._process.wait()

    def __enter__(self) -> AnalysisEngine:
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], error: Optional[BaseException],
                 trace: Optional[TracebackType]) -> None:
        if kind is not None:
            self._process.kill()
        self.close()


def analyse(queries: Iterable[Mapping[str, Any]], program: Optional[str] = None,
            **options: Any) -> Iterator[Response]:
    """Starts mcts-analysis with `options` (AnalysisEngine's), yields the responses to the
    queries as AnalysisEngine.analyse does, and stops the program."""
    with AnalysisEngine(program, **options) as engine:
        yield from engine.analyse(queries)
