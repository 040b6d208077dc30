"""The referee's board: captures, refused moves (occupied, suicide, positional superko) and
area scoring, on small hand-made positions ('X' black, 'O' white, '.' empty; row 0 on top)."""

import unittest

import support  # noqa: F401  (puts the runner's package on the import path)
from gomatch.board import BLACK, WHITE, Board, IllegalMove

# A ko: black at (2, 1) takes the white stone at (1, 1) with no empty point beside it; white's
# retake there would capture the black stone at (2, 1) and rebuild this position.
KO = [".XO.",
      "XO.O",
      ".XO.",
      "...."]
KO_TAKEN = [".XO.",
            "X.XO",
            ".XO.",
            "...."]

# Three kos: in the upper left and the lower left black can take, in the upper right white
# can. Taking and retaking them in turn, B A, W B, B C, W A, B B, W C, returns to this
# position at the sixth move without any immediate retake: a cycle only superko stops.
TRIPLE_KO = [".XO...OX.",
             "XO.O.OX.X",
             ".XO...OX.",
             ".........",
             ".XO......",
             "XO.O.....",
             ".XO......",
             ".........",
             "........."]
TRIPLE_KO_CYCLE = [(BLACK, (2, 1)), (WHITE, (7, 1)), (BLACK, (2, 5)),
                   (WHITE, (1, 1)), (BLACK, (6, 1)), (WHITE, (1, 5))]


class CaptureTest(unittest.TestCase):
    """A move removes every enemy group it leaves without liberties, and nothing else."""

    CASES = [
        # name, position, colour, (x, y), stones captured, position after
        ("one stone in the middle",
         [".....", "..X..", ".XO..", "..X..", "....."], BLACK, (3, 2), 1,
         [".....", "..X..", ".X.X.", "..X..", "....."]),
        ("one stone in the corner",
         ["OX.", "...", "..."], BLACK, (0, 1), 1,
         [".X.", "X..", "..."]),
        ("two groups at once",
         ["O.O", "XXX", "..."], BLACK, (1, 0), 2,
         [".X.", "XXX", "..."]),
        ("a two-stone group",
         [".XX..", ".OOX.", ".XX..", ".....", "....."], BLACK, (0, 1), 2,
         [".XX..", "X..X.", ".XX..", ".....", "....."]),
        ("a move without an empty neighbour that captures is no suicide",
         [".XO", "XO.", "O.."], WHITE, (0, 0), 2,
         ["O.O", ".O.", "O.."]),
        ("the ko capture", KO, BLACK, (2, 1), 1, KO_TAKEN),
        ("a stone with a liberty left stays",
         [".XO..", ".....", ".....", ".....", "....."], BLACK, (3, 0), 0,
         [".XOX.", ".....", ".....", ".....", "....."]),
    ]

    def test_captures(self):
        for name, rows, colour, (x, y), captured, after in self.CASES:
            with self.subTest(name):
                board = Board.from_rows(rows)
                self.assertEqual(board.play(colour, board.point(x, y)), captured)
                self.assertEqual(board.rows(), after)


class RefusalTest(unittest.TestCase):
    """Refused moves name their reason and leave the board as it was."""

    CASES = [
        # name, position, moves before (None a pass), refused move, reason
        ("on a stone", KO, [], (BLACK, (2, 0)), "occupied"),
        ("single-point suicide", [".X.", "X..", "..."], [], (WHITE, (0, 0)), "suicide"),
        ("a group's suicide", ["O.X.", "OX..", "X...", "...."], [], (WHITE, (1, 0)),
         "suicide"),
        ("black into a white eye on the edge", ["O.O", ".O.", "..."], [], (BLACK, (1, 0)),
         "suicide"),
        ("the immediate ko retake", KO, [(BLACK, (2, 1))], (WHITE, (1, 1)), "superko"),
        # Simple ko would allow this retake once moves have come between; positional
        # superko still refuses it, since the board would repeat the first position.
        ("the ko retake after a pass each", KO, [(BLACK, (2, 1)), None, None],
         (WHITE, (1, 1)), "superko"),
        ("the sixth move of a triple ko", TRIPLE_KO, TRIPLE_KO_CYCLE[:5],
         TRIPLE_KO_CYCLE[5], "superko"),
    ]

    def test_refusals(self):
        for name, rows, before, (colour, (x, y)), reason in self.CASES:
            with self.subTest(name):
                board = Board.from_rows(rows)
                for move in before:
                    if move is not None:
                        self.assertEqual(board.play(move[0], board.point(*move[1])), 1)
                position = board.rows()
                point = board.point(x, y)
                self.assertEqual(board.illegal_reason(colour, point), reason)
                with self.assertRaises(IllegalMove) as refusal:
                    board.play(colour, point)
                self.assertEqual(refusal.exception.reason, reason)
                self.assertEqual(board.rows(), position)

    def test_points_off_the_board_are_refused(self):
        board = Board(3)
        for point in (-1, 9, 100):
            with self.subTest(point=point):
                self.assertEqual(board.illegal_reason(BLACK, point), "off board")

    def test_ko_retake_after_exchanges_elsewhere_is_allowed(self):
        board = Board.from_rows(KO)
        board.play(BLACK, board.point(2, 1))
        board.play(WHITE, board.point(3, 3))
        board.play(BLACK, board.point(0, 3))
        self.assertEqual(board.play(WHITE, board.point(1, 1)), 1)
        self.assertEqual(board.rows(), [".XO.", "XO.O", ".XO.", "X..O"])

    def test_copy_keeps_the_history(self):
        board = Board.from_rows(KO)
        board.play(BLACK, board.point(2, 1))
        copy = board.copy()
        self.assertEqual(copy.illegal_reason(WHITE, copy.point(1, 1)), "superko")
        copy.play(WHITE, copy.point(3, 3))
        self.assertEqual(board.rows(), KO_TAKEN)


class AreaTest(unittest.TestCase):
    """Area: stones plus empty regions that border one colour only."""

    CASES = [
        # name, position, black area, white area
        ("an empty board belongs to no one", ["...", "...", "..."], 0, 0),
        ("one stone owns the whole board", ["...", ".X.", "..."], 9, 0),
        ("walls with a neutral column between",
         [".X.O.", ".X.O.", ".X.O.", ".X.O.", ".X.O."], 10, 10),
        ("territory, dame and a white eye",
         ["..X..", "..X..", "XXX..", "...OO", "...O."], 9, 4),
        ("stones left on the board count as they stand",
         ["XXXXX", "X.O.X", "XXXXX", ".....", "OOOOO"], 12, 6),
    ]

    def test_area(self):
        for name, rows, black, white in self.CASES:
            with self.subTest(name):
                self.assertEqual(Board.from_rows(rows).area(), (black, white))

    def test_score_gives_komi_to_white(self):
        board = Board.from_rows(["..X..", "..X..", "XXX..", "...OO", "...O."])
        self.assertEqual(board.score(0.5), 4.5)
        self.assertEqual(board.score(5), 0)
        self.assertEqual(board.score(7.5), -2.5)


if __name__ == "__main__":
    unittest.main()
