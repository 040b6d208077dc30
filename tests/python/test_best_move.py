"""mcts_ai.best_move: the exact search's answers, its inputs and its errors."""

from __future__ import annotations

import subprocess
import sys
import textwrap

import numpy as np
import pytest

import mcts_ai
from conftest import ascii_board

MIDDLE_GAME = ascii_board(
    """
    . . . . . . . . .
    . . X O . . . . .
    . . X O . O . . .
    . X . . O . . . .
    . . X O . . X . .
    . . . X O . . . .
    . . O . X . . . .
    . . . . . . . . .
    . . . . . . . . .
    """
)

SMALL = ascii_board(
    """
    . . . . .
    . X O . .
    . . X O .
    . . . . .
    . . . . .
    """
)

# White has just taken a stone at the top-left ko; black's only legal move is the retake
# at (0, 2), which recreates the position before white's move.
KO_BEFORE = ascii_board(
    """
    O O O O
    O O . X
    X O X X
    . X X X
    """
)
KO_NOW = ascii_board(
    """
    O O O O
    O O . X
    . O X X
    O X X X
    """
)


def has_single_point_eye(board: np.ndarray) -> bool:
    """True when an empty point's neighbours are all of one colour: the game library's level 0
    asks the engine again rather than fill its own such eye, so seeded answers agree with it only
    on boards without them."""
    n = board.shape[0]
    for y in range(n):
        for x in range(n):
            if board[y, x]:
                continue
            around = {board[b, a] for a, b in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1))
                      if 0 <= a < n and 0 <= b < n}
            if len(around) == 1 and 0 not in around:
                return True
    return False


@pytest.mark.parametrize("board", [np.zeros((9, 9), np.int32), MIDDLE_GAME, SMALL],
                         ids=["empty", "middle_game", "small"])
