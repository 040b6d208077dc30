"""GTP engines as the runner meets them: answers read and checked, faults named, standard
error drained into a capped log, restarts, and the whole program's handling of misbehaving engines,
with the scripted engine in fake_engine.py."""

import json
import os
import resource
import shlex
import sys
import tempfile
import threading
import unittest
from pathlib import Path

import support
from gomatch.board import BLACK, WHITE
from gomatch.gtp import STDERR_LOG_LIMIT, EngineFault, EngineStartError, GtpEngine
from gomatch.moves import PASS, from_gtp, to_gtp


class GtpEngineTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.path = Path(self.directory.name)

    def engine(self, *arguments: str, timeout: float = 30) -> GtpEngine:
        engine = GtpEngine(shlex.split(support.fake_engine_command(*arguments)),
                           self.path / "stderr.log", timeout)
        engine.start()
        self.addCleanup(engine.close)
        return engine

    def test_a_healthy_conversation(self):
        transcript = self.path / "transcript"
        engine = self.engine("--transcript", str(transcript))
        self.assertEqual(engine.name, "Fake 1")
        engine.new_game(9, 6.5, game=1)
        engine.play(BLACK, from_gtp("E5", 9))
        self.assertEqual(engine.genmove(WHITE), PASS)
        engine.close()
        self.assertEqual(transcript.read_text().splitlines(),
                         ["name", "version", "boardsize 9", "clear_board", "komi 6.5",
                          "play b E5", "genmove w", "quit"])

    FAULTS = [
        # arguments of the fake engine, fault kind, whether broken
        (["--fault", "garbage"], "garbage", False),
        (["--fault", "unframed"], "garbage", True),
        (["--fault", "wrong-id"], "garbage", True),
        (["--fault", "die"], "died", True),
        (["--fault", "sleep", "--seconds", "120"], "timeout", True),
        # Digits other than ASCII ones, in a vertex and in an answer's id.
        (["--fault", "move", "--move", "D\u00b2"], "garbage", False),
        (["--fault", "move", "--move", "D\u0663"], "garbage", False),
        (["--fault", "raw", "--move", "=\u00b9 pass"], "garbage", True),
        (["--fault", "raw", "--move", "=1\u00b2 pass"], "garbage", True),
        # Answers too long to keep: one huge line, and lines that never end the answer.
        (["--fault", "huge", "--bytes", "3000000"], "garbage", True),
        (["--fault", "endless"], "garbage", True),
    ]

    def test_genmove_faults(self):
        for arguments, kind, broken in self.FAULTS:
            with self.subTest(arguments[1]):
                engine = self.engine(*arguments)
                engine.new_game(9, 7, game=1)
                # Short only now that the engine has started, however slowly; the answers
                # refused for their size need the time to be written, which a loaded machine
                # stretches.
                engine.timeout = 10.0 if arguments[1] in ("huge", "endless") else 0.5
                with self.assertRaises(EngineFault) as fault:
                    engine.genmove(BLACK)
                self.assertEqual((fault.exception.kind, fault.exception.broken), (kind, broken))
                self.assertEqual(engine.broken, broken)

    SCORING_ANSWERS = [
        # fake engine arguments, final_status_list dead, final_score (an EngineFault kind
        # where the answer is refused as garbage), kgs-genmove_cleanup's move and whether
        # the cleanup command gave it
        (["--dead", "B4 b3\nE5", "--score", "W+12", "--cleanup", "A1"],
         ["B4", "B3", "E5"], -12.0, ("A1", True)),
        (["--dead", "", "--score", "B+4.5"], [], 4.5, ("pass", True)),
        (["--score", "0", "--moves", "C3", "--unknown", "kgs-genmove_cleanup"], [], 0.0,
         ("C3", False)),
        (["--unknown", "final_status_list", "--unknown", "final_score"], None, None,
         ("pass", True)),
        (["--dead", "B4 pass", "--score", "B+"], "garbage", "garbage", ("pass", True)),
        (["--dead", "Z9", "--score", "W+\u00b9"], "garbage", "garbage", ("pass", True)),
    ]

    def test_scoring_commands(self):
        for arguments, dead, score, (cleanup, by_cleanup) in self.SCORING_ANSWERS:
            with self.subTest(arguments=arguments):
                engine = self.engine(*arguments)
                engine.new_game(5, 0.5, game=1)
                for asked, expected in ((engine.final_status_dead, dead),
                                        (engine.final_score, score)):
                    if expected == "garbage":
                        with self.assertRaises(EngineFault) as fault:
                            asked()
                        self.assertEqual((fault.exception.kind, engine.broken),
                                         ("garbage", False))
                    elif isinstance(expected, list):
                        self.assertEqual(asked(), [from_gtp(v, 5) for v in expected])
                    else:
                        self.assertEqual(asked(), expected)
                self.assertEqual(engine.genmove_cleanup(BLACK),
                                 (from_gtp(cleanup, 5), by_cleanup))

    def test_an_engine_that_stops_reading_times_out(self):
        # The deaf engine answers every command at once but reads none, so its input pipe
        # fills within a few hundred commands; the write that finds it full must give up
        # at the timeout like a read would, and not block for good.
        engine = self.engine("--fault", "deaf")
        engine.new_game(9, 7, game=1)
        self.assertEqual(engine.genmove(BLACK), PASS)
        engine.timeout = 0.5
        faults: list[EngineFault] = []

        def play_until_a_fault() -> None:
            try:
                for _ in range(100000):
                    engine.play(WHITE, 0)
            except EngineFault as fault:
                faults.append(fault)

        player = threading.Thread(target=play_until_a_fault, daemon=True)
        player.start()
        player.join(30)
        blocked = player.is_alive()
        if blocked:
            # Only killing the engine ends the blocked write.
            engine.kill()
            player.join()
        self.assertFalse(blocked, "a write to the deaf engine blocked")
        self.assertEqual([(f.kind, f.broken) for f in faults], [("timeout", True)])
        self.assertTrue(engine.broken)

    def test_pipes_numbered_past_select_limit(self):
        # Many engines at once (--jobs) hold many pipes: one beyond FD_SETSIZE (1024)
        # must be waited on like any other.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = 1200
        if soft < wanted and (hard == resource.RLIM_INFINITY or hard >= wanted):
            resource.setrlimit(resource.RLIMIT_NOFILE, (wanted, hard))
            self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        elif soft < wanted:
            self.skipTest(f"no more than {soft} open files allowed")
        with open(os.devnull, "rb") as null:
            fillers = [os.dup(null.fileno()) for _ in range(1100)]
        self.addCleanup(lambda: [os.close(fd) for fd in fillers])
        engine = self.engine()
        engine.new_game(9, 7, game=1)
        engine.play(BLACK, from_gtp("E5", 9))
        self.assertEqual(engine.genmove(WHITE), PASS)

    def test_a_refused_play(self):
        engine = self.engine("--fault", "refuse")
        engine.new_game(9, 7, game=1)
        with self.assertRaises(EngineFault) as fault:
            engine.play(BLACK, 0)
        self.assertEqual(fault.exception.kind, "refused")
        self.assertIn("illegal move", fault.exception.detail)
        self.assertFalse(engine.broken)
        self.assertEqual(engine.genmove(WHITE), PASS)

    def test_much_standard_error_does_not_block(self):
        # Far more than a pipe holds: an engine writing to an unread pipe would stall.
        engine = self.engine("--fault", "stderr", "--bytes", "3000000")
        engine.new_game(9, 7, game=1)
        for _ in range(2):
            self.assertEqual(engine.genmove(BLACK), PASS)
        engine.close()
        self.assertEqual((self.path / "stderr.log").stat().st_size, 6000000)

    def test_standard_error_is_capped_and_still_drained(self):
        # Three genmoves of 4 MB each pass the cap; the engine must go on answering, so
        # the runner keeps reading what it writes after the cap.
        engine = self.engine("--fault", "stderr", "--bytes", str(4 * 1000 * 1000))
        engine.new_game(9, 7, game=1)
        for _ in range(3):
            self.assertEqual(engine.genmove(BLACK), PASS)
        # The cap holds for the log file, not for one process: a restarted engine adds
        # nothing more to it.
        engine.restart()
        engine.new_game(9, 7, game=2)
        self.assertEqual(engine.genmove(BLACK), PASS)
        engine.close()
        log = (self.path / "stderr.log").read_bytes()
        self.assertEqual(log[:STDERR_LOG_LIMIT], b"x" * STDERR_LOG_LIMIT)
        # One note, on a line of its own, and nothing after it.
        rest = log[STDERR_LOG_LIMIT:].decode()
        self.assertRegex(rest, r"^\n[^\n]+\n$")
        self.assertIn("dropped", rest)

    def test_restart_after_death(self):
        engine = self.engine("--fault", "die", "--at", "2")
        engine.new_game(5, 7, game=1)
        self.assertEqual(engine.genmove(BLACK), PASS)
        with self.assertRaises(EngineFault):
            engine.genmove(WHITE)
        with self.assertRaises(EngineFault) as fault:
            engine.new_game(5, 7, game=2)
        self.assertEqual(fault.exception.kind, "died")
        engine.restart()
        self.assertFalse(engine.broken)
        engine.new_game(5, 7, game=2)
        self.assertEqual(engine.genmove(BLACK), PASS)

    def test_an_engine_without_a_name_keeps_its_file_name(self):
        engine = self.engine("--fault", "unnamed")
        self.assertEqual(engine.name, Path(sys.executable).name)

    def test_a_name_becomes_one_printable_line(self):
        # The name goes into every match.log line and SGF file, one line each.
        engine = self.engine("--fault", "odd-name")
        self.assertTrue(engine.name.isprintable(), repr(engine.name))
        self.assertEqual(engine.name.split(), ["Fake", "[31m", "Engine", "1"])

    def test_programs_that_cannot_start(self):
        for argv in (["no-such-engine-program"], [sys.executable, "-c", "pass"]):
            with self.subTest(argv=argv):
                engine = GtpEngine(argv, self.path / "stderr.log", 5)
                with self.assertRaises(EngineStartError):
                    engine.start()


