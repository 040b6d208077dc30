"""The command line: every option out of its range, every number that is not a plain
decimal in ASCII digits, and every unusable path or command line is a usage error (status
2, "mcts-match: error: ...") before anything is played, never a traceback; what is in
range is taken as written."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import support
from gomatch.numbers import parse_finite, parse_int


class NumberTest(unittest.TestCase):
    """The readers behind every number on the command line."""

    WHOLE = [("7", 7), (" 12 ", 12), ("+3", 3), ("-0", 0), ("007", 7), ("9" * 18, 10**18 - 1)]
    NOT_WHOLE = ["", " ", "7.0", "1e3", "0x10", "1_000", "\u0663", "\uff17", "\u00b2", "--1",
                 "9" * 19, "7 7"]
    FINITE = [("7", 7.0), ("-0.5", -0.5), (".5", 0.5), ("6.", 6.0), ("+1e3", 1000.0),
              ("65E-1", 6.5), ("1e308", 1e308)]
    NOT_FINITE = ["", "nan", "NaN", "inf", "-Infinity", "1e400", "-1e309", "1_0", ".", "e5",
                  "1e", "\uff17", "7\u00b2", "0x1p3", "1.5.2"]

    def test_whole_numbers(self):
        for text, value in self.WHOLE:
            with self.subTest(text=text):
                self.assertEqual(parse_int(text), value)
        for text in self.NOT_WHOLE:
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    parse_int(text)

    def test_finite_numbers(self):
        for text, value in self.FINITE:
            with self.subTest(text=text):
                self.assertEqual(parse_finite(text), value)
        for text in self.NOT_FINITE:
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    parse_finite(text)


class OptionTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.path = Path(self.directory.name)
        self.file = self.path / "a-file"
        self.file.write_text("not a directory\n")

    def run_with(self, *arguments: str):
        """Runs a one-game random match on 5x5 with ``arguments`` appended (later options
        win), writing under the test's directory."""
        return support.run_runner(
            ["--engine1", "random", "--engine2", "random", "--games", "1", "--size", "5",
             "--out", str(self.path / "out"), *arguments], timeout=60)

    def refused_cases(self) -> list[tuple[str, list[str], str]]:
        # what, arguments, a word the error names
        file, summary = str(self.file), str(self.path / "summary.json")
        return [
            ("komi nan", ["--komi", "nan"], "--komi"),
            ("komi inf", ["--komi", "inf"], "--komi"),
            ("komi -inf", ["--komi", "-inf"], "--komi"),
            ("komi overflowing", ["--komi", "1e400"], "--komi"),
            ("komi beyond any board", ["--komi", "1e300"], "--komi"),
            ("komi in full-width digits", ["--komi", "\uff17"], "--komi"),
            ("komi empty", ["--komi", ""], "--komi"),
            ("komi finer than a tenth", ["--komi", "6.25"], "--komi"),
            ("timeout nan", ["--timeout", "nan"], "--timeout"),
            ("timeout inf", ["--timeout", "inf"], "--timeout"),
            ("timeout zero", ["--timeout", "0"], "--timeout"),
            ("timeout negative", ["--timeout", "-1"], "--timeout"),
            ("timeout beyond a wait", ["--timeout", "1e300"], "--timeout"),
            ("games negative", ["--games", "-1"], "--games"),
            ("games in Arabic-Indic digits", ["--games", "\u0663"], "--games"),
            ("games with an underscore", ["--games", "1_0"], "--games"),
            ("games with too many digits", ["--games", "9" * 40], "--games"),
            ("jobs zero", ["--jobs", "0"], "--jobs"),
            ("jobs negative", ["--jobs", "-2"], "--jobs"),
            ("jobs beyond any machine", ["--jobs", "100000"], "--jobs"),
            ("size zero", ["--size", "0"], "--size"),
            ("size 26", ["--size", "26"], "--size"),
            ("size superscript", ["--size", "9\u00b2"], "--size"),
            ("max-moves negative", ["--max-moves", "-1"], "--max-moves"),
            ("max-moves not a number", ["--max-moves", "ten"], "--max-moves"),
            ("out is a file", ["--out", file], "--out"),
            ("out under a file", ["--out", f"{file}/out"], "--out"),
            ("json is a directory", ["--json", str(self.path)], "--json"),
            ("json under a file", ["--json", f"{file}/summary.json"], "--json"),
            ("engine1 with an unbalanced quote", ["--engine1", 'engine "--level 3'],
             "--engine1"),
            ("engine2 with an unbalanced quote", ["--engine2", "engine 'x"], "--engine2"),
            ("engine1 blank", ["--engine1", "   "], "--engine1"),
            ("name with a line break", ["--name1", "a\nb"], "--name1"),
            ("table of a missing file", ["--table", str(self.path / "missing.json")],
             "--table"),
            ("table of a file that is no JSON", ["--table", file], "--table"),
            ("table of JSON that is no summary", ["--table", summary], "--table"),
            ("sprt of one number", ["--sprt", "30"], "--sprt"),
            ("sprt of three numbers", ["--sprt", "0,10,20"], "--sprt"),
            ("sprt with nan", ["--sprt", "0,nan"], "--sprt"),
            ("sprt with a space for a comma", ["--sprt", "0 30"], "--sprt"),
            ("sprt with elo0 above elo1", ["--sprt", "30,0"], "--sprt"),
            ("sprt with elo0 equal to elo1", ["--sprt", "5,5"], "--sprt"),
            ("sprt beyond any score", ["--sprt", "0,5000"], "--sprt"),
            ("sprt-alpha zero", ["--sprt", "0,30", "--sprt-alpha", "0"], "--sprt-alpha"),
            ("sprt-alpha one", ["--sprt", "0,30", "--sprt-alpha", "1"], "--sprt-alpha"),
            ("sprt-beta negative", ["--sprt", "0,30", "--sprt-beta=-0.1"], "--sprt-beta"),
            ("sprt-beta nan", ["--sprt", "0,30", "--sprt-beta", "nan"], "--sprt-beta"),
            ("sprt error rates adding up to 1", ["--sprt", "0,30", "--sprt-alpha", "0.5",
                                                 "--sprt-beta", "0.5"], "--sprt-alpha"),
            ("sprt-alpha without sprt", ["--sprt-alpha", "0.1"], "--sprt"),
            ("sprt-beta without sprt", ["--sprt-beta", "0.1"], "--sprt"),
        ]

    def test_refused_options(self):
        (self.path / "summary.json").write_text('{"games": "many"}\n')
        for what, arguments, option in self.refused_cases():
            with self.subTest(what):
                shutil.rmtree(self.path / "out", ignore_errors=True)
                finished = self.run_with(*arguments)
                self.assertEqual(finished.returncode, 2, finished.stderr)
                self.assertNotIn("Traceback", finished.stderr)
                self.assertRegex(finished.stderr, r"(?m)^mcts-match: error: ")
                self.assertIn(option, finished.stderr)
                self.assertFalse((self.path / "out" / "game-001.sgf").exists())

    ACCEPTED = [
        # what, arguments, the summary's settings that must follow
        ("negative komi", ["--komi", "-7.5"], {"komi": -7.5}),
        ("komi with a sign and no leading digit", ["--komi", "+.5"], {"komi": 0.5}),
        ("komi with an exponent", ["--komi", "65e-1"], {"komi": 6.5}),
        ("a short timeout", ["--timeout", "0.5"], {"timeout": 0.5}),
        ("the smallest board", ["--size", "1"], {"size": 1}),
        ("the largest board", ["--size", "25", "--max-moves", "10"],
         {"size": 25, "max_moves": 10}),
        ("no moves", ["--max-moves", "0"], {"max_moves": 0}),
        ("more jobs than games", ["--jobs", "3"], {"jobs": 3}),
    ]

    def test_accepted_options(self):
        for what, arguments, settings in self.ACCEPTED:
            with self.subTest(what):
                summary_path = self.path / "accepted.json"
                finished = self.run_with("--json", str(summary_path), *arguments)
                self.assertEqual(finished.returncode, 0, finished.stderr)
                summary = json.loads(summary_path.read_text())
                for key, value in settings.items():
                    self.assertEqual(summary["settings"][key], value, key)
                self.assertEqual(summary["games"], 1)

    def test_no_games_is_a_match_of_nothing(self):
        finished = self.run_with("--games", "0")
        self.assertEqual(finished.returncode, 0, finished.stderr)
        self.assertIn("Games: 0", finished.stdout)


