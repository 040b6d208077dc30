"""Drives the mcts-gtp program under an address-space limit with sessions and files of hostile
size: hundreds of thousands of passes, SGF records of tens of megabytes that are one node of
millions of properties or far too long, printsgf to named pipes and to the program's own output.
Each run must answer every command line, stay within the limit, never hang (each run has a
timeout) and end with status 0 at the end of its input.

usage: gtp_stress_test.py MCTS_GTP
"""

import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from typing import ClassVar

# The limit every run is under but one: several times what any of these shapes needs with
# memory bounded (the program's own few megabytes, and a record's text read whole), and far
# below what they took when it was not: 750 MB for the passes, 3 GB for the properties.
ADDRESS_SPACE = 256 << 20

# Seconds a run may take before it counts as hung; each takes a few at most.
TIMEOUT = 60

PROGRAM = ""


def run_session(
    lines: list[str],
    address_space: int = ADDRESS_SPACE,
    stdout_path: Path | None = None,
    arguments: tuple[str, ...] = (),
) -> tuple[int, list[str], str]:
    """Runs the program with the arguments on the lines under prlimit and answers its exit
    status, its responses (each without the blank line that ends it) and its standard error.
    With stdout_path, its output goes to that file and is read back from it."""
    command = ["prlimit", f"--as={address_space}", PROGRAM, *arguments]
    text = "".join(line + "\n" for line in lines).encode()
    if stdout_path is None:
        done = subprocess.run(command, input=text, capture_output=True, timeout=TIMEOUT)
        output = done.stdout
    else:
        with open(stdout_path, "wb") as out:
            done = subprocess.run(
                command, input=text, stdout=out, stderr=subprocess.PIPE, timeout=TIMEOUT
            )
        output = stdout_path.read_bytes()
    decoded = output.decode(errors="replace")
    responses = decoded.split("\n\n")
    if responses and responses[-1] == "":
        responses.pop()
    return done.returncode, responses, done.stderr.decode(errors="replace")


def read_now(fd: int) -> bytes:
    """Answers what can be read from the descriptor without waiting."""
    try:
        return os.read(fd, 1 << 16)
    except BlockingIOError:
        return b""


