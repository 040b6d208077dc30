"""mcts_ai.Game: the rules, the engine's moves against the C game library, scores and SGF."""

from __future__ import annotations

import os
import subprocess

import numpy as np
import pytest

import mcts_ai
from conftest import ascii_board

OPENING = [(mcts_ai.BLACK, "E5"), (mcts_ai.WHITE, (2, 2)), (mcts_ai.BLACK, "c3"),
           (mcts_ai.WHITE, None), (mcts_ai.BLACK, (6, 6))]


def index_of(point, size):
    return -1 if point is None else point[1] * size + point[0]


@pytest.mark.parametrize(
    "level, playouts", [(0, None), (1, 300), (3, 200)], ids=["exact", "tree", "tree_level_3"]
)
def test_genmove_agrees_with_the_c_game_library(level, playouts, c_game):
    game = mcts_ai.Game(9, 6.5)
    reference = c_game(9, 6.5)
    for colour, point in OPENING:
        game.play(colour, point)
        reference.play(colour, index_of(game.moves[-1][1], 9))
    for turn in range(4):
        colour = game.to_move
        found = game.genmove(colour, level=level, playouts=playouts, threads=1, seed=17)
        point, win_rate, count, candidates = reference.genmove(colour, level, playouts or 0, 17)
        assert index_of(found.move, 9) == point
        assert found.playouts == count
        assert found.win_rate == pytest.approx(win_rate, abs=1e-6)
        assert [(index_of(c.move, 9), c.visits) for c in found.candidates] == [
            (p, v) for p, v, _, _, _ in candidates]
        for mine, theirs in zip(found.candidates, candidates):
            assert mine.win_rate == pytest.approx(theirs[2], abs=1e-6)
            assert mine.prior == pytest.approx(theirs[3], abs=1e-6)
            assert [index_of(q, 9) for q in mine.principal_variation][:64] == theirs[4]
        assert level > 0 or (found.candidates == () and found.win_rate == 0.5)


def test_genmove_reports_its_search_and_plays_the_move():
    game = mcts_ai.Game(9)
    found = game.genmove(mcts_ai.BLACK, level=1, playouts=400, seed=3)
    assert game.moves == ((mcts_ai.BLACK, found.move),)
    assert found.playouts >= 400 and found.seconds > 0
    assert 0.0 <= found.win_rate <= 1.0
    assert found.candidates[0].move == found.move
    assert found.candidates[0].principal_variation[0] == found.move
    visits = [c.visits for c in found.candidates]
    assert visits == sorted(visits, reverse=True)
    with pytest.raises(AttributeError):
        found.move = None  # type: ignore[misc]


# A lost game for black: white owns the board but two open rows black cannot live in.
LOST = ("(;FF[4]GM[1]SZ[7]KM[0.5]AW[ba][da][fa][ab][bb][cb][db][eb][fb][gb][ae][be][ce][de][ee]"
        "[fe][ge][bf][df][ff][dg])")


@pytest.mark.parametrize("resign_below, resigns", [(None, True), (0.3, True), (0, False)],
                         ids=["default", "given", "never"])
def test_genmove_resigns_a_lost_game_at_the_third_low_move(resign_below, resigns):
    game = mcts_ai.Game.from_sgf(LOST)
    for move in range(3):
        found = game.genmove(mcts_ai.BLACK, level=8, playouts=2000, seed=5,
                             resign_below=resign_below)
        assert found.win_rate < 0.1
        assert found.resigned == (resigns and move == 2)
        assert (found.move is None) == found.resigned
        assert len(game.moves) == 2 * move + (0 if found.resigned else 1)
        game.play(mcts_ai.WHITE, (2 * move, 0))  # white fills an eye of its own


