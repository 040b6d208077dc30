"""What the match runner's tests share: the runner's modules on the import path, the
programs they run, and a small SGF reader to check written records with."""

from __future__ import annotations

import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent / "tools" / "match"
FAKE_ENGINE = HERE / "fake_engine.py"

# The tests import the runner's package straight from the source tree.
sys.path.insert(0, str(SOURCE))


def runner_command() -> list[str]:
    """Returns the command that starts mcts-match: the built program named by the
    MCTS_MATCH environment variable (as ctest sets it), else the source script."""
    built = os.environ.get("MCTS_MATCH")
    if built:
        return [built]
    return [sys.executable, str(SOURCE / "mcts_match.py")]


def run_runner(arguments: list[str], timeout: float = 120) -> subprocess.CompletedProcess:
    """Runs mcts-match with ``arguments``; returns the finished process, output as text."""
    return subprocess.run(runner_command() + arguments, capture_output=True, text=True,
                          timeout=timeout, stdin=subprocess.DEVNULL)


def find_gnugo() -> str | None:
    """Returns the path of GNU Go, looked for on PATH and then in /usr/games, where
    Debian puts it; None when it is not installed."""
    path = os.environ.get("PATH", "") + os.pathsep + "/usr/games"
    return shutil.which("gnugo", path=path)


def gnugo_command(gnugo: str, level: int) -> str:
    """Returns the command line of GNU Go as a GTP engine under area-scoring rules."""
    return f"{gnugo} --mode gtp --chinese-rules --capture-all-dead --level {level}"


def fake_engine_command(*arguments: str) -> str:
    """Returns the command line of the scripted test engine with ``arguments``, each quoted
    as a shell would need it."""
    return shlex.join([sys.executable, str(FAKE_ENGINE), *arguments])


class SgfError(ValueError):
    """Text that is not a single-line SGF game as the runner writes them."""


def read_sgf(text: str) -> list[dict[str, list[str]]]:
    """Takes SGF text holding one game tree without variations; returns its nodes in order,
    each a mapping from property name to its values (escapes undone). Raises SgfError on
    anything else: a missing bracket, a variation, text between nodes, an upper-case
    property name repeated within a node."""
    position = 0
    length = len(text)

    def skip_space() -> None:
        nonlocal position
        while position < length and text[position].isspace():
            position += 1

    def expect(character: str) -> None:
        nonlocal position
        skip_space()
        if position >= length or text[position] != character:
            raise SgfError(f"expected {character!r} at offset {position}")
        position += 1

    expect("(")
    nodes: list[dict[str, list[str]]] = []
    while True:
        skip_space()
        if position < length and text[position] == ")":
            position += 1
            break
        expect(";")
        node: dict[str, list[str]] = {}
        while True:
            skip_space()
            start = position
            while position < length and text[position].isupper():
                position += 1
            name = text[start:position]
            if not name:
                break
            if name in node:
                raise SgfError(f"property {name} repeated in node {len(nodes)}")
            values = []
            skip_space()
            while position < length and text[position] == "[":
                position += 1
                value = []
                while True:
                    if position >= length:
                        raise SgfError("unterminated property value")
                    character = text[position]
                    position += 1
                    if character == "\\":
                        if position >= length:
                            raise SgfError("escape at end of text")
                        value.append(text[position])
                        position += 1
                    elif character == "]":
                        break
                    else:
                        value.append(character)
                values.append("".join(value))
                skip_space()
            if not values:
                raise SgfError(f"property {name} without a value")
            node[name] = values
        nodes.append(node)
    if not nodes:
        raise SgfError("a game tree without nodes")
    if text[position:].strip():
        raise SgfError("text after the game tree")
    return nodes


def sgf_point(value: str, size: int) -> int:
    """Returns the move of an SGF point value ("" for a pass) on a board of ``size``."""
    if not value:
        return -1
    return (ord(value[1]) - ord("a")) * size + ord(value[0]) - ord("a")


