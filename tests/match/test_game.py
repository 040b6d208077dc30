"""One refereed game with scripted players: how each way of ending is scored and who is
at fault; and the built-in random player's choice of moves."""

import collections
import unittest

import support  # noqa: F401  (puts the runner's package on the import path)
from gomatch.board import BLACK, EMPTY, WHITE, Board
from gomatch.game import play_game
from gomatch.gtp import EngineFault
from gomatch.moves import PASS, from_gtp
from gomatch.random_player import RandomPlayer


class Scripted:
    """A player that answers genmove from a list (GTP text, or an EngineFault to raise),
    records what it is told, and may refuse play or the game's setup. It has no view on
    dead stones, and no cleanup moves but its genmove answers."""

    broken = False

    def __init__(self, name, answers, refuse_play=False, refuse_setup=False):
        self.name = name
        self.answers = list(answers)
        self.refuse_play = refuse_play
        self.refuse_setup = refuse_setup
        self.heard = []
        self.size = 0

    def new_game(self, size, komi, game):
        if self.refuse_setup:
            raise EngineFault("refused", "answered '? unacceptable size'", broken=False)
        self.size = size

    def genmove(self, colour):
        answer = self.answers.pop(0)
        if isinstance(answer, Exception):
            raise answer
        return from_gtp(answer, self.size)

    def play(self, colour, move):
        if self.refuse_play:
            raise EngineFault("refused", "answered '? illegal move'", broken=False)
        self.heard.append((colour, move))

    def genmove_cleanup(self, colour):
        return self.genmove(colour), False

    def final_status_dead(self):
        return None


def refused():
    return EngineFault("refused", "answered '? nope' to 'genmove'", broken=False)


def timed_out():
    return EngineFault("timeout", "no answer within 1 s", broken=True)


class EndingTest(unittest.TestCase):
    """5x5, komi 0.5: the result, the moves recorded and the reason given."""

    CASES = [
        # name, black's answers, white's answers, options, RE, moves, words in the note
        ("two passes", ["C3", "pass"], ["pass"], {}, "B+24.5", 3, "two passes"),
        ("a pass then a move does not end it", ["pass", "C3", "pass"], ["D3", "pass"], {},
         "W+0.5", 5, "two passes"),
        ("resignation", ["C3"], ["resign"], {}, "B+R", 1, "white (W) resigns"),
        ("a move on a stone", ["C3"], ["C3"], {}, "B+F", 1, "illegal move C3 (occupied)"),
        ("suicide", ["A2", "B1"], ["E5", "A1"], {}, "B+F", 3, "illegal move A1 (suicide)"),
        ("a refused genmove", ["C3"], [refused()], {}, "B+F", 1, "white (W) forfeits"),
        ("a timeout", [timed_out()], [], {}, "W+F", 0, "black (B) forfeits: timeout"),
        ("a refused play", ["C3"], [], {"refuse_play": WHITE}, "B+F", 1,
         "told of C3"),
        ("a refused setup", [], [], {"refuse_setup": BLACK}, "W+F", 0,
         "setting up the game"),
        ("the move limit", ["C3", "D4"], ["B2"], {"max_moves": 3}, "B+0.5", 3,
         "move limit of 3"),
        ("a limit of no moves", [], [], {"max_moves": 0}, "W+0.5", 0, "move limit"),
    ]

    def test_endings(self):
        for name, black_answers, white_answers, options, result, moves, note in self.CASES:
            with self.subTest(name):
                players = {
                    colour: Scripted("B" if colour == BLACK else "W", answers,
                                     refuse_play=options.get("refuse_play") == colour,
                                     refuse_setup=options.get("refuse_setup") == colour)
                    for colour, answers in ((BLACK, black_answers), (WHITE, white_answers))}
                record = play_game(players, 5, 0.5, options.get("max_moves", 100), game=1)
                self.assertEqual(record.result(), result)
                self.assertEqual(len(record.moves), moves)
                self.assertIn(note, record.note)

    def test_each_side_hears_the_others_moves(self):
        black = Scripted("B", ["C3", "pass"])
        white = Scripted("W", ["D4", "pass"])
        record = play_game({BLACK: black, WHITE: white}, 5, 0.5, 100, game=1)
        c3, d4 = from_gtp("C3", 5), from_gtp("D4", 5)
        self.assertEqual(record.moves, [(BLACK, c3), (WHITE, d4), (BLACK, PASS), (WHITE, PASS)])
        self.assertEqual(white.heard, [(BLACK, c3), (BLACK, PASS)])
        self.assertEqual(black.heard, [(WHITE, d4), (WHITE, PASS)])
        self.assertEqual(record.black, "B")
        self.assertEqual(record.white, "W")


