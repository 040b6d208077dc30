"""How moves and games are written down: GTP vertices, SGF points and whole SGF files,
read back with the tests' own small SGF reader."""

import unittest

import support
from gomatch.board import BLACK, WHITE, Board
from gomatch.game import GameRecord
from gomatch.moves import PASS, RESIGN, BadVertex, from_gtp, to_gtp, to_sgf
from gomatch.sgf import to_sgf_text


class VertexTest(unittest.TestCase):
    """GTP counts rows from the bottom and skips the letter I; SGF counts from the top."""

    CASES = [
        # size, (x, y) with row 0 on top, GTP vertex, SGF point
        (9, (0, 8), "A1", "ai"),
        (9, (0, 0), "A9", "aa"),
        (9, (8, 8), "J1", "ii"),
        (9, (7, 4), "H5", "he"),
        (19, (18, 0), "T19", "sa"),
        (25, (24, 24), "Z1", "yy"),
        (1, (0, 0), "A1", "aa"),
    ]

    def test_points(self):
        for size, (x, y), vertex, sgf in self.CASES:
            with self.subTest(vertex=vertex, size=size):
                point = y * size + x
                self.assertEqual(to_gtp(point, size), vertex)
                self.assertEqual(from_gtp(vertex, size), point)
                self.assertEqual(from_gtp(vertex.lower(), size), point)
                self.assertEqual(to_sgf(point, size), sgf)

    def test_pass_and_resign(self):
        for text, move in (("pass", PASS), ("PASS", PASS), (" Pass ", PASS),
                           ("resign", RESIGN), ("Resign", RESIGN)):
            with self.subTest(text=text):
                self.assertEqual(from_gtp(text, 9), move)
        self.assertEqual(to_gtp(PASS, 9), "pass")
        self.assertEqual(to_sgf(PASS, 9), "")

    def test_bad_vertices(self):
        # Digits other than ASCII ones (superscript, Arabic-Indic, full-width) are no row.
        for text in ("I5", "A0", "A10", "K1", "Z9", "5A", "A", "", "A-1", "AA1", "e5x",
                     "D\u00b2", "D\u0663", "D\uff15", "D+4", "D 4", "D4_0", "D\u00b9\u00b2"):
            with self.subTest(text=text):
                with self.assertRaises(BadVertex):
                    from_gtp(text, 9)


def record(**changes) -> GameRecord:
    """Returns a finished 5x5 game record, with fields replaced by ``changes``."""
    fields = dict(size=5, komi=6.5, black="Black Engine 1.0", white="white [test] \\ engine",
                  date="2024-03-05", winner=BLACK, how="score", margin=3.5, note="two passes")
    fields.update(changes)
    return GameRecord(**fields)


class ResultTest(unittest.TestCase):
    CASES = [
        # winner, how, margin (black's), RE
        (BLACK, "score", 3.5, "B+3.5"),
        (WHITE, "score", -0.5, "W+0.5"),
        (WHITE, "score", -12.0, "W+12"),
        (None, "score", 0.0, "0"),
        (WHITE, "resign", None, "W+R"),
        (BLACK, "resign", None, "B+R"),
        (BLACK, "forfeit", None, "B+F"),
        (WHITE, "forfeit", None, "W+F"),
    ]

    def test_results(self):
        for winner, how, margin, text in self.CASES:
            with self.subTest(text):
                self.assertEqual(record(winner=winner, how=how, margin=margin).result(), text)


class SgfTest(unittest.TestCase):
    """The written file parses, holds the game's properties and replays on a board."""

    MOVES = [(BLACK, (2, 2)), (WHITE, (3, 2)), (BLACK, (2, 3)), (WHITE, None),
             (BLACK, (0, 4)), (WHITE, None), (BLACK, None)]

    def written(self, **changes) -> list[dict[str, list[str]]]:
        moves = [(colour, PASS if xy is None else xy[1] * 5 + xy[0]) for colour, xy in self.MOVES]
        return support.read_sgf(to_sgf_text(record(moves=moves, **changes), "mcts-match"))

    def test_root_properties(self):
        root = self.written()[0]
        expected = {"FF": ["4"], "GM": ["1"], "SZ": ["5"], "KM": ["6.5"], "RE": ["B+3.5"],
                    "PB": ["Black Engine 1.0"], "PW": ["white [test] \\ engine"],
                    "DT": ["2024-03-05"], "AP": ["mcts-match"], "GC": ["two passes"],
                    "CA": ["UTF-8"], "RU": ["Chinese"]}
        for key, value in expected.items():
            with self.subTest(key):
                self.assertEqual(root.get(key), value)
        self.assertNotIn("B", root)
        self.assertNotIn("W", root)

    def test_moves_in_order_with_passes_empty(self):
        nodes = self.written()[1:]
        self.assertEqual([list(node) for node in nodes], [["B"], ["W"]] * 3 + [["B"]])
        values = [next(iter(node.values()))[0] for node in nodes]
        self.assertEqual(values, ["cc", "dc", "cd", "", "ae", "", ""])

    def test_moves_replay_on_a_board(self):
        board = Board(5)
        for node in self.written()[1:]:
            (letter, (value,)), = node.items()
            if value:
                x, y = ord(value[0]) - ord("a"), ord(value[1]) - ord("a")
                board.play(BLACK if letter == "B" else WHITE, board.point(x, y))
        self.assertEqual(board.rows(), [".....", ".....", "..XO.", "..X..", "X...."])

    def test_forfeit_note_and_integer_komi(self):
        root = self.written(komi=7.0, winner=WHITE, how="forfeit", margin=None,
                            note="black (x) forfeits: illegal move C3 (occupied)")[0]
        self.assertEqual(root["KM"], ["7"])
        self.assertEqual(root["RE"], ["W+F"])
        self.assertEqual(root["GC"], ["black (x) forfeits: illegal move C3 (occupied)"])


class SgfReaderTest(unittest.TestCase):
    """The tests' reader refuses what the runner must never write."""

    def test_refuses_malformed_text(self):
        for text in ("", "(;FF[4]", "(;FF[4)", "(;FF[4](;B[aa]))", "(;FF[4]FF[4])",
                     "(;FF[4]) trailing", ";FF[4]", "(;FF)"):
            with self.subTest(text=text):
                with self.assertRaises(support.SgfError):
                    support.read_sgf(text)

    def test_reads_escapes(self):
        nodes = support.read_sgf("(;PB[a\\]b\\\\c];B[aa])")
        self.assertEqual(nodes, [{"PB": ["a]b\\c"]}, {"B": ["aa"]}])


if __name__ == "__main__":
    unittest.main()