def test_points_and_vertices_are_the_same_moves():
    game = mcts_ai.Game(9)
    game.play(mcts_ai.BLACK, "D4")
    game.play("white", (3, 2))
    game.play(mcts_ai.BLACK, "pass")
    assert game.moves == ((1, (3, 5)), (2, (3, 2)), (1, None))
    assert game.board[5, 3] == mcts_ai.BLACK and game.board[2, 3] == mcts_ai.WHITE
    assert mcts_ai.vertex_to_point("d4", 9) == (3, 5)
    assert mcts_ai.vertex_to_point("A9", 9) == (0, 0)
    assert mcts_ai.vertex_to_point("J1", 9) == (8, 8)
    assert mcts_ai.vertex_to_point("pass", 9) is None
    assert mcts_ai.point_to_vertex((3, 5), 9) == "D4"
    assert mcts_ai.point_to_vertex(None, 19) == "pass"
    for size in (1, 9, 19, 25):
        for x, y in ((0, 0), (size - 1, size - 1), (size // 2, 0)):
            assert mcts_ai.vertex_to_point(mcts_ai.point_to_vertex((x, y), size), size) == (x, y)


# A ko: black's move at (2, 1) takes white's stone at (1, 1), which white may not retake at once
# (the position would repeat), but may after an exchange elsewhere.
#   . X O . .
#   X O . O .
#   . X O . .
KO = [(1, (1, 0)), (2, (2, 0)), (1, (0, 1)), (2, (1, 1)), (1, (1, 2)), (2, (2, 2)), (1, (4, 4)),
      (2, (3, 1)), (1, (2, 1))]


@pytest.mark.parametrize(
    "moves, colour, point, reason",
    [
        ([(1, (4, 4))], 2, (4, 4), "holds a stone"),
        ([(1, (1, 0)), (1, (0, 1))], 2, (0, 0), "suicide"),
        (KO, 2, (1, 1), "repeats"),
        (KO + [(2, (4, 2)), (1, (4, 1))], 2, (1, 1), ""),
    ],
    ids=["occupied", "suicide", "ko_retake", "ko_after_an_exchange"],
)
def test_play_refuses_illegal_moves_with_the_reason(moves, colour, point, reason):
    game = mcts_ai.Game(5, 0.0)
    for c, p in moves:
        game.play(c, p)
    before = game.board.copy()
    if not reason:
        assert game.is_legal(colour, point)
        return
    assert not game.is_legal(colour, point)
    assert point not in game.legal_moves(colour)
    with pytest.raises(mcts_ai.IllegalMoveError, match=reason):
        game.play(colour, point)
    assert (game.board == before).all() and len(game.moves) == len(moves)


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda g: g.play(3, (0, 0)), ValueError, "colour"),
        (lambda g: g.play(1, (9, 0)), ValueError, "not on the"),
        (lambda g: g.play(1, (0, -1)), ValueError, "not on the"),
        (lambda g: g.play(1, "Z1"), ValueError, "no vertex"),
        (lambda g: g.play(1, "I5"), ValueError, "no vertex"),
        (lambda g: g.play(1, [0, 0]), TypeError, "a point is"),
        (lambda g: g.play(1, (0.5, 1)), TypeError, "x must be an integer"),
        (lambda g: g.undo(), ValueError, "no move"),
        (lambda g: g.genmove(1, level=11), ValueError, "level"),
        (lambda g: g.genmove(1, playouts=0), ValueError, "playouts"),
        (lambda g: g.genmove(1, seconds=-1.0), ValueError, "seconds"),
        (lambda g: g.genmove(1, seconds=float("nan")), ValueError, "seconds"),
        (lambda g: g.genmove(1, threads=0), ValueError, "threads"),
        (lambda g: g.genmove(1, threads=65), ValueError, "threads"),
        (lambda g: g.genmove(1, seed=0), ValueError, "seed"),
        (lambda g: g.genmove(1, resign_below=1.5), ValueError, "resign_below"),
        (lambda g: g.genmove(1, resign_below=-0.1), ValueError, "resign_below"),
        (lambda g: g.genmove(1, resign_below="0.1"), TypeError, "resign_below"),
        (lambda g: g.ownership(level=-1), ValueError, "level"),
        (lambda g: g.dead_stones(threads=True), TypeError, "threads"),
        (lambda g: g.to_sgf(black=3), TypeError, "black"),
        (lambda g: mcts_ai.vertex_to_point("D4", 26), ValueError, "size"),
    ],
    ids=lambda value: None,
)
def test_bad_arguments_raise_with_a_message(call, error, message):
    game = mcts_ai.Game(9)
    with pytest.raises(error, match=message):
        call(game)
    assert game.moves == ()


@pytest.mark.parametrize(
    "size, komi, error",
    [(0, 7.0, ValueError), (26, 7.0, ValueError), (9, float("inf"), ValueError),
     (9, 2e6, ValueError), (9.0, 7.0, TypeError), (9, "7", TypeError)],
)
def test_bad_games_are_refused(size, komi, error):
    with pytest.raises(error):
        mcts_ai.Game(size, komi)