@pytest.mark.parametrize("player", [mcts_ai.BLACK, mcts_ai.WHITE])
def test_seeded_answers_are_the_game_library_level_0_first_answers(board, player, c_game):
    assert not has_single_point_eye(board)
    n = board.shape[0]
    for seed in (1, 7, 2**64 - 1):
        game = c_game(n, 0.0, board)
        point, _, playouts, _ = game.genmove(player, level=0, playouts=0, seed=seed)
        assert playouts == 225, "level 0 asked the engine more than once"
        assert mcts_ai.best_move(board, player=player, seed=seed) == (point % n, point // n)


def test_a_seeded_call_repeats_and_seeds_differ():
    answers = {mcts_ai.best_move(MIDDLE_GAME, seed=seed) for seed in range(1, 21)}
    assert len(answers) > 1
    for seed in (3, 11):
        first = mcts_ai.best_move(MIDDLE_GAME, seed=seed)
        mcts_ai.best_move(MIDDLE_GAME)  # an unseeded call between them changes nothing
        assert mcts_ai.best_move(MIDDLE_GAME, seed=seed) == first


def test_unseeded_answers_are_empty_points_as_the_c_function_gives(engine_library):
    n = MIDDLE_GAME.shape[0]
    cells = np.ascontiguousarray(MIDDLE_GAME, dtype=np.int32)
    pointer = cells.ctypes.data
    for _ in range(5):
        c_point = engine_library.get_best_move(pointer, pointer, n, 0, 2)
        assert MIDDLE_GAME.flat[c_point] == 0
        x, y = mcts_ai.best_move(MIDDLE_GAME, player=mcts_ai.WHITE)
        assert MIDDLE_GAME[y, x] == 0


@pytest.mark.parametrize(
    "convert",
    [
        lambda b: b.tolist(),
        lambda b: b.astype(np.int8),
        lambda b: b.astype(np.uint8),
        lambda b: b.astype(np.int64),
        lambda b: np.asfortranarray(b),
        lambda b: np.pad(b, 1)[1:-1, 1:-1],  # a view that is not contiguous
    ],
    ids=["nested_list", "int8", "uint8", "int64", "fortran", "strided_view"],
)
def test_every_integer_board_form_gives_the_same_answer(convert):
    expected = mcts_ai.best_move(MIDDLE_GAME, seed=5)
    assert mcts_ai.best_move(convert(MIDDLE_GAME), convert(MIDDLE_GAME), seed=5) == expected


def test_the_ko_reference_forbids_the_retake():
    assert mcts_ai.best_move(KO_NOW, player=mcts_ai.BLACK, seed=1) == (0, 2)
    assert mcts_ai.best_move(KO_NOW, KO_BEFORE, mcts_ai.BLACK, seed=1) is None
    assert mcts_ai.best_move(KO_NOW, KO_BEFORE.tolist(), mcts_ai.BLACK) is None


@pytest.mark.parametrize(
    "board",
    [np.zeros((1, 1), np.int32), np.ones((3, 3), np.int32)],
    ids=["one_point_suicide", "full_board"],
)
def test_no_legal_move_is_none(board):
    assert mcts_ai.best_move(board) is None
    assert mcts_ai.best_move(board, seed=9) is None


EMPTY = np.zeros((5, 5), np.int32)


@pytest.mark.parametrize(
    "arguments, keywords, error, message",
    [
        ((np.zeros((3, 4), np.int32),), {}, ValueError, "square"),
        ((np.zeros(9, np.int32),), {}, ValueError, "square"),
        ((np.zeros((2, 2, 2), np.int32),), {}, ValueError, "square"),
        ((np.zeros((0, 0), np.int32),), {}, ValueError, "1 to 32767"),
        # The engine would stop the process from 32768 up; a broadcast view holds no cells.
        ((np.broadcast_to(np.int32(0), (32768, 32768)),), {}, ValueError, "1 to 32767"),
        ((np.full((3, 3), 3),), {}, ValueError, "cells must be 0"),
        ((np.full((3, 3), -1),), {}, ValueError, "cells must be 0"),
        ((np.zeros((3, 3), np.float64),), {}, TypeError, "integers"),
        ((np.zeros((3, 3), bool),), {}, TypeError, "integers"),
        (([[0, 1], [2]],), {}, ValueError, ""),
        ((EMPTY, np.zeros((4, 4), np.int32)), {}, ValueError, "previous must have"),
        ((EMPTY, np.full((5, 5), 7)), {}, ValueError, "previous cells"),
        ((EMPTY, None, 3), {}, ValueError, "colour"),
        ((EMPTY, None, 0), {}, ValueError, "colour"),
        ((EMPTY, None, "red"), {}, ValueError, "colour"),
        ((EMPTY, None, 1.0), {}, TypeError, "colour"),
        ((EMPTY,), {"seed": 0}, ValueError, "seed"),
        ((EMPTY,), {"seed": -1}, ValueError, "seed"),
        ((EMPTY,), {"seed": 2**64}, ValueError, "seed"),
        ((EMPTY,), {"seed": 1.5}, TypeError, "seed"),
    ],
    ids=lambda value: None,
)
def test_bad_arguments_raise_with_a_message(arguments, keywords, error, message):
    with pytest.raises(error, match=message):
        mcts_ai.best_move(*arguments, **keywords)


def test_colour_names_are_accepted():
    assert mcts_ai.best_move(SMALL, player="white", seed=2) == mcts_ai.best_move(
        SMALL, player=mcts_ai.WHITE, seed=2)


# Run in an interpreter of its own under an address-space limit a little above what it maps
# once the board is made, so that the search's storage for the board cannot be had.
_BEYOND_MEMORY = textwrap.dedent(
    """
    import resource
    import sys
    import numpy as np
    import mcts_ai

    board = np.zeros((3000, 3000), dtype=np.int32)
    with open("/proc/self/status") as status:
        mapped = next(int(line.split()[1]) for line in status if line.startswith("VmSize:"))
    limit = (mapped << 10) + (400 << 20)
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    seed = None if sys.argv[1] == "none" else int(sys.argv[1])
    try:
        mcts_ai.best_move(board, seed=seed)
        print("answered")
    except MemoryError:
        print("MemoryError")
    print(mcts_ai.best_move(np.zeros((9, 9), dtype=np.int32), seed=seed) is not None)
    """
)


@pytest.mark.parametrize("seed", ["none", "7"])
def test_a_board_beyond_the_memory_left_raises_memory_error(seed):
    """The search of a 3000x3000 board that cannot get its storage raises MemoryError instead
    of ending the interpreter, which then answers a small board."""
    done = subprocess.run([sys.executable, "-c", _BEYOND_MEMORY, seed], capture_output=True,
                          text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["MemoryError", "True"]
