"""Ctrl-C during a search: SIGINT stops a tree search at once, raises KeyboardInterrupt and
leaves the game as it was, usable.

Each case runs in a child interpreter, sent SIGINT the way a terminal's Ctrl-C sends it, once
the child has said it is about to search. The searches are given a million seconds, so a child
that ends at all was stopped by the signal; the timeout of the wait is only there so that a
search that ignores it fails the test instead of hanging the suite.
"""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import time

import pytest

# The child: a game of a few moves, then the search named on its command line with no limit
# but a million seconds; it prints "searching" first, then what the interrupt left.
CHILD = r"""
import sys
import mcts_ai

game = mcts_ai.Game(9, 7.0)
for colour, point in ((1, "E5"), (2, "C3"), (1, "G7")):
    game.play(colour, point)
moves, board = game.moves, game.board.copy()
search = dict(level=5, seconds=1e6, threads=int(sys.argv[2]))
calls = {
    "genmove": lambda: game.genmove(mcts_ai.WHITE, **search),
    "ownership": lambda: game.ownership(**search),
    "dead_stones": lambda: game.dead_stones(**search),
    "final_score": lambda: game.final_score(**search),
}
print("searching", flush=True)
try:
    calls[sys.argv[1]]()
    print("not interrupted", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
print("unchanged" if game.moves == moves and (game.board == board).all() else "changed",
      flush=True)
found = game.genmove(mcts_ai.WHITE, level=1, playouts=200, seed=5)
print("played" if len(game.moves) == len(moves) + 1 and found.move is not None else "not played",
      flush=True)
"""

# The longest a child may take once signalled: far beyond the interrupt's latency, which the
# docs give, and far below the search's million seconds.
HANG_GUARD_SECONDS = 60


@pytest.mark.parametrize(
    "call, threads",
    [("genmove", 1), ("genmove", 4), ("ownership", 1), ("dead_stones", 2), ("final_score", 1)],
)
def test_sigint_stops_a_search_and_leaves_the_game(call, threads):
    child = subprocess.Popen(
        [sys.executable, "-c", CHILD, call, str(threads)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        assert child.stdout.readline() == "searching\n"
        # Time for the child to be inside the search: the signal is meant for the search, and
        # the search would go on for a million seconds.
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=HANG_GUARD_SECONDS)
    finally:
        child.kill()
        child.wait()
    assert child.returncode == 0, err
    assert out.split() == ["interrupted", "unchanged", "played"], err


def test_a_handler_that_does_not_raise_lets_the_search_finish():
    # A SIGINT handler of the program's own that raises nothing: the search is not stopped and
    # its move is played.
    code = r"""
import os, signal, threading
import mcts_ai

seen = []
signal.signal(signal.SIGINT, lambda number, frame: seen.append(number))
game = mcts_ai.Game(9)
threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
found = game.genmove(mcts_ai.BLACK, level=1, playouts=20000, seed=3)
again = mcts_ai.Game(9).genmove(mcts_ai.BLACK, level=1, playouts=20000, seed=3)
print(len(game.moves), found.playouts >= 20000, found.move == again.move, seen)
"""
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=HANG_GUARD_SECONDS, env=dict(os.environ))
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["1", "True", "True", f"[{int(signal.SIGINT)}]"]