def test_a_game_holds_at_most_ten_thousand_moves():
    game = mcts_ai.Game(2)
    for _ in range(10000):
        game.play(mcts_ai.BLACK, None)
    for call in (lambda: game.play(mcts_ai.WHITE, (0, 0)), lambda: game.play(mcts_ai.WHITE, None),
                 lambda: game.genmove(mcts_ai.WHITE, level=0)):
        with pytest.raises(ValueError, match="most moves"):
            call()
    assert not game.is_legal(mcts_ai.WHITE, None)
    assert len(game.moves) == 10000
    game.undo()
    game.genmove(mcts_ai.WHITE, level=0, seed=1)
    assert len(game.moves) == 10000


def test_undo_takes_back_the_capture():
    game = mcts_ai.Game(5, 0.0)
    for colour, point in KO[:-1]:
        game.play(colour, point)
    before = game.board.copy()
    game.play(*KO[-1])
    assert game.board[1, 1] == 0
    game.play(mcts_ai.WHITE, (4, 0))
    game.undo()
    game.undo()
    assert (game.board == before).all()
    assert game.to_move == mcts_ai.BLACK
    assert game.is_legal(mcts_ai.BLACK, (2, 1))


def test_the_board_is_a_read_only_snapshot():
    game = mcts_ai.Game(7)
    board = game.board
    assert board.shape == (7, 7) and np.issubdtype(board.dtype, np.integer)
    with pytest.raises(ValueError):
        board[0, 0] = 1
    game.play(1, (0, 0))
    assert board[0, 0] == 0 and game.board[0, 0] == 1


def test_legal_moves_leave_out_stones_and_suicide():
    game = mcts_ai.Game(3, 0.0)
    for point in ((1, 0), (0, 1)):
        game.play(mcts_ai.BLACK, point)
    assert (0, 0) not in game.legal_moves(mcts_ai.WHITE)
    assert (0, 0) in game.legal_moves(mcts_ai.BLACK)
    assert len(game.legal_moves(mcts_ai.BLACK)) == 7


# Black's area on the left, white's on the right, and a lone white stone at (1, 4) in black's.
ENDGAME = ascii_board(
    """
    . . X O . . . . .
    . . X O . . . . .
    . . X O . . . . .
    . . X O . . . . .
    . O X O . . . . .
    . . X O . . . . .
    . . X O . . . . .
    . . X O . . . . .
    . . X O . . . . .
    """
)


def test_scores_count_area_with_komi_and_without_dead_stones():
    game = mcts_ai.Game(5, 0.5)
    game.play(mcts_ai.BLACK, (2, 2))
    assert game.score() == 25 - 0.5
    game.play(mcts_ai.WHITE, (0, 0))
    assert game.score() == 0 - 0.5
    endgame = mcts_ai.Game.from_sgf(sgf_of(ENDGAME, komi=0.0))
    assert endgame.score() == 9 - 55  # the white stone spoils black's area
    assert endgame.dead_stones(level=1, playouts=2000, seed=5) == [(1, 4)]
    assert endgame.final_score(level=1, playouts=2000, seed=5) == 27 - 54
    ownership = endgame.ownership(level=1, playouts=2000, seed=5)
    assert ownership.shape == (9, 9) and ownership.dtype == np.float32
    assert ((-1 <= ownership) & (ownership <= 1)).all()
    assert ownership[4, 1] > 0 and ownership[4, 6] < 0


def sgf_of(board, komi):
    letters = "abcdefghijklmnopqrstuvwxy"
    n = board.shape[0]
    stones = {1: "", 2: ""}
    for y in range(n):
        for x in range(n):
            if board[y, x]:
                stones[int(board[y, x])] += f"[{letters[x]}{letters[y]}]"
    return f"(;SZ[{n}]KM[{komi}]AB{stones[1]}AW{stones[2]})"


def test_sgf_round_trip():
    game = mcts_ai.Game(9, 6.5)
    for colour, point in OPENING:
        game.play(colour, point)
    game.genmove(game.to_move, level=0, seed=4)
    text = game.to_sgf(black="Ann", white="Bob", date="2024-05-17", result="B+3.5")
    assert "PB[Ann]" in text and "RE[B+3.5]" in text and "KM[6.5]" in text
    copy = mcts_ai.Game.from_sgf(text)
    assert copy.size == 9 and copy.komi == 6.5
    assert copy.moves == game.moves
    assert (copy.board == game.board).all()
    assert copy.to_sgf(black="Ann", white="Bob", date="2024-05-17", result="B+3.5") == text


@pytest.mark.parametrize("text, message", [("", "line"), ("(;SZ[9];B[ee];W[ee])", "line"),
                                           ("(;SZ[30])", "line")])
