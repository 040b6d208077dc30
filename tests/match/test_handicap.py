"""Handicap games (--handicap N): GTP's table of fixed points, the stones on the runner's
board, in every engine's and the referee's, and in the SGF file, white moving first; a
set-up that puts them elsewhere is a forfeit; counts the table has not for the board are
usage errors."""

import contextlib
import io
import json
import tempfile
import unittest
from pathlib import Path

import support
import mcts_match  # after support, which puts the runner's source on the import path
from gomatch.board import BLACK, WHITE, Board
from gomatch.gtp import EngineFault, GtpEngine
from gomatch.handicap import fixed_handicap_points
from gomatch.moves import from_gtp, to_gtp
from gomatch.random_player import RandomPlayer


def vertices(points: list[int], size: int) -> str:
    return " ".join(to_gtp(point, size) for point in points)


class TableTest(unittest.TestCase):
    CASES = [
        # size, stones, the points in GTP's order ("" where the table has none)
        (19, 9, "D4 Q16 D16 Q4 D10 Q10 K4 K16 K10"),
        (19, 2, "D4 Q16"),
        (19, 5, "D4 Q16 D16 Q4 K10"),
        (19, 6, "D4 Q16 D16 Q4 D10 Q10"),
        (9, 9, "C3 G7 C7 G3 C5 G5 E3 E7 E5"),
        (9, 3, "C3 G7 C7"),
        (13, 7, "D4 K10 D10 K4 D7 K7 G7"),
        (12, 4, "D4 J9 D9 J4"),
        (11, 8, "C3 J9 C9 J3 C6 J6 F3 F9"),
        (25, 9, "D4 W22 D22 W4 D13 W13 N4 N22 N13"),
        (7, 4, "C3 E5 C5 E3"),
        (8, 4, "C3 F6 C6 F3"),
        (7, 5, ""),
        (8, 5, ""),
        (10, 9, ""),
        (6, 2, ""),
        (19, 1, ""),
        (19, 10, ""),
        (19, 0, ""),
    ]

    def test_fixed_points(self):
        for size, count, expected in self.CASES:
            with self.subTest(size=size, count=count):
                self.assertEqual(vertices(fixed_handicap_points(size, count), size), expected)

    def test_agrees_with_gnu_go(self):
        gnugo = support.find_gnugo()
        if not gnugo:
            self.skipTest("GNU Go is not installed (scripts/setup.sh installs it)")
        with tempfile.TemporaryDirectory() as directory:
            engine = GtpEngine([gnugo, "--mode", "gtp"], Path(directory) / "stderr.log", 30)
            engine.start()
            self.addCleanup(engine.close)
            for size in range(7, 20):
                for count in range(2, 10):
                    with self.subTest(size=size, count=count):
                        engine.new_game(size, 0.5, game=1)
                        ours = fixed_handicap_points(size, count)
                        if not ours:
                            with self.assertRaises(EngineFault):
                                engine.fixed_handicap(count)
                        else:
                            self.assertEqual(sorted(engine.fixed_handicap(count)), sorted(ours))

    def test_random_player_sets_the_stones(self):
        player = RandomPlayer("seed")
        player.new_game(9, 0.5, game=1)
        self.assertEqual(vertices(player.fixed_handicap(4), 9), "C3 G7 C7 G3")
        # The stones are on its own board: a move there is refused, one beside them not.
        with self.assertRaises(EngineFault):
            player.play(WHITE, from_gtp("G3", 9))
        player.play(WHITE, from_gtp("G4", 9))
        with self.assertRaises(EngineFault):
            player.fixed_handicap(10)

    def test_board_refuses_a_taken_point(self):
        board = Board.from_rows(["X..", "...", "..."])
        for points in ([0], [4, 4], [9]):
            with self.subTest(points=points):
                with self.assertRaises(ValueError):
                    board.place(BLACK, points)
                self.assertEqual(board.rows(), ["X..", "...", "..."])


class HandicapMatchTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.path = Path(self.directory.name)
        self.out = self.path / "out"

    def run_match(self, *arguments: str):
        """Runs a 9x9 match at komi 0.5 with ``arguments``; returns the finished process
        and the JSON summary."""
        summary_path = self.path / "summary.json"
        finished = support.run_runner(
            ["--size", "9", "--komi", "0.5", "--seed", "3", "--out", str(self.out),
             "--json", str(summary_path), *arguments], timeout=120)
        self.assertEqual(finished.returncode, 0, finished.stderr)
        return finished, json.loads(summary_path.read_text())

    def game(self, number: int) -> list[dict[str, list[str]]]:
        return support.read_sgf((self.out / f"game-{number:03d}.sgf").read_text())

    def handicap_match(self, *arguments: str):
        """Runs the random player against a fake engine that sets G7 C3 for two stones, with
        ``arguments``; returns the finished process, the summary and the commands the fake
        engine was sent, game by game in order."""
        transcript = self.path / "transcript"
        fake = support.fake_engine_command("--handicap", "G7 C3", "--transcript",
                                           str(transcript))
        finished, summary = self.run_match(
            "--engine1", "random", "--name1", "random", "--engine2", fake, "--name2", "fake",
            "--handicap", "2", "--max-moves", "6", *arguments)
        return finished, summary, transcript.read_text().splitlines()

    def test_random_against_an_engine(self):
        finished, summary, commands = self.handicap_match("--games", "2")
        self.assertEqual(summary["settings"]["handicap"], 2)
        self.assertRegex(finished.stdout,
                         r"(?m)^Games: 2 on 9x9, komi 0\.5, handicap 2 \(white first\), ")
        self.assertEqual([engine["forfeits"] for engine in summary["engines"]], [0, 0])
        # HA, AB, white first and the area score counting the stones.
        support.check_match_records(self, self.out, summary, ["random", "fake"])
        for number in (1, 2):
            root, first = self.game(number)[:2]
            self.assertEqual(root["HA"], ["2"])
            self.assertEqual(sorted(root["AB"]), ["cg", "gc"])
            self.assertEqual(list(first), ["W"])
        # The fake engine is white in game 1 and black in game 2, told of the stones in
        # both after the komi; it moves first as white, hears white's move first as black.
        games = [index for index, command in enumerate(commands) if command == "clear_board"]
        self.assertEqual(len(games), 2)
        for start, first in zip(games, ("genmove w", "play w ")):
            self.assertEqual(commands[start + 1:start + 3], ["komi 0.5", "fixed_handicap 2"])
            self.assertTrue(commands[start + 3].startswith(first), commands[start + 3])

    def test_fixed_colours_give_the_handicap_in_every_game(self):
        finished, summary, commands = self.handicap_match("--games", "3", "--colours", "fixed")
        self.assertEqual(summary["settings"]["colours"], "fixed")
        self.assertRegex(finished.stdout, r"(?m)^Games: 3 on 9x9, .*engine 1 black in every game")
        support.check_match_records(self, self.out, summary, ["random", "fake"])
        self.assertEqual([result["white"] for result in summary["results"]], ["fake"] * 3)
        # White, the fake engine moves first after the stones in every game.
        games = [index for index, command in enumerate(commands) if command == "clear_board"]
        self.assertEqual([commands[start + 3] for start in games], ["genmove w"] * 3)

    SET_UP_FAULTS = [
        # what, the fake engine's answer to fixed_handicap (None: it knows no such command),
        # the engine it is, the result, words in the note
        ("other points", "C3 G3", 1, "W+F", "set C3 G3 for fixed_handicap 2, not G7 C3"),
        ("one stone short", "C3", 1, "W+F", "set C3 for fixed_handicap 2"),
        ("the same point twice", "C3 C3", 2, "B+F", "set C3 C3 for fixed_handicap 2"),
        ("no vertex", "C3 banana", 1, "W+F", "garbage"),
        ("a pass", "C3 pass", 2, "B+F", "garbage"),
        ("an unknown command", None, 2, "B+F", "refused"),
    ]

    def test_set_up_faults(self):
        for what, answer, engine, result, words in self.SET_UP_FAULTS:
            with self.subTest(what):
                fake = support.fake_engine_command(
                    *(["--unknown", "fixed_handicap"] if answer is None
                      else ["--handicap", answer]))
                engines = [fake, "random"] if engine == 1 else ["random", fake]
                _, summary = self.run_match("--engine1", engines[0], "--engine2", engines[1],
                                            "--games", "1", "--handicap", "2")
                (game,) = summary["results"]
                self.assertEqual(game["result"], result)
                self.assertEqual(game["moves"], 0)
                self.assertIn("setting up the game", game["note"])
                self.assertIn(words, game["note"])
                root, *moves = self.game(1)
                self.assertEqual((root["HA"], sorted(root["AB"]), moves),
                                 (["2"], ["cg", "gc"], []))

    REFEREES = [
        # what, the referee's answer to fixed_handicap, how the game is scored, its result
        ("the fixed points", "C3 G7", "referee", "B+0.5"),
        ("other points", "C3 G3", "disputed", "?"),
    ]

    def test_the_referee_is_told(self):
        # White plays E5 and both pass; neither engine gives a list of dead stones, so the
        # referee replays the game; it lists no dead stones: black's two stones against
        # one, the 78 empty points bordering both, give black 2 - 1 - 0.5.
        for what, answer, scoring, result in self.REFEREES:
            with self.subTest(what):
                transcript = self.path / f"referee-{scoring}"
                black = support.fake_engine_command("--handicap", "C3 G7", "--unknown",
                                                    "final_status_list")
                white = support.fake_engine_command("--handicap", "C3 G7", "--moves", "E5",
                                                    "--unknown", "final_status_list")
                referee = support.fake_engine_command("--handicap", answer, "--transcript",
                                                      str(transcript))
                _, summary = self.run_match("--engine1", black, "--engine2", white,
                                            "--referee", referee, "--games", "1",
                                            "--handicap", "2")
                (game,) = summary["results"]
                self.assertEqual((game["scoring"], game["result"]), (scoring, result),
                                 game["note"])
                commands = transcript.read_text().splitlines()
                start = commands.index("clear_board")
                self.assertEqual(commands[start + 1:start + 3],
                                 ["komi 0.5", "fixed_handicap 2"])
                if scoring == "referee":
                    self.assertEqual(commands[start + 3:start + 6],
                                     ["play w E5", "play b pass", "play w pass"])
                else:
                    self.assertIn("the referee (Fake 1) failed", game["note"])


