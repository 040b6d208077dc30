"""A match stopped by a signal: SIGINT, SIGTERM or SIGHUP, sent to the runner's process
group or to the runner alone, while games are being played. The runner must stop starting
games, record no game that did not finish, sum up the finished ones (and say how many were
dropped), exit with 128 plus the signal's number, and leave no engine process behind."""

import json
import os
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import support

# Far more games than a test waits for: the signal always comes in the middle.
GAMES = 500


def wait_for(condition, seconds: float) -> bool:
    """Polls ``condition`` every 20 ms for up to ``seconds``; returns whether it held."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


class SignalTest(unittest.TestCase):
    CASES = [
        # what, fake engine arguments, signal, to the group (else the runner alone), when
        # to send it: once a game has finished ("game"), once the engines are started and
        # stuck in a game ("stuck"), or while the first engine starts ("start")
        ("SIGINT to the group between moves", ["--fault", "sleep", "--seconds", "0.01"],
         signal.SIGINT, True, "game"),
        ("SIGTERM to the runner between moves", ["--fault", "sleep", "--seconds", "0.01"],
         signal.SIGTERM, False, "game"),
        ("SIGINT to the runner while engines think for minutes",
         ["--fault", "sleep", "--seconds", "600", "--at", "3"], signal.SIGINT, False,
         "stuck"),
        ("SIGTERM to the group, engines with helper processes",
         ["--fault", "sleep", "--seconds", "0.01", "--child"], signal.SIGTERM, True, "game"),
        ("SIGHUP to the runner", ["--fault", "sleep", "--seconds", "0.01"], signal.SIGHUP,
         False, "game"),
        ("SIGTERM to the runner while an engine starts", ["--fault", "mute"],
         signal.SIGTERM, False, "start"),
    ]

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def start(self, path: Path, engine: list[str]) -> subprocess.Popen:
        """Starts a match of the fake engine against random on 5x5, three games at once,
        in a process group of its own; its engines note their ids in ``path/pids``."""
        command = support.fake_engine_command(*engine, "--pid-file", str(path / "pids"))
        runner = subprocess.Popen(
            support.runner_command() + [
                "--engine1", command, "--engine2", "random", "--games", str(GAMES),
                "--size", "5", "--jobs", "3", "--seed", "1", "--out", str(path / "out"),
                "--json", str(path / "summary.json")],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, start_new_session=True)
        self.addCleanup(self.end_everything, runner, path / "pids")
        return runner

    def end_everything(self, runner: subprocess.Popen, pids: Path) -> None:
        """Kills whatever a failed case left running."""
        if runner.poll() is None:
            runner.kill()
            runner.communicate()
        for pid in self.pids(pids):
            if support.process_alive(pid):
                os.kill(pid, signal.SIGKILL)

    def pids(self, path: Path) -> list[int]:
        return [int(line) for line in path.read_text().split()] if path.exists() else []

    def test_signals(self):
        for what, engine, signum, to_group, when in self.CASES:
            with self.subTest(what):
                path = Path(self.directory.name) / what.replace(" ", "-")
                path.mkdir()
                runner = self.start(path, engine)
                self.wait_until(path, when, 2 if "--child" in engine else 1)
                (os.killpg if to_group else os.kill)(runner.pid, signum)
                stdout, stderr = runner.communicate(timeout=60)
                self.check_stopped(path, runner.returncode, signum, stdout, stderr)

    def wait_until(self, path: Path, when: str, processes: int) -> None:
        """Waits for the moment ``when`` of a case, each engine having started
        ``processes`` processes."""
        started = 1 if when == "start" else 3
        self.assertTrue(wait_for(lambda: len(self.pids(path / "pids")) >= started * processes,
                                 60), "the engines did not start")
        if when == "game":
            log = path / "out" / "match.log"
            self.assertTrue(wait_for(lambda: support.LOG_GAME_LINE.search(log.read_text()),
                                     60), "no game finished")
        else:
            # The engine is now stuck: at its first command, or at its third genmove.
            time.sleep(1)

    def check_stopped(self, path: Path, status: int, signum: int, stdout: str,
                      stderr: str) -> None:
        self.assertEqual(status, 128 + signum, stderr)
        self.assertNotIn("Traceback", stderr)
        summary = json.loads((path / "summary.json").read_text())
        self.assertIn(f"Games: {summary['games']} ", stdout)
        self.assertLess(summary["games"], GAMES)
        interrupted = summary["interrupted"]
        self.assertEqual(interrupted["signal"], signal.Signals(signum).name)
        self.assertEqual(summary["games"] + interrupted["dropped"] + interrupted["not_started"],
                         GAMES)
        self.assertLessEqual(interrupted["dropped"], 3)
        self.assertIn(f"{interrupted['dropped']} unfinished", stdout)
        log = (path / "out" / "match.log").read_text()
        self.assertEqual(log.count("was under way when the match was stopped"),
                         interrupted["dropped"])
        # The engines were healthy: any forfeit would be one the runner made up.
        self.assertEqual([engine["forfeits"] for engine in summary["engines"]], [0, 0],
                         [result["note"] for result in summary["results"]])
        support.check_records_agree(self, path / "out", summary)
        support.check_match_records(self, path / "out", summary, ["Fake 1", "random"])
        alive = [pid for pid in self.pids(path / "pids") if support.process_alive(pid)]
        self.assertEqual(alive, [], "engine processes were left running")


if __name__ == "__main__":
    unittest.main()
