"""The native core mcts_ai._core called directly, past the package's checks: every bad call
raises TypeError or ValueError with a message, and none crashes the interpreter.

The calls run in one child interpreter, which says which call it is about to make, so that a
crash names the call that crashed.
"""

from __future__ import annotations

import subprocess
import sys

# (call, exception, words of its message) on a fresh 9x9 game g, as _core takes its arguments:
# points are engine indices y*n + x, PASS (-1) a pass.
BAD_CALLS = [
    ("_core.Game(0, 7.0)", "ValueError", "size must be 1 to 25"),
    ("_core.Game(26, 7.0)", "ValueError", "size must be 1 to 25"),
    ("_core.Game(-9, 7.0)", "ValueError", "size must be 1 to 25"),
    ("_core.Game(2**31, 7.0)", "TypeError", "incompatible"),
    ("_core.Game(9, float('nan'))", "ValueError", "komi"),
    ("_core.Game(9, 6.25)", "ValueError", "komi"),
    ("_core.Game('9', 7.0)", "TypeError", "incompatible"),
    ("g.genmove(7, 1, 10)", "ValueError", "colour must be 1"),
    ("g.genmove(0, 0)", "ValueError", "colour must be 1"),
    ("g.genmove(-1, 5, 10)", "ValueError", "colour must be 1"),
    ("g.genmove(1, 11)", "ValueError", "level"),
    ("g.genmove(1, -1)", "ValueError", "level"),
    ("g.genmove(1, 1, -5)", "ValueError", "playouts"),
    ("g.genmove(1, 1, 0, float('inf'))", "ValueError", "seconds"),
    ("g.genmove(1, 1, 10, 0.0, 0)", "ValueError", "threads"),
    ("g.genmove(1, 1, 10, 0.0, 65)", "ValueError", "threads"),
    ("g.genmove(1, 1, 10, 0.0, 1, -1)", "TypeError", "incompatible"),
    ("g.genmove(1, 1, 10, 0.0, 1, 0, float('nan'))", "ValueError", "resign"),
    ("g.ownership(1, 0, -1.0)", "ValueError", "seconds"),
    ("g.dead_stones(1, 0, 0.0, 1000)", "ValueError", "threads"),
    ("g.final_score(99)", "ValueError", "level"),
    ("g.play(7, 3)", "ValueError", "colour must be 1"),
    ("g.play(0, -1)", "ValueError", "colour must be 1"),
    ("g.check(3, 0)", "ValueError", "colour must be 1"),
    ("g.legal_points(-2)", "ValueError", "colour must be 1"),
    ("g.play(1, 2**40)", "TypeError", "incompatible"),
    ("g.to_sgf(1, '', '', '')", "TypeError", "incompatible"),
    ("g.to_sgf('\\ud800', '', '', '')", "ValueError", "black must be text that UTF-8"),
    ("g.to_sgf('', '', '', 'B+\\udfff')", "ValueError", "result must be text that UTF-8"),
    ("_core.Game.from_sgf('(;SZ[9]C[\\ud800])')", "ValueError", "lone surrogate at index 9"),
    ("_core.Game.from_sgf(b'(;SZ[9])')", "TypeError", "incompatible"),
    ("_core.Game.from_sgf('(;SZ[30])')", "ValueError", "line 1"),
    ("_core.parse_vertex('A1', 0)", "ValueError", "size must be 1 to 25"),
    ("_core.parse_vertex('A1', 100)", "ValueError", "size must be 1 to 25"),
    ("_core.parse_vertex('\\udc80', 9)", "ValueError", "a vertex must be text"),
    ("_core.format_vertex(5, 0)", "ValueError", "size must be 1 to 25"),
    ("_core.format_vertex(-7, 9)", "ValueError", "neither the pass nor on"),
    ("_core.format_vertex(81, 9)", "ValueError", "neither the pass nor on"),
    ("_core.format_vertex(2**31 - 1, 25)", "ValueError", "neither the pass nor on"),
    ("_core.best_move(np.zeros(4, np.int32), np.zeros(4, np.int32), 3, 1, 0)", "ValueError",
     "size * size"),
    ("_core.best_move(np.zeros(9, np.int32), np.zeros(9, np.int32), 0, 1, 0)", "ValueError",
     "size * size"),
    ("_core.best_move(np.zeros(9, np.int32), np.zeros(9, np.int32), 3, 1, -1)", "TypeError",
     "incompatible"),
]

# The child: runs each call on a fresh game, printing the call before it and the exception's
# type and message after it ("none" when it raised nothing).
CHILD = r"""
import sys
import numpy as np
from mcts_ai import _core

for line in sys.stdin.read().splitlines():
    print("call", line, flush=True)
    g = _core.Game(9, 7.0)
    try:
        eval(line)
        print("none", flush=True)
    except Exception as error:
        print(type(error).__name__, str(error).splitlines()[0], flush=True)
    assert g.moves() == [], line
"""


def test_bad_calls_into_the_core_raise_and_never_crash():
    calls = [call for call, _, _ in BAD_CALLS]
    done = subprocess.run([sys.executable, "-c", CHILD], input="\n".join(calls),
                          capture_output=True, text=True, timeout=300)
    lines = done.stdout.splitlines()
    last = lines[-1] if lines else "(nothing)"
    assert done.returncode == 0, f"exit status {done.returncode} after {last!r}: {done.stderr}"
    answers = lines[1::2]
    assert len(answers) == len(BAD_CALLS), done.stdout
    for (call, error, words), answer in zip(BAD_CALLS, answers):
        assert answer.split(" ", 1)[0] == error, (call, answer)
        assert words in answer, (call, answer)


def test_good_calls_into_the_core_still_answer():
    from mcts_ai import _core

    game = _core.Game(9, 7.0)
    assert game.play(1, 40) == ""
    assert game.check(2, 40) != ""
    assert 40 not in game.legal_points(2)
    legal = game.legal_points(2)
    assert game.genmove(2, 0, 0, 0.0, 1, 7)[0] in legal + [_core.PASS]
    assert len(game.moves()) == 2
    assert _core.format_vertex(_core.PASS, 9) == "pass"
    assert _core.format_vertex(80, 9) == "J1"
    assert _core.parse_vertex("j1", 9) == 80
    assert _core.parse_vertex("pass", 25) == _core.PASS
    text = game.to_sgf("Ann", "", "", "")
    assert _core.Game.from_sgf(text).moves() == game.moves()
