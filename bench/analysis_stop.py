#!/usr/bin/env python3
"""Measures how soon mcts-gtp ends an analysis once the next command arrives.

usage: bench/analysis_stop.py MCTS_GTP [SIZE] [THREADS] [TRIALS]

Starts `lz-analyze` with an interval of 10 centiseconds on a board with a few stones, lets it
run a random 0.2 to 1 s, sends `name`, and times the moment the analysis's closing blank line
arrives. Prints the median and the worst of the trials in milliseconds.
"""

import random
import statistics
import subprocess
import sys
import time


def main() -> int:
    program = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    threads = sys.argv[3] if len(sys.argv) > 3 else "1"
    trials = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    engine = subprocess.Popen([program, "--threads", threads], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True, bufsize=1)
    assert engine.stdin is not None and engine.stdout is not None

    def send(command: str) -> None:
        assert engine.stdin is not None
        engine.stdin.write(command + "\n")
        engine.stdin.flush()

    def response() -> None:
        assert engine.stdout is not None
        while engine.stdout.readline() not in ("\n", ""):
            pass

    for command in (f"boardsize {size}", "play b D4", "play w C3", "play b E5"):
        send(command)
        response()
    delays = []
    for _ in range(trials):
        send("lz-analyze 10")
        time.sleep(random.uniform(0.2, 1.0))
        start = time.monotonic()
        send("name")
        response()  # the analysis's lines, to its blank line
        delays.append(1000.0 * (time.monotonic() - start))
        response()  # name's
    send("quit")
    response()
    engine.wait()
    print(f"{size}x{size}, {threads} thread(s), {trials} trials: median "
          f"{statistics.median(delays):.1f} ms, worst {max(delays):.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