def test_bad_sgf_raises_naming_the_line(text, message):
    with pytest.raises(ValueError, match=message):
        mcts_ai.Game.from_sgf(text)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: mcts_ai.Game.from_sgf("(;SZ[9]PB[\ud800];B[ee])"), "lone surrogate at index 10"),
        (lambda: mcts_ai.Game.from_sgf("(;SZ[9]C[caf\udce9])"), "lone surrogate at index 12"),
        (lambda: mcts_ai.Game(9).to_sgf(white="\udfff"), "white must be text that UTF-8"),
        (lambda: mcts_ai.vertex_to_point("\ud800", 9), "a vertex must be text that UTF-8"),
    ],
)
def test_text_with_a_lone_surrogate_is_refused_with_the_reason(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_control_characters_are_not_written_and_the_record_loads_back():
    game = mcts_ai.Game(9)
    game.play(mcts_ai.BLACK, "E5")
    text = game.to_sgf(black="A\x00nn\x07", white="B\x1b[2Job\x7f", date="2024-05-17",
                       result="B+\x0b3.5")
    assert "PB[Ann]" in text and "PW[B[2Job]" in text and "RE[B+ 3.5]" in text
    assert all(c == "\n" or " " <= c != "\x7f" for c in text), repr(text)
    copy = mcts_ai.Game.from_sgf(text)
    assert copy.moves == game.moves


# Komis as text, the way GTP's komi and mcts-play's --komi read them: at most one decimal,
# within MAX_KOMI either way.
KOMIS = ["7.5", "7", "-0.5", "0", "7.1", "999999.9", "1000000", "-1000000", "6.25", "0.05",
         "-7.25", "1000000.1", "1e-1", "0.30"]


@pytest.mark.parametrize("text", KOMIS)
def test_game_takes_the_komis_gtp_takes(text):
    takes = text in ("7.5", "7", "-0.5", "0", "7.1", "999999.9", "1000000", "-1000000", "1e-1",
                     "0.30")
    if takes:
        assert mcts_ai.Game(9, float(text)).komi == float(text)
        return
    with pytest.raises(ValueError, match="at most one decimal|at most 1e"):
        mcts_ai.Game(9, float(text))


def test_the_komi_rule_is_gtps(tmp_path):
    gtp = os.environ.get("MCTS_GTP")
    if not gtp:
        pytest.skip("MCTS_GTP names no mcts-gtp (CTest sets it)")
    commands = "".join(f"komi {text}\n" for text in KOMIS)
    answers = subprocess.run([gtp], input=commands, capture_output=True, text=True,
                             check=True).stdout.split("\n\n")
    for text, answer in zip(KOMIS, answers):
        try:
            mcts_ai.Game(9, float(text))
            game_takes = True
        except ValueError:
            game_takes = False
        assert game_takes == answer.startswith("="), (text, answer)


def test_a_finer_komi_is_refused_with_the_rule():
    with pytest.raises(ValueError, match=r"komi must have at most one decimal \(6\.5, 7\), as "
                                         r"GTP's komi and mcts-play's --komi take it, not 6\.25"):
        mcts_ai.Game(komi=6.25)


def test_a_game_shows_its_size_komi_moves_and_turn():
    game = mcts_ai.Game(9, 7.5)
    assert repr(game) == "<mcts_ai.Game 9x9 komi 7.5, 0 moves, black to move>"
    game.play(mcts_ai.BLACK, "E5")
    assert repr(game) == "<mcts_ai.Game 9x9 komi 7.5, 1 move, white to move>"
    game.play(mcts_ai.WHITE, None)
    assert repr(game) == "<mcts_ai.Game 9x9 komi 7.5, 2 moves, black to move>"
    assert repr(mcts_ai.Game(13, -0.0)) == "<mcts_ai.Game 13x13 komi 0, 0 moves, black to move>"
    assert repr(mcts_ai.Game(19, 6)) == "<mcts_ai.Game 19x19 komi 6, 0 moves, black to move>"


def test_a_move_result_shows_its_fields():
    result = mcts_ai.MoveResult(move=(4, 4), win_rate=0.5625, mean_score=-1.25, playouts=2000,
                                seconds=0.1184, candidates=())
    assert repr(result) == ("<mcts_ai.MoveResult move=(4, 4) win_rate=0.562 mean_score=-1.2 "
                            "playouts=2000 seconds=0.118 candidates=0>")
    played = mcts_ai.Game(9).genmove(mcts_ai.BLACK, level=1, playouts=200, seed=3)
    text = repr(played)
    assert text.startswith(f"<mcts_ai.MoveResult move={played.move!r} win_rate=")
    assert f"playouts={played.playouts} " in text
    assert text.endswith(f" candidates={len(played.candidates)}>")
