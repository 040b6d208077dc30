#!/usr/bin/env python3
"""Plays Lizzie's session against mcts-gtp and reads every answer the way Lizzie does.

usage: lizzie_session_test.py MCTS_GTP

The commands are those Debian's Lizzie (0.7.4) sent to mcts-gtp through a logging wrapper: its
start (name, version, the board, the first analyses), stones placed on the board with an
analysis after each, and a game against the engine (time_settings, play, genmove). Lizzie reads
the engine's standard output and standard error as one stream, numbers its commands, and takes
an answer's id from its first word; the checks below follow what it does with each answer.
Exit status 0 when every answer reads, 1 with the first that does not on standard error.
"""

import re
import subprocess
import sys
from typing import IO, List, Optional, Tuple

VERTEX = r"(?:pass|[A-HJ-T](?:[1-9]|1[0-9]))"

# One analysis candidate as Lizzie reads it: key and value pairs, the variation last.
CANDIDATE = re.compile(
    rf"move ({VERTEX}) visits ([0-9]+) winrate ([0-9]+) prior ([0-9]+) lcb ([0-9]+)"
    rf" order ([0-9]+) pv ({VERTEX}(?: {VERTEX})*)")

# Each step: the command, and what Lizzie needs of the answer: "empty" (an id alone), "name",
# "version", "vertex", or "analysis" (an id alone, then info lines until the next command). For
# an analysis, the flag says whether Lizzie waited for its lines before sending the next command
# (at start it sends clear_board straight after the first lz-analyze).
SESSION: List[Tuple[str, str, bool]] = [
    ("name", "name", False),
    ("version", "version", False),
    ("boardsize 19", "empty", False),
    ("komi 7.5", "empty", False),
    ("lz-analyze 10", "analysis", False),
    ("clear_board", "empty", False),
    ("komi 7.5", "empty", False),
    ("lz-analyze 10", "analysis", True),
    ("play B D16", "empty", False),
    ("lz-analyze 10", "analysis", True),
    ("play W Q4", "empty", False),
    ("lz-analyze 10", "analysis", True),
    ("play B Q16", "empty", False),
    ("lz-analyze 10", "analysis", True),
    ("time_settings 0 2 1", "empty", False),
    ("play B K10", "empty", False),
    ("genmove W", "vertex", False),
]


def read_answer_line(stream: IO[str], number: int) -> Tuple[str, List[str]]:
    """Answers the first line of command `number`'s answer and its words after the id, checking
    the analysis lines before it and skipping blank lines; fails when the id is not the
    command's."""
    while True:
        line = stream.readline()
        if line == "":
            raise AssertionError(f"command {number}: the output ended before its answer")
        text = line.strip()
        if text.startswith("info "):
            check_candidates(text, number - 1)
        if text == "" or text.startswith("info "):
            continue
        words = text.split(" ")
        # Lizzie reads the id as the digits after the first character of the first word.
        if words[0] != f"={number}":
            raise AssertionError(f"command {number}: answer {text[:120]!r} is not '={number} ...'")
        return text, words[1:]


def check_candidates(line: str, number: int) -> None:
    """Checks one analysis line: "info" and a candidate, each later candidate after " info "."""
    if not line.startswith("info "):
        raise AssertionError(f"command {number}: {line[:120]!r} is not an analysis line")
    orders = []
    for part in line[len("info "):].split(" info "):
        match = CANDIDATE.fullmatch(part)
        if match is None:
            raise AssertionError(f"command {number}: candidate {part[:120]!r} does not read")
        if not 0 <= int(match.group(3)) <= 10000 or int(match.group(5)) > 10000:
            raise AssertionError(f"command {number}: win rate out of 0..10000 in {part[:120]!r}")
        if match.group(7).split(" ")[0] != match.group(1):
            raise AssertionError(f"command {number}: the variation of {part[:80]!r} does not "
                                 "start with its move")
        orders.append(int(match.group(6)))
    if orders != list(range(len(orders))):
        raise AssertionError(f"command {number}: candidates out of order: {orders}")


def check_version(words: List[str], number: int, program_version: str) -> None:
    """Lizzie splits the answer's first word at dots and reads the second part as a number: a
    word without one leaves it waiting for the engine for good. (A number below 15 makes it say
    that it needs Leela Zero 0.15 for analysis, which mcts-gtp, answering its own version, is
    not.)"""
    if not words or not re.fullmatch(r"[0-9]+\.[0-9]+(?:\.[0-9]+)*", words[0]):
        raise AssertionError(f"command {number}: version {words!r} is not a dotted number")
    if words[0] != program_version:
        raise AssertionError(f"command {number}: version {words[0]!r}, the program says "
                             f"{program_version!r}")


def play(program: str) -> Optional[str]:
    """Plays the session; answers the first answer Lizzie could not read, or None."""
    version_line = subprocess.run([program, "--version"], capture_output=True, text=True,
                                  check=True).stdout.split()
    engine = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, bufsize=1)
    assert engine.stdin is not None and engine.stdout is not None
    try:
        for number, (command, kind, wait) in enumerate(SESSION, start=1):
            engine.stdin.write(f"{number} {command}\n")
            engine.stdin.flush()
            text, words = read_answer_line(engine.stdout, number)
            if kind == "name" and words != ["mcts_ai"]:
                raise AssertionError(f"command {number}: name {text!r}")
            if kind == "version":
                check_version(words, number, version_line[-1])
            if kind in ("empty", "analysis") and words:
                raise AssertionError(f"command {number}: {text!r} carries text Lizzie ignores")
            if kind == "vertex" and (len(words) != 1 or not re.fullmatch(VERTEX, words[0])):
                raise AssertionError(f"command {number}: {text!r} is not a move")
            if kind == "analysis" and wait:
                check_candidates(engine.stdout.readline().rstrip("\n"), number)
        return None
    except AssertionError as failure:
        return str(failure)
    finally:
        engine.stdin.close()
        engine.wait(timeout=60)


def main() -> int:
    mismatch = play(sys.argv[1])
    if mismatch is not None:
        print(f"lizzie_session_test: {mismatch}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
