"""Short real matches of the mcts-gtp engine (named by the MCTS_GTP environment variable)
on 7x7, at its level 0 (the exact search, fast): against GNU Go at level 0 and against the
random player, even and with two handicap stones. Every game must be played out without a
fault of either side (a set-up that puts the handicap stones elsewhere would be one) and
leave a valid record."""

import json
import os
import shlex
import tempfile
import unittest
from pathlib import Path

import support

MCTS_GTP = os.environ.get("MCTS_GTP")
GNUGO = support.find_gnugo()


@unittest.skipUnless(MCTS_GTP, "MCTS_GTP does not name the mcts-gtp program")
class MctsGtpMatchTest(unittest.TestCase):
    def play(self, opponent: str, name: str, *options: str) -> None:
        with tempfile.TemporaryDirectory() as directory:
            out = Path(directory) / "match"
            summary_path = out / "summary.json"
            finished = support.run_runner(
                ["--engine1", shlex.quote(MCTS_GTP) + " --level 0", "--name1", "mcts", "--engine2", opponent,
                 "--name2", name, "--games", "2", "--size", "7", "--komi", "7",
                 "--seed", "5", "--out", str(out), "--json", str(summary_path), *options],
                timeout=600)
            self.assertEqual(finished.returncode, 0, finished.stderr)
            summary = json.loads(summary_path.read_text())
            notes = [result["note"] for result in summary["results"]]
            self.assertEqual([engine["forfeits"] for engine in summary["engines"]], [0, 0],
                             notes)
            support.check_match_records(self, out, summary, ["mcts", name])

    def test_against_random(self):
        self.play("random", "random")

    def test_with_a_handicap_against_random(self):
        self.play("random", "random", "--handicap", "2", "--komi", "0.5")

    @unittest.skipUnless(GNUGO, "GNU Go is not installed (scripts/setup.sh installs it)")
    def test_against_gnu_go(self):
        self.play(support.gnugo_command(GNUGO, 0), "GNU Go level 0")


if __name__ == "__main__":
    unittest.main()