def set_up(player: RandomPlayer, rows: list[str]) -> None:
    """Tells the player of every stone of ``rows`` (placed in reading order, which must
    capture nothing) after starting a game on a board of their size."""
    player.new_game(len(rows), 7, game=1)
    for y, row in enumerate(rows):
        for x, letter in enumerate(row):
            if letter != ".":
                player.play(BLACK if letter == "X" else WHITE, y * len(rows) + x)


class RandomPlayerTest(unittest.TestCase):
    def test_never_fills_its_own_eyes(self):
        # Every empty point is a single-point eye of black; white would commit suicide.
        rows = [".X.", "XXX", ".X."]
        for seed in range(20):
            with self.subTest(seed=seed):
                player = RandomPlayer(f"eyes:{seed}")
                set_up(player, rows)
                self.assertEqual(player.genmove(BLACK), PASS)
                self.assertEqual(player.genmove(WHITE), PASS)

    def test_plays_the_one_move_left(self):
        # Black's only non-eye point captures at (2, 1); every white move is suicide.
        rows = [".XO", "XX.", "XXX"]
        for seed in ("a", "b", "c", "d"):
            with self.subTest(seed=seed):
                player = RandomPlayer(seed)
                set_up(player, rows)
                self.assertEqual(player.genmove(WHITE), PASS)
                self.assertEqual(player.genmove(BLACK), 5)

    def test_first_moves_are_uniform(self):
        counts = collections.Counter()
        player = RandomPlayer("uniform")
        for game in range(400):
            player.new_game(2, 7, game)
            counts[player.genmove(BLACK)] += 1
        self.assertEqual(set(counts), {0, 1, 2, 3})
        for point, count in counts.items():
            self.assertTrue(60 <= count <= 140, f"point {point} chosen {count} times in 400")

    def random_game(self, seed: str, game: int = 1):
        players = {BLACK: RandomPlayer(seed + ":1"), WHITE: RandomPlayer(seed + ":2")}
        return play_game(players, 7, 7, 2000, game)

    def test_seeded_games_repeat(self):
        first = self.random_game("s")
        self.assertEqual(first.moves, self.random_game("s").moves)
        self.assertNotEqual(first.moves, self.random_game("t").moves)
        self.assertNotEqual(first.moves, self.random_game("s", game=2).moves)

    def test_a_game_ends_by_passes_with_no_move_left(self):
        for seed in ("p", "q", "r"):
            with self.subTest(seed=seed):
                record = self.random_game(seed)
                self.assertEqual((record.how, record.note), ("score", "two passes"))
                board = Board(7)
                for colour, move in record.moves:
                    if move != PASS:
                        board.play(colour, move)
                # Both passed, so each empty point is an eye of the colour or illegal for it.
                for colour in (BLACK, WHITE):
                    for point, cell in enumerate(board.cells):
                        if cell != EMPTY:
                            continue
                        own_eye = all(board.cells[b] == colour for b in board.neighbours(point))
                        self.assertTrue(own_eye or board.illegal_reason(colour, point),
                                        f"colour {colour} passed with a move at {point}")
                self.assertEqual(record.margin, board.score(7))


if __name__ == "__main__":
    unittest.main()