def check_match_records(test, out_dir: Path, summary: dict, names: list[str]) -> None:
    """Checks, for the unittest case ``test``, every game of a match's JSON ``summary``
    against its SGF file in ``out_dir``: the file reads back, has the match's size, komi,
    players by colour (engine 1 black in odd games, or in all with fixed colours) and result, the match's handicap (HA,
    and as many black stones in AB, white moving first; neither without one), and its
    moves replay legally on the runner's board from those stones; a game decided by score
    has the replayed area score without the stones the summary lists as dead."""
    from gomatch.board import BLACK, EMPTY, WHITE, Board
    from gomatch.moves import from_gtp

    size = summary["settings"]["size"]
    komi = summary["settings"]["komi"]
    handicap = summary["settings"].get("handicap", 0)
    test.assertEqual(len(summary["results"]), summary["games"])
    for result in summary["results"]:
        number = result["game"]
        nodes = read_sgf((out_dir / result["sgf"]).read_text(encoding="utf-8"))
        root = nodes[0]
        fixed = summary["settings"].get("colours") == "fixed"
        black, white = names if fixed or number % 2 else reversed(names)
        expected = {"FF": "4", "GM": "1", "SZ": str(size), "KM": f"{komi:g}", "PB": black,
                    "PW": white, "RE": result["result"]}
        for key, value in expected.items():
            test.assertEqual(root.get(key), [value], f"{key} of game {number}")
        test.assertRegex(root["DT"][0], r"^\d{4}-\d{2}-\d{2}$")
        test.assertEqual(root.get("HA"), [str(handicap)] if handicap else None)
        stones = [sgf_point(value, size) for value in root.get("AB", [])]
        test.assertEqual(len(set(stones)), handicap, f"AB of game {number}")
        board = Board(size)
        board.place(BLACK, stones)
        colour = WHITE if handicap else BLACK
        for node in nodes[1:]:
            (letter, (value,)), = node.items()
            test.assertEqual(letter, "B" if colour == BLACK else "W", f"turn in game {number}")
            move = sgf_point(value, size)
            if move >= 0:
                board.play(colour, move)
            colour = WHITE if colour == BLACK else BLACK
        test.assertEqual(len(nodes) - 1, result["moves"])
        # A disputed game has no score, and a referee's final_score lists no stones.
        if result["result"][-1] not in "RF?" and result.get("dead", []) is not None:
            dead = [from_gtp(vertex, size) for vertex in result.get("dead", [])]
            test.assertTrue(all(board.cells[point] != EMPTY for point in dead),
                            f"dead stones of game {number}")
            margin = board.without(dead).score(komi)
            expected_result = "0" if margin == 0 else (
                f"{'B' if margin > 0 else 'W'}+{abs(margin):g}")
            test.assertEqual(result["result"], expected_result, f"score of game {number}")


# A game's line in match.log: "<time> game <number>: <black> (B) vs <white> (W): <result> ..."
LOG_GAME_LINE = re.compile(r"^\S+ game (\d+): .* \(W\): (\S+) after (\d+) moves; ", re.M)


def check_records_agree(test, out_dir: Path, summary: dict) -> None:
    """Checks, for the unittest case ``test``, that a match's records tell one story: the
    SGF files in ``out_dir`` are exactly those of the JSON ``summary``'s games, match.log
    has one game line for each of them and no other, with the same result and length, every
    line of it is one timestamped event, and the summary's counts add up over its games."""
    results = {result["game"]: result for result in summary["results"]}
    test.assertEqual(len(results), summary["games"])
    test.assertEqual(sorted(path.name for path in out_dir.glob("*.sgf")),
                     sorted(result["sgf"] for result in results.values()))
    log = (out_dir / "match.log").read_text(encoding="utf-8")
    for line in log.splitlines():
        test.assertRegex(line, r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d ", "a line of match.log")
    logged = [(int(number), result, int(moves))
              for number, result, moves in LOG_GAME_LINE.findall(log)]
    test.assertEqual(sorted(logged),
                     sorted((number, result["result"], result["moves"])
                            for number, result in results.items()))
    engines = summary["engines"]
    test.assertEqual(engines[0]["wins"] + engines[1]["wins"] + summary["draws"],
                     summary["games"])
    test.assertEqual(engines[0]["forfeits"], engines[1]["wins_by_forfeit"])
    test.assertEqual(engines[1]["forfeits"], engines[0]["wins_by_forfeit"])


def process_alive(pid: int) -> bool:
    """Tells whether process ``pid`` exists and has not yet ended (a zombie, ended but not
    yet reaped by its parent, counts as ended)."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    # The state follows the parenthesised command name.
    return stat.rpartition(")")[2].split()[0] != "Z"
