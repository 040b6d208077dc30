"""Python threads searching at once: playouts per second of Game.genmove on one Python thread
and on several at once (each its own game, one search thread each), and the ratio. The GIL is
released during the searches, so the threads' searches run in parallel.

usage: /usr/bin/python3 bench/python_threads.py [--build build] [--threads 4]
                                                [--playouts 30000] [--rounds 3]
"""

from __future__ import annotations

import argparse
import statistics
import sys
import threading
import time
from pathlib import Path
from typing import List


def playouts_per_second(threads: int, playouts: int) -> float:
    """All threads' playouts over the wall-clock time from their start to the last one's end,
    each thread running one genmove of `playouts` playouts on an empty 9x9 game."""
    import mcts_ai

    games = [mcts_ai.Game(9) for _ in range(threads)]
    counts: List[int] = [0] * threads
    barrier = threading.Barrier(threads + 1)

    def search(index: int) -> None:
        barrier.wait()
        found = games[index].genmove(mcts_ai.BLACK, level=1, playouts=playouts, threads=1)
        counts[index] = found.playouts

    workers = [threading.Thread(target=search, args=(i,)) for i in range(threads)]
    for worker in workers:
        worker.start()
    barrier.wait()
    start = time.perf_counter()
    for worker in workers:
        worker.join()
    return sum(counts) / (time.perf_counter() - start)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--threads", type=int, default=4)
    parser.add_argument("--playouts", type=int, default=30000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    sys.path.insert(0, str(args.build.resolve() / "python"))

    playouts_per_second(1, args.playouts // 10)  # warm up
    one: List[float] = []
    many: List[float] = []
    for _ in range(args.rounds):
        one.append(playouts_per_second(1, args.playouts))
        many.append(playouts_per_second(args.threads, args.playouts))
    single, parallel = statistics.median(one), statistics.median(many)
    print(f"genmove, level 1, {args.playouts} playouts a search, medians of {args.rounds} rounds")
    print(f"  1 Python thread:  {single:10.0f} playouts/s")
    print(f"  {args.threads} Python threads: {parallel:10.0f} playouts/s")
    print(f"  ratio: {parallel / single:.2f}")


if __name__ == "__main__":
    main()
