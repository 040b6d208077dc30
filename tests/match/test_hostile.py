"""Whole matches against broken engines, one kind of breakage each: every game must be
played and recorded once, in agreement between its SGF file, its match.log line and the
summary; every forfeit must fall on the broken engine; the runner must end with status 0
and leave no engine process behind."""

import concurrent.futures
import json
import tempfile
import unittest
from pathlib import Path

import support
from gomatch.gtp import STDERR_LOG_LIMIT

GAMES = 4
# Room for the one note line a capped log ends with.
NOTE_BYTES = 200
# The most a forfeit's note may hold: it quotes what the engine sent, but not at any length.
MAX_NOTE = 1000


class BrokenEngineMatchTest(unittest.TestCase):
    CASES = [
        # what, fake engine arguments, which engine is the fake (0 or 1), whether it
        # forfeits every game (else none), a word of each forfeit's note, board size
        ("crash", ["--fault", "die", "--at", "3"], 0, True, "died", 5),
        ("crash as engine 2", ["--fault", "die", "--at", "3"], 1, True, "died", 5),
        ("hang", ["--fault", "sleep", "--seconds", "600", "--at", "2"], 0, True,
         "timeout", 5),
        # Its input pipe, of one page, fills within the first game of 19x19 against random
        # unless the runner gives up on the write first.
        ("deaf", ["--fault", "deaf"], 0, True, "took no input", 19),
        ("garbage", ["--fault", "garbage", "--at", "2"], 0, True, "garbage", 5),
        ("superscript vertex", ["--fault", "move", "--move", "D\u00b2"], 0, True,
         "garbage", 5),
        ("superscript id", ["--fault", "raw", "--move", "=\u00b9 pass", "--at", "2"], 0,
         True, "garbage", 5),
        ("huge line", ["--fault", "huge", "--bytes", "3000000"], 0, True, "garbage", 5),
        ("long unframed line", ["--fault", "raw", "--move", "x" * 100000], 0, True,
         "garbage", 5),
        ("refusal of two lines", ["--fault", "raw", "--move", "? no\nway", "--at", "2"], 0,
         True, "refused", 5),
        ("endless answer", ["--fault", "endless", "--at", "2"], 0, True, "garbage", 5),
        ("chatty standard error", ["--fault", "stderr", "--bytes", "2000000"], 0, False,
         "", 5),
        ("never quits", ["--fault", "stay"], 0, False, "", 5),
    ]

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def play(self, index: int, engine: list[str], fake: int, size: int):
        """Plays the match of one case in its own directory; returns that directory and
        the finished runner."""
        path = Path(self.directory.name) / f"case-{index}"
        command = support.fake_engine_command(*engine, "--pid-file", str(path / "pids"))
        engines = [command, "random"] if fake == 0 else ["random", command]
        finished = support.run_runner(
            ["--engine1", engines[0], "--engine2", engines[1], "--games", str(GAMES),
             "--size", str(size), "--jobs", "2", "--timeout", "3", "--seed", "2",
             "--out", str(path / "out"), "--json", str(path / "summary.json")])
        return path, finished

    def test_broken_engines(self):
        with concurrent.futures.ThreadPoolExecutor(len(self.CASES)) as pool:
            runs = [pool.submit(self.play, index, engine, fake, size)
                    for index, (_, engine, fake, _, _, size) in enumerate(self.CASES)]
        for (what, _, fake, forfeits, word, _), run in zip(self.CASES, runs):
            with self.subTest(what):
                path, finished = run.result()
                self.assertEqual(finished.returncode, 0, finished.stderr)
                self.assertNotIn("Traceback", finished.stderr)
                summary = json.loads((path / "summary.json").read_text())
                self.assertIn(f"Games: {GAMES} ", finished.stdout)
                self.check_records(path / "out", summary, fake)
                self.check_forfeits(summary, fake, forfeits, word)
                self.check_logs(path / "out", "chatty" in what)
                alive = [pid for pid in map(int, (path / "pids").read_text().split())
                         if support.process_alive(pid)]
                self.assertEqual(alive, [], "engine processes were left running")

    def check_records(self, out: Path, summary: dict, fake: int) -> None:
        """Every game was played once and its records agree."""
        self.assertEqual([result["game"] for result in summary["results"]],
                         list(range(1, GAMES + 1)))
        support.check_records_agree(self, out, summary)
        names = ["Fake 1", "random"] if fake == 0 else ["random", "Fake 1"]
        support.check_match_records(self, out, summary, names)

    def check_forfeits(self, summary: dict, fake: int, forfeits: bool, word: str) -> None:
        """The forfeits are the broken engine's, in every game or none as the case says,
        each for the reason it names."""
        engines = summary["engines"]
        self.assertEqual(engines[1 - fake]["forfeits"], 0)
        count = engines[fake]["forfeits"]
        self.assertEqual(count, GAMES if forfeits else 0)
        notes = [result["note"] for result in summary["results"] if "forfeits" in result["note"]]
        self.assertEqual(len(notes), count)
        for note in notes:
            self.assertLess(len(note), MAX_NOTE)
            self.assertIn("(Fake 1) forfeits", note)
            self.assertIn(word, note)

    def check_logs(self, out: Path, chatty: bool) -> None:
        """No engine's standard-error log passed its cap; a chatty engine's reached it."""
        for log in out.glob("*.stderr.log"):
            self.assertLessEqual(log.stat().st_size, STDERR_LOG_LIMIT + NOTE_BYTES, log.name)
        if chatty:
            log = out / "engine1.stderr.log"
            self.assertGreater(log.stat().st_size, STDERR_LOG_LIMIT)
            self.assertIn(b"dropped", log.read_bytes()[STDERR_LOG_LIMIT:])


if __name__ == "__main__":
    unittest.main()
