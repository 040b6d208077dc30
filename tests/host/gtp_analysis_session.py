#!/usr/bin/env python3
"""Plays a recorded analysis session against mcts-gtp and checks each line that comes back.

usage: gtp_analysis_session.py MCTS_GTP SESSION_FILE

The session's format is described at its top. Exit status 0 when every line matched, 1 with
the first mismatch on standard error.
"""

import re
import subprocess
import sys
from typing import List, Optional, Tuple

FORMS = {
    "VERTEX": r"(?:pass|[A-HJ-Z](?:[1-9]|1[0-9]|2[0-5]))",
    "INT": r"[0-9]+",
    "FRACTION": r"[0-9]+\.[0-9]+",
}


def pattern(text: str) -> "re.Pattern[str]":
    for name, form in FORMS.items():
        text = text.replace(name, form)
    return re.compile(text)


def read_session(path: str) -> List[Tuple[str, str]]:
    """Answers the session's steps: ("send", line), ("expect", regex) or ("skip", regex)."""
    steps: List[Tuple[str, str]] = []
    with open(path, encoding="utf-8") as session:
        for raw in session:
            line = raw.rstrip("\n")
            if line.startswith("> "):
                steps.append(("send", line[2:]))
            elif line.startswith("<* "):
                steps.append(("skip", line[3:]))
            elif line == "<":
                steps.append(("expect", ""))
            elif line.startswith("< "):
                steps.append(("expect", line[2:]))
            elif line and not line.startswith("#"):
                raise ValueError(f"not a session line: {line!r}")
    return steps


def run(program: str, steps: List[Tuple[str, str]]) -> Optional[str]:
    """Plays the steps; answers the first mismatch, or None."""
    engine = subprocess.Popen([program, "--threads", "1"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True, bufsize=1)
    assert engine.stdin is not None and engine.stdout is not None
    pending: Optional[str] = None
    try:
        for number, (kind, text) in enumerate(steps):
            if kind == "send":
                engine.stdin.write(text + "\n")
                engine.stdin.flush()
                continue
            regex = pattern(text)
            while True:
                line = pending if pending is not None else engine.stdout.readline()
                pending = None
                if line == "":
                    return f"step {number}: the engine's output ended, expecting {text!r}"
                line = line.rstrip("\n")
                if kind == "skip":
                    if regex.fullmatch(line):
                        continue
                    pending = line + "\n"
                    break
                if not regex.fullmatch(line):
                    return f"step {number}: {line[:200]!r} does not match {text!r}"
                break
        return None
    finally:
        engine.stdin.close()
        engine.wait(timeout=60)


def main() -> int:
    program, session = sys.argv[1], sys.argv[2]
    mismatch = run(program, read_session(session))
    if mismatch is not None:
        print(f"gtp_analysis_session: {mismatch}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
