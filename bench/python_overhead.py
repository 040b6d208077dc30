"""the cost of calling the exact search from Python: mcts_ai.best_move against get_best_move
of libmcts_ai.so called in a timing loop through ctypes, on the same 9x9 positions, in
interleaved rounds; the medians per call and the Python call's overhead over the C call.

usage: /usr/bin/python3 bench/python_overhead.py [--build build] [--calls 300] [--rounds 7]
"""

from __future__ import annotations

import argparse
import ctypes
import statistics
import sys
import time
from pathlib import Path
from typing import Callable, Dict, List

import numpy as np

ROWS = {
    "empty": ["." * 9] * 9,
    "middle_game": [
        ".........",
        "..XO.....",
        "..XO.O...",
        ".X..O....",
        "..XO..X..",
        "...XO....",
        "..O.X....",
        ".........",
        ".........",
    ],
}


def board_of(rows: List[str]) -> np.ndarray:
    return np.array([[".XO".index(c) for c in row] for row in rows], dtype=np.int32)


def per_call(call: Callable[[], object], calls: int) -> float:
    """Seconds per call over `calls` calls."""
    start = time.perf_counter()
    for _ in range(calls):
        call()
    return (time.perf_counter() - start) / calls


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--calls", type=int, default=300)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    sys.path.insert(0, str(args.build.resolve() / "python"))
    import mcts_ai

    library = ctypes.CDLL(str(args.build / "src" / "libmcts_ai.so"))
    library.get_best_move.restype = ctypes.c_int32
    print(f"{args.rounds} rounds of {args.calls} calls each, medians per call")
    for name, rows in ROWS.items():
        board = board_of(rows)
        pointer = board.ctypes.data_as(ctypes.POINTER(ctypes.c_int32))
        as_list = board.tolist()
        calls: Dict[str, Callable[[], object]] = {
            "C get_best_move (ctypes)": lambda: library.get_best_move(pointer, pointer, 9, 0, 1),
            "mcts_ai.best_move (NumPy)": lambda: mcts_ai.best_move(board),
            "mcts_ai.best_move (list)": lambda: mcts_ai.best_move(as_list),
            "mcts_ai.best_move (seeded)": lambda: mcts_ai.best_move(board, seed=1),
        }
        for call in calls.values():  # warm up: the threads' contexts, the caches
            per_call(call, 20)
        times: Dict[str, List[float]] = {label: [] for label in calls}
        for _ in range(args.rounds):
            for label, call in calls.items():
                times[label].append(per_call(call, args.calls))
        c_time = statistics.median(times["C get_best_move (ctypes)"])
        print(f"\n{name}:")
        for label, measured in times.items():
            median = statistics.median(measured)
            overhead = (median / c_time - 1) * 100
            print(f"  {label:28s} {median * 1e6:8.1f} us   {overhead:+6.2f} %")


if __name__ == "__main__":
    main()
