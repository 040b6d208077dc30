"""A short real match: GNU Go at level 0 against the random player on 7x7, through the
mcts-match program."""

import json
import tempfile
import unittest
from pathlib import Path

import support

GNUGO = support.find_gnugo()


@unittest.skipUnless(GNUGO, "GNU Go is not installed (scripts/setup.sh installs it)")
class GnuGoAgainstRandomTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        cls.out = Path(cls.directory.name) / "match"
        cls.json = cls.out / "summary.json"
        cls.finished = support.run_runner(
            ["--engine1", support.gnugo_command(GNUGO, 0), "--name1", "GNU Go level 0",
             "--engine2", "random",
             "--games", "2", "--size", "7", "--komi", "7", "--seed", "11",
             "--out", str(cls.out), "--json", str(cls.json)])

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def setUp(self):
        self.assertEqual(self.finished.returncode, 0, self.finished.stderr)
        self.summary = json.loads(self.json.read_text())

    def test_records_are_valid_games(self):
        self.assertEqual(self.summary["games"], 2)
        support.check_match_records(self, self.out, self.summary, ["GNU Go level 0", "random"])

    def test_gnu_go_wins_without_faults(self):
        gnugo, random = self.summary["engines"]
        self.assertEqual((gnugo["wins"], gnugo["wins_black"], gnugo["wins_white"]), (2, 1, 1))
        self.assertEqual((gnugo["forfeits"], random["forfeits"]), (0, 0))
        self.assertEqual(self.summary["scored_games"], 2)
        self.assertGreater(self.summary["mean_margin"], 0)

    def test_summary_and_logs(self):
        self.assertIn("Wilson score interval", self.finished.stdout)
        self.assertEqual(self.finished.stderr.count("\n"), 2, "one progress line per game")
        self.assertTrue((self.out / "engine1.stderr.log").exists())
        self.assertIn("game 2:", (self.out / "match.log").read_text())

    def test_table_from_the_summary(self):
        table = support.run_runner(["--table", str(self.json)])
        self.assertEqual(table.returncode, 0, table.stderr)
        rows = table.stdout.splitlines()
        self.assertEqual(len(rows), 3)
        self.assertTrue(rows[2].startswith("| random | 2 | 2 | 0 | 100.0% ("), rows[2])


if __name__ == "__main__":
    unittest.main()
