"""Scoring after two passes, through the mcts-match program with scripted engines: dead
stones agreed, given up, disputed and settled by a referee or a cleanup phase, or left
disputed; on one 5x5 position where the dead stones decide the winner."""

import concurrent.futures
import json
import shlex
import tempfile
import unittest
from pathlib import Path

import support
from gomatch.board import BLACK, WHITE, Board
from gomatch.moves import to_gtp

# Black holds the three left columns, white the two right ones; the white chain at B4 and B3
# lies dead in black's area. Counted as it stands it makes that area no one's: white wins by
# 12 - 5 - 0.5. Without it black has 15 points to white's 10 and wins by 4.5.
POSITION = ["..XO.",
            ".OXO.",
            ".OXO.",
            "..XO.",
            "..XO."]
KOMI = 0.5
AS_IT_STANDS = "W+7.5"
WITHOUT_DEAD = "B+4.5"
# In board order, the top row first.
DEAD = ["B4", "B3"]
# Black's cleanup: the chain's four liberties, the last one capturing it.
CAPTURE = "B5 A4 A3 B2"
GNUGO = support.find_gnugo()


def scripts(rows: list[str]) -> tuple[str, str]:
    """Returns black's and white's genmove scripts that build ``rows`` in reading order,
    each side's stones in turn: the side with fewer stones passes between the other's last
    moves, and both pass at the end. The position has a liberty for every chain, so no
    order of its stones captures anything."""
    size = len(rows)
    stones = {BLACK: [], WHITE: []}
    for y, row in enumerate(rows):
        for x, cell in enumerate(row):
            if cell != ".":
                stones[BLACK if cell == "X" else WHITE].append(to_gtp(y * size + x, size))
    return " ".join(stones[BLACK]), " ".join(stones[WHITE])


def fake(*arguments: str) -> list[str]:
    """Returns the arguments of one scripted engine, as the table writes them."""
    return list(arguments)


BLACK_MOVES, WHITE_MOVES = scripts(POSITION)
# The stones placed by both scripts, and the passes: B pass, W D2, B pass, W D1, B, W pass.
GAME_MOVES = 16


