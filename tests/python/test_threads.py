"""Searches release the GIL: another Python thread keeps running during one, and games on
several threads search at once."""

from __future__ import annotations

import threading
import time
from typing import Callable, List

import numpy as np
import pytest

import mcts_ai


def count_rate_during(search: Callable[[], object]) -> float:
    """How many times a second a Python thread counted while search ran on this thread: it
    starts counting before the search and stops as the search returns."""
    started = threading.Event()
    done = threading.Event()
    counts: List[int] = [0]

    def count() -> None:
        started.set()
        while not done.is_set():
            counts[0] += 1

    counter = threading.Thread(target=count)
    counter.start()
    started.wait()
    before, start = counts[0], time.perf_counter()
    search()
    during, seconds = counts[0] - before, time.perf_counter() - start
    done.set()
    counter.join()
    return during / seconds


def a_call_waiting_for_a_busy_game() -> None:
    """One thread searches a game while another asks it for its score, waiting for the
    search to end."""
    game = mcts_ai.Game(9)
    searching = threading.Thread(
        target=lambda: game.genmove(mcts_ai.BLACK, level=1, playouts=60000, seed=1))
    searching.start()
    time.sleep(0.05)  # the search has the game by now: the score waits for it
    waiting = threading.Thread(target=game.score)
    waiting.start()
    searching.join()
    waiting.join()


@pytest.mark.parametrize(
    "search",
    [
        lambda: mcts_ai.Game(9).genmove(mcts_ai.BLACK, level=1, playouts=20000, seed=1),
        lambda: mcts_ai.Game(9).ownership(level=1, playouts=20000, seed=1),
        lambda: mcts_ai.Game(9).dead_stones(level=1, playouts=20000, seed=1),
        lambda: mcts_ai.Game(9).final_score(level=1, playouts=20000, seed=1),
        lambda: [mcts_ai.best_move(np.zeros((19, 19), np.int32)) for _ in range(20)],
        a_call_waiting_for_a_busy_game,
    ],
    ids=["genmove", "ownership", "dead_stones", "final_score", "best_move", "waiting_call"],
)
def test_a_python_thread_runs_during_a_search(search):
    # A call that holds the GIL lets the counter run only between its own bytecodes, of which
    # a native search has none: the counter then manages about a fiftieth of its free rate
    # (as during sum(range(...))). Released, it counts as freely as during a sleep.
    free_rate = count_rate_during(lambda: time.sleep(0.2))
    assert count_rate_during(search) > free_rate / 5


def test_threads_share_one_game_one_call_at_a_time():
    game = mcts_ai.Game(9)
    errors: List[BaseException] = []

    def move() -> None:
        try:
            game.genmove(game.to_move, level=1, playouts=300)
        except BaseException as error:  # noqa: BLE001 - reported below
            errors.append(error)

    threads = [threading.Thread(target=move) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not errors
    assert len(game.moves) == 4
    assert int((game.board != 0).sum()) == 4


def test_seeded_best_move_repeats_on_every_thread():
    board = np.zeros((9, 9), np.int32)
    expected = mcts_ai.best_move(board, seed=42)
    answers: List[object] = []

    def ask() -> None:
        answers.extend(mcts_ai.best_move(board, seed=42) for _ in range(3))

    threads = [threading.Thread(target=ask) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert answers == [expected] * 12