class OptionTest(unittest.TestCase):
    """--handicap as the command line's parser takes it, in the runner's own process: a
    count the table has not for the board is a usage error naming the option."""

    REFUSED = [
        # what, board size, handicap
        ("one stone", 9, 1),
        ("ten stones", 19, 10),
        ("five on an even board", 8, 5),
        ("nine on an even board", 18, 9),
        ("five on 7x7", 7, 5),
        ("any on 6x6", 6, 2),
        ("any on the smallest board", 1, 2),
        ("a negative count", 9, -2),
    ]
    ACCEPTED = [
        ("four on 7x7", 7, 4),
        ("four on an even board", 8, 4),
        ("nine on 9x9", 9, 9),
        ("nine on the largest board", 25, 9),
        ("none", 5, 0),
    ]

    def parse(self, size: int, handicap: int):
        return mcts_match.parse_arguments(
            ["--engine1", "random", "--engine2", "random", "--size", str(size),
             f"--handicap={handicap}"])

    def test_refused_counts(self):
        for what, size, handicap in self.REFUSED:
            with self.subTest(what):
                errors = io.StringIO()
                with self.assertRaises(SystemExit) as exit, \
                        contextlib.redirect_stderr(errors):
                    self.parse(size, handicap)
                self.assertEqual(exit.exception.code, 2)
                self.assertRegex(errors.getvalue(), r"(?m)^mcts-match: error: --handicap ")

    def test_accepted_counts(self):
        for what, size, handicap in self.ACCEPTED:
            with self.subTest(what):
                self.assertEqual(self.parse(size, handicap).handicap, handicap)


if __name__ == "__main__":
    unittest.main()