class ScoringTest(unittest.TestCase):
    """One game per case, black's and white's engines scripted to build POSITION and pass."""

    CASES = [
        # what, black's fake arguments, white's, the referee's (None: no referee), further
        # runner arguments, RE, scoring, dead stones, moves, a word of the note
        ("both list the dead chain, one stone of it or both",
         fake("--dead", "B4"), fake("--dead", "B3 B4"), None, [],
         WITHOUT_DEAD, "agreed", DEAD, GAME_MOVES, "dead stones agreed"),
        ("both list none",
         fake("--dead", ""), fake("--dead", ""), None, [],
         AS_IT_STANDS, "agreed", [], GAME_MOVES, "black lists none; white lists none"),
        ("the owner gives the chain up; the other has no final_status_list",
         fake("--unknown", "final_status_list"), fake("--dead", "B3"), None, [],
         WITHOUT_DEAD, "agreed", DEAD, GAME_MOVES, "does not know final_status_list"),
        ("a list naming an empty point is no view",
         fake("--dead", "A1"), fake("--dead", ""), None, [],
         AS_IT_STANDS, "agreed", [], GAME_MOVES, "A1, where no stone stands"),
        ("neither knows final_status_list, no referee",
         fake("--unknown", "final_status_list"), fake("--unknown", "final_status_list"),
         None, [], AS_IT_STANDS, "board", [], GAME_MOVES, "scored as the board stands"),
        ("neither knows final_status_list, the referee decides",
         fake("--unknown", "final_status_list"), fake("--unknown", "final_status_list"),
         fake("--dead", "B4"), [], WITHOUT_DEAD, "referee", DEAD, GAME_MOVES,
         "the referee (Fake 1) lists B4 B3"),
        ("disputed, the referee takes the chain off",
         fake("--dead", "B4"), fake("--dead", ""), fake("--dead", "B3"), [],
         WITHOUT_DEAD, "referee", DEAD, GAME_MOVES, "dead stones disputed"),
        ("disputed, the referee finds nothing dead",
         fake("--dead", "B4"), fake("--dead", ""), fake("--dead", ""), [],
         AS_IT_STANDS, "referee", [], GAME_MOVES, "lists none"),
        ("disputed, the referee knows only final_score",
         fake("--dead", "B4"), fake("--dead", ""),
         fake("--unknown", "final_status_list", "--score", "B+4.5"), [],
         WITHOUT_DEAD, "referee", None, GAME_MOVES, "final_score"),
        ("disputed, the referee knows neither",
         fake("--dead", "B4"), fake("--dead", ""),
         fake("--unknown", "final_status_list", "--unknown", "final_score"), [],
         "?", "disputed", None, GAME_MOVES, "knows neither"),
        ("disputed, a referee given but not asked",
         fake("--dead", "B4"), fake("--dead", ""), fake("--dead", "B4"),
         ["--dispute", "record"], "?", "disputed", None, GAME_MOVES, "recorded as disputed"),
        ("disputed, and nothing settles it",
         fake("--dead", "B4"), fake("--dead", ""), None, ["--dispute", "record"],
         "?", "disputed", None, GAME_MOVES, "it would be W+7.5"),
        ("disputed, the cleanup captures the chain",
         fake("--dead", "B4", "--dead", "", "--cleanup", CAPTURE), fake("--dead", ""), None,
         [], WITHOUT_DEAD, "cleanup", [], GAME_MOVES + 9, "cleanup of 9 moves"),
        ("a claim against an engine without final_status_list goes to the cleanup",
         fake("--dead", "B4", "--dead", "", "--cleanup", CAPTURE),
         fake("--unknown", "final_status_list"), None, [],
         WITHOUT_DEAD, "cleanup", [], GAME_MOVES + 9, "white has no list"),
        ("disputed, the claimant passes in the cleanup",
         fake("--dead", "B4"), fake("--dead", ""), None, ["--dispute", "cleanup"],
         AS_IT_STANDS, "cleanup-board", [], GAME_MOVES + 2, "the board stands"),
        ("a resignation in the cleanup ends the game: black passes, white resigns",
         fake("--dead", "B4"), fake("--dead", "", "--cleanup", "resign"), None, [],
         "B+R", None, None, GAME_MOVES + 1, "in the cleanup phase"),
        ("disputed, the claimant cannot clean up",
         fake("--dead", "B4", "--unknown", "kgs-genmove_cleanup"), fake("--dead", ""), None,
         [], "?", "disputed", None, GAME_MOVES + 2, "could not clean up"),
    ]

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            cls.runs = list(pool.map(cls.play, range(len(cls.CASES)), cls.CASES))

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    @classmethod
    def play(cls, index: int, case) -> tuple[Path, object]:
        """Plays the one game of a case in a directory of its own; returns the directory
        and the finished runner."""
        _, black, white, referee, extra = case[:5]
        path = Path(cls.directory.name) / f"case-{index}"
        arguments = ["--engine1", support.fake_engine_command("--moves", BLACK_MOVES, *black),
                     "--engine2", support.fake_engine_command("--moves", WHITE_MOVES, *white),
                     "--games", "1", "--size", "5", "--komi", f"{KOMI:g}",
                     "--out", str(path / "out"), "--json", str(path / "summary.json"), *extra]
        if referee is not None:
            arguments += ["--referee", support.fake_engine_command(
                "--transcript", str(path / "referee.transcript"), *referee)]
        return path, support.run_runner(arguments)

    def test_each_way_of_scoring(self):
        for (what, _, _, _, _, result, scoring, dead, moves, word), (path, finished) in zip(
                self.CASES, self.runs):
            with self.subTest(what):
                self.assertEqual(finished.returncode, 0, finished.stderr)
                summary = json.loads((path / "summary.json").read_text())
                game, = summary["results"]
                self.assertEqual((game["result"], game["scoring"], game["dead"],
                                  game["moves"]), (result, scoring, dead, moves), game["note"])
                self.assertIn(word, game["note"])
                self.assertEqual(sum(summary["scored_by"].values()), scoring is not None)
                if scoring is not None:
                    self.assertEqual(summary["scored_by"][scoring], 1)
                root = support.read_sgf((path / "out" / game["sgf"]).read_text())[0]
                self.assertEqual((root["RE"], root["GC"]), ([result], [game["note"]]))
                self.assertIn(f"{result} after {moves} moves; {game['note']}",
                              (path / "out" / "match.log").read_text())
                support.check_match_records(self, path / "out", summary, ["Fake 1 (engine 1)",
                                                                          "Fake 1 (engine 2)"])

    def test_a_disputed_game_is_counted_apart(self):
        for (what, *_, scoring, _, _, _), (path, finished) in zip(self.CASES, self.runs):
            if scoring != "disputed":
                continue
            with self.subTest(what):
                summary = json.loads((path / "summary.json").read_text())
                self.assertEqual(summary["disputed"], 1)
                self.assertEqual([engine["wins"] for engine in summary["engines"]], [0, 0])
                self.assertEqual((summary["draws"], summary["win_rate"], summary["interval"],
                                  summary["scored_games"]), (0, None, None, 0))
                self.assertIn("Disputed: 1 (dead stones not settled", finished.stdout)

    def test_the_referee_replays_the_game(self):
        index = next(i for i, case in enumerate(self.CASES)
                     if case[0] == "disputed, the referee takes the chain off")
        path = self.runs[index][0]
        nodes = support.read_sgf((path / "out" / "game-001.sgf").read_text())[1:]
        played = []
        for node in nodes:
            (letter, (value,)), = node.items()
            move = to_gtp(support.sgf_point(value, 5), 5) if value else "pass"
            played.append(f"play {letter.lower()} {move}")
        commands = (path / "referee.transcript").read_text().splitlines()
        self.assertEqual(commands, ["name", "version", "boardsize 5", "clear_board",
                                    f"komi {KOMI:g}", *played, "final_status_list dead",
                                    "quit"])

    def test_a_referee_that_is_not_given_is_refused(self):
        finished = support.run_runner(["--engine1", "random", "--engine2", "random",
                                       "--dispute", "referee"])
        self.assertEqual(finished.returncode, 2)
        self.assertIn("--dispute referee needs --referee", finished.stderr)
        finished = support.run_runner(["--engine1", "random", "--engine2", "random",
                                       "--referee", "random"])
        self.assertEqual(finished.returncode, 2)
        self.assertIn("--referee must be a GTP engine", finished.stderr)

    @unittest.skipUnless(GNUGO, "GNU Go is not installed (scripts/setup.sh installs it)")
    def test_gnu_go_as_the_referee(self):
        with tempfile.TemporaryDirectory() as directory:
            out = Path(directory)
            finished = support.run_runner(
                ["--engine1", support.fake_engine_command("--moves", BLACK_MOVES, "--dead", "B4"),
                 "--engine2", support.fake_engine_command("--moves", WHITE_MOVES),
                 "--referee", f"{shlex.quote(GNUGO)} --mode gtp --chinese-rules",
                 "--games", "1", "--size", "5", "--komi", f"{KOMI:g}",
                 "--out", str(out / "out"), "--json", str(out / "summary.json")])
            self.assertEqual(finished.returncode, 0, finished.stderr)
            game, = json.loads((out / "summary.json").read_text())["results"]
            self.assertEqual((game["result"], game["scoring"], game["dead"]),
                             (WITHOUT_DEAD, "referee", DEAD), game["note"])
            self.assertIn("GNU Go", game["note"])


class PositionTest(unittest.TestCase):
    """The fixture is what the table says it is."""

    def test_the_dead_chain_decides_the_winner(self):
        board = Board.from_rows(POSITION)
        self.assertEqual(board.score(KOMI), -7.5)
        dead = [board.point(1, 1), board.point(1, 2)]
        self.assertEqual(sorted(board.chain(dead[0])), dead)
        self.assertEqual(board.without(dead).score(KOMI), 4.5)
        self.assertEqual(scripts(POSITION), ("C5 C4 C3 C2 C1", "D5 B4 D4 B3 D3 D2 D1"))


if __name__ == "__main__":
    unittest.main()