class MisbehavingEngineMatchTest(unittest.TestCase):
    """The program, against scripted engines: forfeits, logs and records."""

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.out = Path(self.directory.name) / "match"

    def match(self, engine1: str, games: int, *extra: str) -> dict:
        summary = self.out / "summary.json"
        finished = support.run_runner(
            ["--engine1", engine1, "--engine2", "random", "--games", str(games), "--size", "5",
             "--komi", "0.5", "--seed", "3", "--out", str(self.out), "--json", str(summary),
             *extra])
        self.assertEqual(finished.returncode, 0, finished.stderr)
        self.stdout, self.stderr = finished.stdout, finished.stderr
        return json.loads(summary.read_text())

    def sgf_root(self, name: str) -> dict:
        return support.read_sgf((self.out / name).read_text())[0]

    def test_an_engine_that_dies_forfeits_and_is_restarted(self):
        summary = self.match(support.fake_engine_command("--fault", "die"), 2)
        self.assertEqual([r["result"] for r in summary["results"]], ["W+F", "B+F"])
        self.assertEqual([self.sgf_root(r["sgf"])["RE"][0] for r in summary["results"]],
                         ["W+F", "B+F"])
        self.assertEqual(summary["engines"][0]["forfeits"], 2)
        self.assertEqual(summary["win_rate"], 0)
        # Had the engine not been restarted, the second game would fail at its setup.
        second = summary["results"][1]["note"]
        self.assertIn("died", second)
        self.assertIn("genmove w", second)
        self.assertNotIn("setting up", second)
        log = (self.out / "match.log").read_text()
        self.assertIn("forfeits: died", log)
        self.assertIn("restarting engine 1", log)

    def test_answers_with_other_digits_forfeit_and_the_match_goes_on(self):
        for answer in ("D\u00b2", "=\u00b9 pass"):
            with self.subTest(answer=answer):
                fault = "move" if answer[0] != "=" else "raw"
                engine = support.fake_engine_command("--fault", fault, "--move", answer)
                summary = self.match(engine, 2)
                self.assertEqual([r["result"] for r in summary["results"]], ["W+F", "B+F"])
                self.assertTrue(all("garbage" in r["note"] for r in summary["results"]))
                self.assertIn("Games: 2", self.stdout)

    def test_a_silent_engine_forfeits_on_timeout(self):
        engine = support.fake_engine_command("--fault", "sleep", "--seconds", "120")
        # Long enough for the scripted engine to start on a busy machine.
        summary = self.match(engine, 1, "--timeout", "3")
        self.assertEqual(summary["results"][0]["result"], "W+F")
        self.assertIn("timeout", summary["results"][0]["note"])
        self.assertIn("timeout", self.sgf_root("game-001.sgf")["GC"][0])

    def test_the_conversation_follows_the_game(self):
        transcript = Path(self.directory.name) / "transcript"
        summary = self.match(support.fake_engine_command("--transcript", str(transcript)), 2)
        commands = transcript.read_text().splitlines()
        # Started once, set up before each game, told to quit at the end.
        self.assertEqual(commands[:2], ["name", "version"])
        self.assertEqual(commands.count("name"), 1)
        self.assertEqual(commands[-1], "quit")
        expected = ["name", "version"]
        for game, fake in ((1, "B"), (2, "W")):
            expected += ["boardsize 5", "clear_board", "komi 0.5"]
            for node in support.read_sgf((self.out / f"game-00{game}.sgf").read_text())[1:]:
                (letter, (value,)), = node.items()
                if letter == fake:
                    expected.append(f"genmove {letter.lower()}")
                else:
                    move = PASS if not value else (ord(value[1]) - 97) * 5 + ord(value[0]) - 97
                    expected.append(f"play {letter.lower()} {to_gtp(move, 5)}")
        self.assertEqual(commands, expected + ["quit"])
        self.assertEqual([r["black"] for r in summary["results"]], ["Fake 1", "random"])

    def test_parallel_games_each_have_their_engines(self):
        summary = self.match(support.fake_engine_command(), 4, "--jobs", "2")
        self.assertEqual([r["game"] for r in summary["results"]], [1, 2, 3, 4])
        self.assertEqual(summary["engines"][0]["forfeits"], 0)
        for name in ("engine1.stderr.log", "engine1-w2.stderr.log"):
            self.assertTrue((self.out / name).exists(), name)
        for result in summary["results"]:
            support.read_sgf((self.out / result["sgf"]).read_text())

    def test_an_engine_that_cannot_start_stops_the_match(self):
        finished = support.run_runner(["--engine1", "no-such-engine-program", "--engine2",
                                       "random", "--out", str(self.out)])
        self.assertEqual(finished.returncode, 2)
        self.assertIn("no-such-engine-program", finished.stderr)


if __name__ == "__main__":
    unittest.main()