class GtpStress(unittest.TestCase):
    directory: ClassVar[tempfile.TemporaryDirectory[str]]
    files: ClassVar[Path]

    @classmethod
    def setUpClass(cls) -> None:
        cls.directory = tempfile.TemporaryDirectory(prefix="mcts_gtp_stress_")
        cls.files = Path(cls.directory.name)

    @classmethod
    def tearDownClass(cls) -> None:
        cls.directory.cleanup()

    def check_session(
        self, lines: list[str], responses: list[str], status: int, errors: str
    ) -> None:
        """Expects status 0, nothing on standard error, one response per command line and
        each framed as GTP frames it."""
        self.assertEqual(status, 0, errors[-500:])
        self.assertEqual(errors, "")
        self.assertEqual(len(responses), len(lines))
        for line, response in zip(lines, responses):
            self.assertRegex(response, r"^[=?]", line[:60])

    def test_a_session_of_passes_stays_bounded(self) -> None:
        """Passes far past the longest game: each is answered, those past the bound with a GTP
        error, and the game that was held prints and loads back whole, undo making room for a
        move again."""
        passes = [f"play {'bw'[i % 2]} pass" for i in range(300_000)]
        record = self.files / "passes.sgf"
        lines = ["boardsize 25", *passes, f"printsgf {record}", f"loadsgf {record}",
                 "play b pass", "undo", "play b A1", "name"]
        status, responses, errors = run_session(lines)
        self.check_session(lines, responses, status, errors)
        played = responses[1 : 1 + len(passes)]
        accepted = played.count("= ")
        # Every pass up to the bound is accepted, every one after it refused.
        self.assertGreaterEqual(accepted, 1000)
        self.assertLess(accepted, len(passes))
        self.assertEqual(played[:accepted], ["= "] * accepted)
        self.assertEqual(set(played[accepted:]), {"? game too long"})
        self.assertEqual(responses[-6:], ["= ", "= ", "? game too long", "= ", "= ", "= mcts_ai"])
        moves = re.findall(r";[BW]\[\]", record.read_text())
        self.assertEqual(len(moves), accepted)

    def test_huge_records_are_loaded_or_refused(self) -> None:
        """Records of tens of megabytes: one node of twenty million empty properties loads
        within the limit; one over the size bound, one of a main line far past the longest
        game and one of a million repeated setup points are refused; the program answers the
        next command each time."""
        shapes = {
            "properties.sgf": ("(;SZ[9]" + "A[]" * 20_000_000 + ";B[ee])", "= "),
            "oversize.sgf": ("(;SZ[9]" + "A[]" * 23_000_000 + ")", "? cannot load file"),
            "long.sgf": ("(;SZ[9]" + ";B[];W[]" * 1_000_000 + ")",
                         "? cannot load file: line 1: more than "),
            "setup.sgf": ("(;SZ[9]" + "AB[aa]" * 1_000_000 + ")",
                          "? cannot load file: line 1: setup point AB[aa] is given twice"),
            "nodes.sgf": ("(;SZ[9]" + ";" * 50_000_000 + ")", "= "),
        }
        lines = []
        for name, (text, _) in shapes.items():
            (self.files / name).write_text(text)
            lines += [f"loadsgf {self.files / name}", "name"]
        status, responses, errors = run_session(lines)
        self.check_session(lines, responses, status, errors)
        for i, (name, (_, expected)) in enumerate(shapes.items()):
            self.assertTrue(responses[2 * i].startswith(expected), f"{name}: {responses[2 * i]}")
            self.assertEqual(responses[2 * i + 1], "= mcts_ai", name)
        for name in shapes:
            (self.files / name).unlink()

    def test_a_record_beyond_the_memory_left_is_refused(self) -> None:
        """A record within the size bound that needs more memory than a tight limit leaves is
        refused like any record that cannot be loaded, and a small one loads after it."""
        big = self.files / "player.sgf"
        big.write_text("(;SZ[9]PB[" + "x" * 60_000_000 + "])")
        small = self.files / "small.sgf"
        small.write_text("(;SZ[9];B[ee])")
        lines = [f"loadsgf {big}", "name", f"loadsgf {small}", "showboard"]
        status, responses, errors = run_session(lines, address_space=96 << 20)
        self.check_session(lines, responses, status, errors)
        self.assertEqual(responses[:3], ["? cannot load file: out of memory", "= mcts_ai", "= "])
        self.assertIn("X", responses[3])
        big.unlink()

    def test_searches_on_several_threads_run_out_of_memory_cleanly(self) -> None:
        # Each thread's tree and storage may be the allocation that fails, in a thread of its
        # own: the program still ends with status 1 and its one line, or plays on.
        lines = ["boardsize 19", "genmove b", "genmove w", "genmove b"]
        for mebibytes in (60, 96, 160):
            status, _, error = run_session(
                lines, mebibytes << 20, arguments=("--level", "10", "--threads", "4")
            )
            with self.subTest(mebibytes=mebibytes):
                self.assertIn(status, (0, 1), error)
                if status == 1:
                    self.assertEqual(error, "mcts-gtp: out of memory\n")

    def test_printsgf_writes_regular_files_only(self) -> None:
        """printsgf to a named pipe, with or without a reader, and to the program's own
        standard output, a pipe or a regular file, is refused at once; nothing reaches the pipe
        or the stream of responses."""
        pipe = self.files / "pipe.sgf"
        os.mkfifo(pipe)
        targets = [str(pipe), "/dev/stdout", "/proc/self/fd/1", "/dev/stderr"]
        lines = ["boardsize 9", "play b E5"]
        for target in targets:
            lines += [f"printsgf {target}", "name"]
        expected = ["= ", "= "] + ["? cannot write file", "= mcts_ai"] * len(targets)
        # No reader on the pipe, then one that never reads, which must receive nothing.
        status, responses, errors = run_session(lines)
        self.check_session(lines, responses, status, errors)
        self.assertEqual(responses, expected)
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        try:
            for stdout_path in (None, self.files / "responses.txt"):
                status, responses, errors = run_session(lines, stdout_path=stdout_path)
                self.check_session(lines, responses, status, errors)
                self.assertEqual(responses, expected, stdout_path)
            self.assertEqual(read_now(reader), b"")
        finally:
            os.close(reader)
        self.assertTrue(stat.S_ISFIFO(os.stat(pipe).st_mode))


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