class VersionTest(unittest.TestCase):
    """--version answers the program's name and the version the build configured, which the
    test is given in MCTS_AI_VERSION, and exits with status 0; --help lists it."""

    def test_version(self):
        version = os.environ.get("MCTS_AI_VERSION")
        if not version:
            self.fail("MCTS_AI_VERSION is not set: run the test through ctest")
        for arguments in (["--version"], ["--games", "3", "--version"]):
            with self.subTest(arguments=arguments):
                result = support.run_runner(arguments, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, f"mcts-match {version}\n")
                self.assertEqual(result.stderr, "")
        self.assertIn("--version", support.run_runner(["--help"], timeout=60).stdout)


class OutputTest(unittest.TestCase):
    """A summary that cannot be printed is an error, not a traceback and not a success; the
    JSON summary is written all the same."""

    def test_summary_to_a_full_device(self):
        with tempfile.TemporaryDirectory() as directory:
            summary_path = Path(directory) / "summary.json"
            with open("/dev/full", "w") as full:
                finished = subprocess.run(
                    support.runner_command() + [
                        "--engine1", "random", "--engine2", "random", "--games", "2",
                        "--size", "5", "--out", str(Path(directory) / "out"),
                        "--json", str(summary_path)],
                    stdout=full, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True,
                    timeout=60)
            self.assertEqual(finished.returncode, 1, finished.stderr)
            self.assertNotIn("Traceback", finished.stderr)
            self.assertRegex(finished.stderr,
                             r"\nmcts-match: error: cannot write standard output: .+\n$")
            self.assertEqual(json.loads(summary_path.read_text())["games"], 2)


if __name__ == "__main__":
    unittest.main()
