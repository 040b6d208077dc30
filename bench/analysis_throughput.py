"""mcts-analysis's throughput: 19x19 positions analysed per second at maxVisits 1000, over
positions spread through one game, with T threads as T positions at once (--analysis-threads
T) and as one position on T search threads (--threads T); and a query's overhead against the
same searches through the C game library (a game made, its moves played, and the same search
of 1000 playouts on one thread, mcts_game_ownership's, through ctypes), one position at a time.

usage: /usr/bin/python3 bench/analysis_throughput.py [--build build] [--positions 56]
                                                     [--threads 1,4,14]
"""

from __future__ import annotations

import argparse
import ctypes
import json
import resource
import subprocess
import sys
import time
from pathlib import Path
from typing import Any, Dict, List, Tuple

SIZE = 19
VISITS = 1000
VERTEX_COLUMNS = "ABCDEFGHJKLMNOPQRST"


def vertex(point: int) -> str:
    return "pass" if point < 0 else f"{VERTEX_COLUMNS[point % SIZE]}{SIZE - point // SIZE}"


def game_moves(build: Path, count: int) -> List[Tuple[int, int]]:
    """A 19x19 game of `count` moves, level 0 against itself from a fixed seed."""
    sys.path.insert(0, str(build.resolve() / "python"))
    import mcts_ai

    game = mcts_ai.Game(size=SIZE, komi=7.5)
    moves: List[Tuple[int, int]] = []
    colour = mcts_ai.BLACK
    for k in range(count):
        result = game.genmove(colour, level=0, seed=k + 1)
        x, y = result.move if result.move is not None else (-1, -1)
        moves.append((colour, -1 if x < 0 else y * SIZE + x))
        colour = mcts_ai.WHITE if colour == mcts_ai.BLACK else mcts_ai.BLACK
    return moves


def query(moves: List[Tuple[int, int]], turns: List[int]) -> Dict[str, Any]:
    return {"id": "bench", "rules": "chinese", "komi": 7.5, "boardXSize": SIZE,
            "boardYSize": SIZE, "maxVisits": VISITS, "analyzeTurns": turns,
            "moves": [["B" if c == 1 else "W", vertex(p)] for c, p in moves]}


def children_cpu() -> float:
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def analysis_rate(program: Path, asked: Dict[str, Any], options: List[str]) -> Tuple[float, float]:
    """Positions per second (the query's turns over the wall time from sending to the last) and
    CPU milliseconds per position."""
    cpu = children_cpu()
    start = time.perf_counter()
    run = subprocess.run([str(program), "--seed", "1", *options], input=json.dumps(asked) + "\n",
                         capture_output=True, text=True, check=True)
    seconds = time.perf_counter() - start
    finals = [line for line in run.stdout.splitlines() if '"isDuringSearch":false' in line]
    assert len(finals) == len(asked["analyzeTurns"]), run.stdout[:500]
    return len(finals) / seconds, 1000 * (children_cpu() - cpu) / len(finals)


class Settings(ctypes.Structure):
    _fields_ = [("size", ctypes.c_uint32), ("level", ctypes.c_int32),
                ("playouts", ctypes.c_int64), ("seconds", ctypes.c_double),
                ("threads", ctypes.c_int32), ("seed", ctypes.c_uint64),
                ("resign_below", ctypes.c_double), ("max_tree_bytes", ctypes.c_int64)]


def library_seconds(build: Path, moves: List[Tuple[int, int]],
                    turns: List[int]) -> Tuple[float, float, float, float]:
    """Seconds per position through the C game library, each position a game of its own made
    and its moves played: (all of it with the search; the search alone; genmove alone; the CPU
    seconds of all of it with the search). The
    search is mcts_game_ownership's, the same tree search of the colour to move with 1000
    playouts that a query runs; genmove's adds its choice of the move at the end of a game."""
    library = ctypes.CDLL(str(build / "src" / "libmcts_ai_game.so"))
    library.mcts_game_create.argtypes = [ctypes.c_int32, ctypes.c_double, ctypes.c_void_p]
    settings = Settings()
    library.mcts_game_settings_init(ctypes.byref(settings))
    settings.level, settings.playouts, settings.seed, settings.resign_below = 1, VISITS, 1, 0
    ownership = (ctypes.c_float * (SIZE * SIZE))()
    whole = search = generated = cpu = 0.0
    for turn in turns:
        for asked in ("ownership", "genmove"):
            cpu_start = time.process_time()
            start = time.perf_counter()
            game = ctypes.c_void_p()
            library.mcts_game_create(SIZE, ctypes.c_double(7.5), ctypes.byref(game))
            for colour, point in moves[:turn]:
                library.mcts_game_play(game, colour, point)
            searched = time.perf_counter()
            if asked == "ownership":
                library.mcts_game_ownership(game, ctypes.byref(settings), ownership,
                                            ctypes.c_int64(SIZE * SIZE))
            else:
                colour = 1 if turn == 0 else 3 - moves[turn - 1][0]
                library.mcts_game_genmove(game, colour, ctypes.byref(settings), None)
            done = time.perf_counter()
            library.mcts_game_destroy(game)
            if asked == "ownership":
                whole += done - start
                search += done - searched
                cpu += time.process_time() - cpu_start
            else:
                generated += done - searched
    count = len(turns)
    return whole / count, search / count, generated / count, cpu / count


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--positions", type=int, default=56)
    parser.add_argument("--threads", default="1,4,14")
    args = parser.parse_args()
    program = args.build / "tools" / "mcts-analysis"
    moves = game_moves(args.build, 2 * args.positions)
    turns = list(range(0, 2 * args.positions, 2))
    asked = query(moves, turns)
    print(f"{len(turns)} positions of one 19x19 game (turns 0 to {turns[-1]}), maxVisits {VISITS}")
    print("threads  T positions at once, 1 thread each   1 position at once on T threads")
    print("         positions/s  CPU ms/position          positions/s  CPU ms/position")
    for threads in (int(t) for t in args.threads.split(",")):
        at_once, at_once_cpu = analysis_rate(program, asked, ["--analysis-threads", str(threads)])
        threaded, threaded_cpu = analysis_rate(program, asked, ["--threads", str(threads)])
        print(f"{threads:7d}  {at_once:11.2f}  {at_once_cpu:15.1f}          {threaded:11.2f}  "
              f"{threaded_cpu:15.1f}")
    whole, search, generated, library_cpu = library_seconds(args.build, moves, turns)
    rate, analysis_cpu = analysis_rate(program, asked, [])
    one = 1.0 / rate
    print(f"one position at a time on one thread: mcts-analysis {1000 * one:.1f} ms a position "
          f"(process start included); the C library {1000 * whole:.1f} ms with the game made, "
          f"{1000 * search:.1f} ms the search alone (genmove {1000 * generated:.1f} ms)")
    fixed = dict(asked, maxVisits=1)
    fixed_cpu = analysis_rate(program, fixed, [])[1]
    print(f"the fixed cost of a position (maxVisits 1: the query read, the game replayed, one "
          f"playout, the response written): {fixed_cpu:.2f} CPU ms, process start included")
    print(f"the JSON query's overhead: {100 * (one - whole) / whole:+.1f} % in wall time over "
          f"the library's whole call; in CPU time, {analysis_cpu:.1f} ms against "
          f"{1000 * library_cpu:.1f} ms: {100 * (analysis_cpu / (1000 * library_cpu) - 1):+.1f} %")


if __name__ == "__main__":
    main()
