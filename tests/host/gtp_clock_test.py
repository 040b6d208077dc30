"""Plays whole 9x9 games of the mcts-gtp program against itself at level 10 on fast clocks and
checks, with the wall time this driver measures around each genmove, that neither colour runs
out of time: 10 seconds of absolute time, and Canadian byo-yomi of 2 seconds main time and then
2 seconds for every 5 stones. These are tests of the clock's arithmetic, not of speed: the
engine budgets well below its time (its budget is wall time, so a slow build shortens its
searches and not the allowance), and the program has started before the first genmove is timed.

usage: gtp_clock_test.py MCTS_GTP [TEST_NAME...]
"""

import subprocess
import sys
import time
import unittest

PROGRAM = ""

# Seconds a period may be overrun by as this driver measures it: the pipe and the scheduling
# around each genmove, which the engine's own measurement does not see.
LAG_ALLOWANCE = 0.25

# A game longer than this has not ended as games do, by two passes or a resignation.
MAX_MOVES = 400


class Program:
    """The mcts-gtp program on pipes, answering one command at a time."""

    def __init__(self, arguments: list[str]):
        self.process = subprocess.Popen(
            [PROGRAM, *arguments],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            text=True,
            bufsize=1,
        )

    def send(self, command: str) -> str:
        """Sends the command and answers its result, failing the test on an error response."""
        assert self.process.stdin is not None and self.process.stdout is not None
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        lines = []
        while (line := self.process.stdout.readline()) not in ("\n", ""):
            lines.append(line.rstrip("\n"))
        response = "\n".join(lines)
        if not response.startswith("="):
            raise AssertionError(f"{command!r} answered {response!r}")
        return response[1:].strip()

    def close(self) -> int:
        """Ends the program with quit and answers its exit status."""
        self.send("quit")
        status = self.process.wait(timeout=30)
        assert self.process.stdin is not None and self.process.stdout is not None
        self.process.stdin.close()
        self.process.stdout.close()
        return status


class CanadianClock:
    """A controller's Canadian clock for one colour, as the engine counts it: the move that runs
    out of main time carries the rest into the first period without counting as one of its
    stones. Records the most any period has held."""

    def __init__(self, main: float, period: float, stones: int):
        self.main = main
        self.period = period
        self.stones = stones
        self.used = 0.0  # of the current period
        self.stones_left = stones
        self.most_used = 0.0

    def charge(self, seconds: float) -> None:
        """Charges one move of `seconds`."""
        if self.main > 0:
            if seconds <= self.main:
                self.main -= seconds
                return
            self.used = seconds - self.main
            self.main = 0.0
        else:
            self.used += seconds
            self.stones_left -= 1
        self.most_used = max(self.most_used, self.used)
        if self.stones_left == 0:
            self.used = 0.0
            self.stones_left = self.stones

    def time_left(self) -> tuple[int, int]:
        """Answers time_left's values: whole seconds left, rounded down, and the stones."""
        if self.main > 0:
            return int(self.main), 0
        return max(int(self.period - self.used), 0), self.stones_left


def play_game(program: Program, clocks=None, told: str = "") -> dict[str, list[float]]:
    """Plays a game of genmoves for both colours from the empty board until two passes in a
    row or a resignation; answers each colour's genmove wall times in order. With clocks (a
    CanadianClock per colour), charges each move to its colour's, and sends time_left from
    them ahead of each move of the colours in `told`."""
    times: dict[str, list[float]] = {"b": [], "w": []}
    passes = 0
    for number in range(MAX_MOVES):
        colour = "bw"[number % 2]
        if colour in told:
            seconds, stones = clocks[colour].time_left()
            program.send(f"time_left {colour} {seconds} {stones}")
        start = time.monotonic()
        move = program.send("genmove " + colour).lower()
        times[colour].append(time.monotonic() - start)
        if clocks is not None:
            clocks[colour].charge(times[colour][-1])
        if move == "resign":
            return times
        passes = passes + 1 if move == "pass" else 0
        if passes == 2:
            return times
    raise AssertionError(f"the game did not end within {MAX_MOVES} moves")


def start_program(time_command: str) -> Program:
    """Starts the program at level 10 on an empty 9x9 board under the time command."""
    program = Program(["--level", "10"])
    for command in ("boardsize 9", "clear_board", "komi 7", time_command):
        program.send(command)
    return program


class GtpClock(unittest.TestCase):
    def test_absolute_time_lasts_the_game(self):
        # No time_left: the engine's clock is what it charges itself.
        program = start_program("time_settings 10 0 0")
        times = play_game(program)
        self.assertEqual(program.close(), 0)
        for colour, spent in times.items():
            print(f"absolute 10 s: {colour} {len(spent)} moves in {sum(spent):.2f} s")
            self.assertLess(sum(spent), 10.0, colour)

    def test_canadian_periods_are_not_overrun(self):
        # White is told its time before each move, as controllers do; black keeps its own.
        program = start_program("time_settings 2 2 5")
        clocks = {colour: CanadianClock(2.0, 2.0, 5) for colour in "bw"}
        times = play_game(program, clocks, told="w")
        self.assertEqual(program.close(), 0)
        for colour, spent in times.items():
            clock = clocks[colour]
            print(
                f"canadian 2 s + 2 s / 5: {colour} {len(spent)} moves in {sum(spent):.2f} s, "
                f"at most {clock.most_used:.2f} s of a period"
            )
            self.assertLessEqual(clock.most_used, 2.0 + LAG_ALLOWANCE, colour)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
