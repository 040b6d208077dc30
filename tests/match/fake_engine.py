#!/usr/bin/env python3
"""A scripted GTP engine for the match runner's tests: it answers like an engine, passes on
every genmove (or plays the moves of --moves first), and misbehaves in one chosen way from a
chosen genmove on.

usage: fake_engine.py [--fault KIND] [--at N] [--seconds S] [--bytes B] [--move VERTEX]
                      [--moves VERTICES] [--dead VERTICES]... [--cleanup VERTICES]
                      [--score TEXT] [--handicap VERTICES] [--unknown COMMAND]...
                      [--transcript FILE] [--pid-file FILE] [--child]

Faults, from the N-th genmove of the process (counted from 1):
  garbage   answers "= banana", a framed answer that is no vertex
  unframed  writes a line that is no GTP answer at all
  wrong-id  answers with another command's id
  die       exits without answering
  sleep     answers only after S seconds
  resign    resigns
  move      answers VERTEX every time (the same point twice is an illegal move)
  raw       writes VERTEX as the whole first line of its answer, status and id included
  huge      answers "= " and B bytes of "x" on one line
  endless   answers "= pass" and then lines of "x" without end, never the blank line
  deaf      stops reading its input and answers "= pass" without end, as fast as it is
            read; its input pipe is made as small as the system allows (one page), so a
            writer that does not wait on it blocks soon
  refuse    answers '?' to every play command (regardless of --at)
  unnamed   answers '?' to name and version
  odd-name  answers name with two lines and terminal control sequences
  stderr    writes B bytes to standard error before each answer to genmove
  mute      answers nothing at all, sleeping for ten minutes at its first command
  stay      answers "quit" but stays, sleeping for ten minutes (regardless of --at)
--moves answers genmove with these vertices in turn (one argument, spaces between), then
pass. --dead answers the n-th "final_status_list dead" with the n-th list given, the last one
again after that (none given: an empty list). --cleanup answers kgs-genmove_cleanup with these
vertices in turn, then pass. --score is the answer to final_score (default "0"), --handicap
the answer to fixed_handicap (default: none). --unknown answers '?' to that command, as an
engine that does not know it (final_status_list, kgs-genmove_cleanup, final_score,
fixed_handicap).
--transcript appends every command received, one line each, to FILE.
--pid-file appends the process's id, one line, to FILE when it starts.
--child starts a helper process that sleeps for ten minutes, holding the engine's
standard streams, and appends its id to the --pid-file too.
"""

from __future__ import annotations

import argparse
import fcntl
import os
import subprocess
import sys
import time


def answer(ident: str, text: str, success: bool = True) -> None:
    """Writes one GTP answer for the command with id ``ident`` (may be empty)."""
    sys.stdout.write(f"{'=' if success else '?'}{ident} {text}\n\n")
    sys.stdout.flush()


def shrink_input_pipe() -> None:
    """Makes the pipe on standard input hold as little as the system allows, if it is one."""
    try:
        fcntl.fcntl(sys.stdin.fileno(), fcntl.F_SETPIPE_SZ, 4096)
    except OSError:
        pass


def answer_without_end() -> None:
    """Answers "= pass" (no id: it reads no command) for as long as anyone reads it."""
    while True:
        answer("", "pass")


def note_pid(path: str, pid: int) -> None:
    """Appends ``pid`` as one line to the file at ``path``."""
    with open(path, "a", encoding="utf-8") as pids:
        pids.write(f"{pid}\n")


def start_helper(pid_file: str | None) -> None:
    """Starts a child that sleeps ten minutes with this process's standard streams, and
    notes its id in ``pid_file`` when given."""
    child = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)"])
    if pid_file:
        note_pid(pid_file, child.pid)


def main() -> None:
    """Serves GTP on standard input and output until "quit" or the end of input."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--fault", default="none")
    parser.add_argument("--at", type=int, default=1)
    parser.add_argument("--seconds", type=float, default=0.0)
    parser.add_argument("--bytes", type=int, default=0)
    parser.add_argument("--move", default="pass")
    parser.add_argument("--moves", default="")
    parser.add_argument("--dead", action="append", default=[])
    parser.add_argument("--cleanup", default="")
    parser.add_argument("--score", default="0")
    parser.add_argument("--handicap", default="")
    parser.add_argument("--unknown", action="append", default=[])
    parser.add_argument("--transcript")
    parser.add_argument("--pid-file")
    parser.add_argument("--child", action="store_true")
    options = parser.parse_args()
    if options.pid_file:
        note_pid(options.pid_file, os.getpid())
    if options.child:
        start_helper(options.pid_file)
    if options.fault == "deaf":
        shrink_input_pipe()
    genmoves = 0
    moves = options.moves.split()
    cleanup = options.cleanup.split()
    dead_lists = options.dead or [""]
    dead_asked = 0
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        ident = words[0] if words[0].isdigit() else ""
        command = words[1:] if ident else words
        if options.transcript:
            with open(options.transcript, "a", encoding="utf-8") as transcript:
                transcript.write(" ".join(command) + "\n")
        name = command[0] if command else ""
        if options.fault == "mute":
            time.sleep(600)
        if name == "quit":
            answer(ident, "")
            if options.fault == "stay":
                time.sleep(600)
            return
        if name in options.unknown:
            answer(ident, "unknown command", success=False)
        elif name in ("name", "version") and options.fault == "unnamed":
            answer(ident, "unknown command", success=False)
        elif name == "name" and options.fault == "odd-name":
            answer(ident, "Fake\x1b[31m\nEngine\x07")
        elif name == "name":
            answer(ident, "Fake")
        elif name == "version":
            answer(ident, "1")
        elif name == "play" and options.fault == "refuse":
            answer(ident, "illegal move", success=False)
        elif name == "final_status_list" and command[1:] == ["dead"]:
            answer(ident, dead_lists[min(dead_asked, len(dead_lists) - 1)])
            dead_asked += 1
        elif name == "kgs-genmove_cleanup":
            answer(ident, cleanup.pop(0) if cleanup else "pass")
        elif name == "final_score":
            answer(ident, options.score)
        elif name == "fixed_handicap":
            answer(ident, options.handicap)
        elif name == "genmove":
            genmoves += 1
            faulty = genmoves >= options.at
            if options.fault == "stderr":
                sys.stderr.write("x" * options.bytes)
                sys.stderr.flush()
            if not faulty or options.fault in ("none", "refuse", "stderr", "stay"):
                answer(ident, moves.pop(0) if moves else "pass")
            elif options.fault == "garbage":
                answer(ident, "banana")
            elif options.fault == "unframed":
                sys.stdout.write("thinking very hard\n\n")
                sys.stdout.flush()
            elif options.fault == "wrong-id":
                answer(str(int(ident or "0") + 1), "pass")
            elif options.fault == "die":
                sys.exit(3)
            elif options.fault == "sleep":
                time.sleep(options.seconds)
                answer(ident, "pass")
            elif options.fault == "resign":
                answer(ident, "resign")
            elif options.fault == "move":
                answer(ident, options.move)
            elif options.fault == "huge":
                answer(ident, "x" * options.bytes)
            elif options.fault == "endless":
                sys.stdout.write(f"={ident} pass\n")
                while True:
                    sys.stdout.write("x\n" * 4096)
            elif options.fault == "deaf":
                answer_without_end()
            elif options.fault == "raw":
                sys.stdout.write(f"{options.move}\n\n")
                sys.stdout.flush()
        else:
            answer(ident, "")


if __name__ == "__main__":
    main()
