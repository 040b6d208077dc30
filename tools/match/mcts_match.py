#!/usr/bin/env python3
"""mcts-match: plays a match of Go games between two GTP engines and sums it up.

Each engine is a command line that starts a GTP engine, or the word "random" for the built-in
player that picks uniformly among its legal moves. The runner referees every move on its own
board (captures, no suicide, positional superko), scores by area with komi to white, without
the dead stones the engines agree on, and writes one SGF file per game, the engines' standard
error and its own log into the output directory.
"""

from __future__ import annotations

import argparse
import datetime
import json
import os
import secrets
import shlex
import signal
import sys
from importlib import resources
from pathlib import Path
from types import FrameType

from gomatch.elo import SprtSettings
from gomatch.gtp import EngineStartError
from gomatch.handicap import fixed_handicap_points, most_stones
from gomatch.match import MatchSettings, run_match
from gomatch.numbers import parse_finite, parse_int
from gomatch.scoring import DISPUTE_MODES
from gomatch.stats import Summary, markdown_table, summary_problem, summary_text
from gomatch.stopping import StopRequest

_EPILOG = """\
handicap (--handicap N):
  black has N stones on GTP's fixed points, on the third line below 12x12 and the fourth
  from 12x12 up (9x9: C3 G7, with C7 from three stones, G3 from four, C5 G5 from six, E3
  E7 from eight, E5 for an odd count from five), and white moves first. Both engines,
  black and white, and the referee are sent "fixed_handicap N" after clear_board and komi;
  an engine that answers '?' or other points forfeits the game, as with any set-up
  failure. The SGF file has HA and AB; the summary gives the handicap.

how a game ends:
  two passes in a row (then scored by area: stones plus empty regions bordered by one colour
  only, komi to white, without the dead stones; see below), a resignation, the move limit
  (scored as it stands), or a forfeit: an illegal move, a '?' answer to genmove or play (or
  to setting up the game), an answer that is no GTP, an engine that dies, or one that does
  not take a command and answer it within --timeout seconds.
  A forfeit is logged in match.log and in the SGF file's GC property; an engine that died,
  timed out or sent garbage is restarted before its next game.

dead stones:
  after two passes both engines are asked "final_status_list dead". A stone listed by its
  own engine is given up, and dead. A stone listed only by its owner's opponent is
  disputed. An engine that does not know the command (or answers no list of stones) has no
  view: it gives up and disputes nothing. With nothing disputed the game is scored without
  the stones given up ("agreed"); a board with stones of one colour only is scored as it
  stands ("board"), as is one where neither engine gives a list, unless there is a
  --referee: that engine replays the game and is asked "final_status_list dead" (or,
  without it, "final_score"), and its answer scores the game ("referee").
  Disputed stones are settled as --dispute says:
    referee  by the --referee engine
    cleanup  play goes on, both engines asked "kgs-genmove_cleanup" (genmove when an engine
             answers '?') for at most --max-moves moves until two passes; then the engines
             are asked again: nothing disputed, scored without what is given up
             ("cleanup"); stones still disputed by an engine that had the cleanup command,
             scored as the board stands ("cleanup-board"); by one that had not, disputed
    record   the game is recorded as disputed
  A disputed game has RE[?], is a win for neither engine and no draw, and is left out of
  the win rate and the mean margin; the summary counts it apart. The SGF file's GC, the
  log and the summary's note say how each game was scored and which stones were taken off;
  the JSON summary has them in "scoring" and "dead".

summary:
  wins per engine and colour, the disputed games, the games of each way of scoring, the
  win rate of engine 1 over the decided games (a draw counts half) with its 95% Wilson
  score interval, the Elo difference of engine 1 over engine 2 that they stand for
  (elo = -400 log10(1/rate - 1); unbounded when every decided game went one way), and
  engine 1's mean margin over the games decided by score.

sequential test (--sprt ELO0,ELO1):
  after each finished game the log-likelihood ratio (LLR) of H1, "engine 1 is ELO1 Elo
  stronger", against H0, "it is ELO0 stronger", is found from engine 1's wins, draws and
  losses so far (disputed games left out): the generalised SPRT of the trinomial model,
  each hypothesis fixing the expected score s = 1/(1 + 10^(-elo/400)) and taking the draw
  rate that makes the games most likely; without draws, the Bernoulli SPRT
  W ln(s1/s0) + L ln((1-s1)/(1-s0)). The match stops once LLR >= ln((1-beta)/alpha), H1
  accepted, or LLR <= ln(beta/(1-alpha)), H0 accepted; after --games games it is
  undecided. Games under way when it decides (--jobs above 1) are played to their end and
  count in the summary, not in the test. The summary gives the verdict, the LLR and its
  bounds, and the games the test took. Colours alternate as ever: a test that stops after
  an odd number of games gave engine 1 black once more.

stopping early:
  SIGINT (Ctrl-C), SIGTERM or SIGHUP starts no further game and drops the games under way
  without a record; the engines are killed, the summary of the finished games says how many
  were dropped, and the exit status is 128 plus the signal's number (130, 143, 129).
  With --sprt the summary gives the test as it stood then.

examples:
  mcts-match --engine1 "gnugo --mode gtp --chinese-rules --capture-all-dead --level 0" \\
             --engine2 random --games 10 --size 9 --komi 7 --out out/gnugo-random
  mcts-match --engine1 build/tools/mcts-gtp \\
             --engine2 "gnugo --mode gtp --chinese-rules --level 10" \\
             --referee "gnugo --mode gtp --chinese-rules" --games 10 --out out/referee
  mcts-match --engine1 "build/tools/mcts-gtp --level 4" \\
             --engine2 "build/tools/mcts-gtp --level 3" --games 1000 --sprt 0,30 --jobs 4
  mcts-match --engine1 build/tools/mcts-gtp --engine2 "build/tools/mcts-gtp --level 3" \\
             --handicap 2 --komi 0.5 --games 10 --out out/handicap
  mcts-match --table out/a.json out/b.json
"""


# Bounds of the options: more workers than this is no machine's number of cores, a komi
# beyond it exceeds any board's area, and a longer wait is no timeout.
MAX_JOBS = 256
MAX_KOMI = 1000.0
MAX_TIMEOUT = 86400.0
# An Elo difference beyond this is a score within a few millionths of 0 or 1: no test tells
# such differences apart.
MAX_ELO = 2000.0
SPRT_ERROR = 0.05


def _whole_number(text: str) -> int:
    """argparse type: a whole number in ASCII digits."""
    try:
        return parse_int(text)
    except ValueError:
        raise argparse.ArgumentTypeError(
            f"not a whole number in ASCII digits: {text!r}") from None


def _finite_number(text: str) -> float:
    """argparse type: a finite decimal number in ASCII digits."""
    try:
        return parse_finite(text)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a finite decimal number: {text!r}") from None


def _elo_pair(text: str) -> tuple[float, float]:
    """argparse type: two finite decimal numbers in ASCII digits, a comma between them."""
    words = text.split(",")
    try:
        if len(words) != 2:
            raise ValueError(text)
        return parse_finite(words[0]), parse_finite(words[1])
    except ValueError:
        raise argparse.ArgumentTypeError(
            f"not two decimal numbers with a comma between them: {text!r}") from None


def _version() -> str:
    """Returns the project's version as the build packs it with the package ("0.1.0"), or
    "unknown" when the package runs from the source tree, which holds no such file."""
    try:
        text = resources.files("gomatch").joinpath("version.txt").read_text(encoding="utf-8")
    except OSError:
        return "unknown"
    return text.strip()


def _make_parser() -> argparse.ArgumentParser:
    """Returns the parser of the program's options."""
    parser = argparse.ArgumentParser(
        prog="mcts-match", description=__doc__.split("\n\n")[0],
        epilog=_EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine1", metavar="COMMAND",
                        help='first engine: a command line (split as a shell would) or "random"')
    parser.add_argument("--engine2", metavar="COMMAND", help="second engine, likewise")
    parser.add_argument("--name1", help="name of engine 1 in records (default: its GTP name)")
    parser.add_argument("--name2", help="name of engine 2 in records (default: its GTP name)")
    parser.add_argument("--games", type=_whole_number, default=2,
                        help="games to play; engine 1 has black in odd games unless "
                             "--colours fixed (default 2)")
    parser.add_argument("--size", type=_whole_number, default=9,
                        help="board side, 1 to 25 (default 9)")
    parser.add_argument("--komi", type=_finite_number, default=7.0,
                        help=f"komi for white, at most {MAX_KOMI:g} either way and to a tenth "
                             "(default 7)")
    parser.add_argument("--handicap", type=_whole_number, default=0, metavar="N",
                        help="fixed handicap stones for black in every game, 2 to 9 on odd "
                             "boards from 9x9, 2 to 4 on 7x7 and on even boards from 8x8, on "
                             "GTP's fixed_handicap points; white moves first; komi stays "
                             "--komi's, 0.5 being usual (default 0: none)")
    parser.add_argument("--colours", choices=("alternate", "fixed"), default="alternate",
                        help="who has black: engine 1 in odd games and engine 2 in even ones "
                             "(alternate, the default), or engine 1 in every game (fixed: "
                             "for one engine to give, or take, a handicap in all of them)")
    parser.add_argument("--max-moves", type=_whole_number, metavar="N",
                        help="moves, passes included, after which a game is scored as it "
                             "stands (default 3 * size * size)")
    parser.add_argument("--out", type=Path, metavar="DIR",
                        help="output directory for SGF files and logs "
                             "(default match-YYYYMMDD-HHMMSS)")
    parser.add_argument("--json", type=Path, metavar="FILE", help="also write the summary as JSON")
    parser.add_argument("--seed", help="seed of the random player (default: drawn, and reported)")
    parser.add_argument("--timeout", type=_finite_number, default=120.0, metavar="SECONDS",
                        help="longest wait for any one answer, or for an engine to take a "
                             f"command, before a forfeit: above 0, at most {MAX_TIMEOUT:g} "
                             "(default 120)")
    parser.add_argument("--jobs", type=_whole_number, default=1,
                        help="games played at once, each worker with its own engine processes, "
                             f"1 to {MAX_JOBS} (default 1)")
    parser.add_argument("--referee", metavar="COMMAND",
                        help="a GTP engine (command line) that settles disputed dead stones, "
                             "one process per job")
    parser.add_argument("--dispute", choices=DISPUTE_MODES,
                        help="what settles dead stones the engines dispute: the referee, a "
                             "cleanup phase, or nothing, recording the game as disputed "
                             "(default: referee with --referee, else cleanup)")
    parser.add_argument("--sprt", type=_elo_pair, metavar="ELO0,ELO1",
                        help="stop the match once a sequential probability ratio test "
                             "decides between engine 1 being ELO0 Elo stronger than engine "
                             "2 (H0) and ELO1 stronger (H1); ELO0 below ELO1, each at most "
                             f"{MAX_ELO:g} either way (a negative ELO0 after an equals sign: "
                             "--sprt=-10,10); see below")
    parser.add_argument("--sprt-alpha", type=_finite_number, metavar="ALPHA",
                        help="the test's chance of accepting H1 when H0 holds, above 0 "
                             f"(default {SPRT_ERROR:g})")
    parser.add_argument("--sprt-beta", type=_finite_number, metavar="BETA",
                        help="its chance of accepting H0 when H1 holds, above 0; ALPHA + "
                             f"BETA below 1 (default {SPRT_ERROR:g})")
    parser.add_argument("--table", type=Path, nargs="+", metavar="JSON",
                        help="instead of playing, print a Markdown table of earlier matches' "
                             "JSON summaries, one row each, engine 1 being the one measured")
    parser.add_argument("--version", action="version", version=f"mcts-match {_version()}",
                        help="print the program's name and version and exit")
    return parser


def parse_arguments(argv: list[str]) -> argparse.Namespace:
    """Takes the command-line arguments (without the program name); returns them parsed and
    checked, with ``summaries`` holding what --table names. Exits with status 2 and a usage
    message when they make no match: a value out of range, a number that is no plain
    decimal, a command line that does not split, a path that cannot be written, a --table
    file that holds no summary."""
    parser = _make_parser()
    arguments = parser.parse_args(argv)
    if arguments.table:
        arguments.summaries = [_read_summary(parser, path) for path in arguments.table]
        return arguments
    _check_engines(parser, arguments)
    _check_numbers(parser, arguments)
    _check_paths(parser, arguments)
    return arguments


def _check_engines(parser: argparse.ArgumentParser, arguments: argparse.Namespace) -> None:
    """Exits with a usage error unless both engine command lines, and the referee's when
    given, split into words (the referee's not being "random"), --dispute referee has a
    referee, and both names, when given, are printable text on one line."""
    for option in ("engine1", "engine2"):
        command = getattr(arguments, option)
        if command is None:
            parser.error("both --engine1 and --engine2 are needed")
        try:
            words = shlex.split(command)
        except ValueError as error:
            parser.error(f"--{option} {command!r} does not split into words: {error}")
        if not words:
            parser.error(f"--{option} is an empty command line")
    if arguments.referee is not None:
        try:
            words = shlex.split(arguments.referee)
        except ValueError as error:
            parser.error(f"--referee {arguments.referee!r} does not split into words: {error}")
        if not words:
            parser.error("--referee is an empty command line")
        if arguments.referee.strip() == "random":
            parser.error("--referee must be a GTP engine: the random player has no view on "
                         "dead stones")
    if arguments.dispute == "referee" and arguments.referee is None:
        parser.error("--dispute referee needs --referee")
    for option in ("name1", "name2"):
        name = getattr(arguments, option)
        if name is not None and not name.isprintable():
            parser.error(f"--{option} {name!r} holds a line break or another control character")


def _check_numbers(parser: argparse.ArgumentParser, arguments: argparse.Namespace) -> None:
    """Exits with a usage error unless every number is in its range."""
    if not 1 <= arguments.size <= 25:
        parser.error("--size must be from 1 to 25")
    if arguments.games < 0:
        parser.error("--games must be at least 0")
    if not 1 <= arguments.jobs <= MAX_JOBS:
        parser.error(f"--jobs must be from 1 to {MAX_JOBS}")
    if not 0 < arguments.timeout <= MAX_TIMEOUT:
        parser.error(f"--timeout must be above 0 and at most {MAX_TIMEOUT:g} seconds")
    if abs(arguments.komi) > MAX_KOMI:
        parser.error(f"--komi must be from {-MAX_KOMI:g} to {MAX_KOMI:g}")
    # Games are played at a komi of whole points or halves; mcts-gtp takes it to a tenth at
    # most, and a finer komi would turn every game against it into a set-up forfeit.
    if round(arguments.komi, 1) != arguments.komi:
        parser.error("--komi takes at most one decimal")
    if arguments.max_moves is not None and arguments.max_moves < 0:
        parser.error("--max-moves must be at least 0")
    if arguments.handicap != 0 and not fixed_handicap_points(arguments.size,
                                                             arguments.handicap):
        most = most_stones(arguments.size)
        allowed = f"2 to {most} stones" if most else "no fixed handicap"
        parser.error(f"--handicap {arguments.handicap} has no fixed placement on "
                     f"{arguments.size}x{arguments.size}, which takes {allowed} (GTP's "
                     f"fixed_handicap table), or 0 for none")
    _check_sprt(parser, arguments)


def _check_sprt(parser: argparse.ArgumentParser, arguments: argparse.Namespace) -> None:
    """Exits with a usage error unless the sequential test's options make one: ELO0 below
    ELO1, both within MAX_ELO, error rates above 0 with a sum below 1 (so that the lower
    bound is below 0 and the upper above), no error rate without --sprt. Fills in the
    default error rates."""
    if arguments.sprt is None:
        for option in ("sprt_alpha", "sprt_beta"):
            if getattr(arguments, option) is not None:
                parser.error(f"--{option.replace('_', '-')} needs --sprt")
        return
    elo0, elo1 = arguments.sprt
    if max(abs(elo0), abs(elo1)) > MAX_ELO:
        parser.error(f"--sprt Elo differences must be from {-MAX_ELO:g} to {MAX_ELO:g}")
    if not elo0 < elo1:
        parser.error("--sprt ELO0,ELO1 needs ELO0 below ELO1")
    for option in ("sprt_alpha", "sprt_beta"):
        if getattr(arguments, option) is None:
            setattr(arguments, option, SPRT_ERROR)
        if not 0 < getattr(arguments, option) < 1:
            parser.error(f"--{option.replace('_', '-')} must be above 0 and below 1")
    if arguments.sprt_alpha + arguments.sprt_beta >= 1:
        parser.error("--sprt-alpha and --sprt-beta must add up to less than 1")


def _check_paths(parser: argparse.ArgumentParser, arguments: argparse.Namespace) -> None:
    """Exits with a usage error when --out is no directory and cannot become one, or --json
    names a directory or a place under a file. Creates nothing."""
    if arguments.out is not None and not _can_be_directory(arguments.out):
        parser.error(f"--out {str(arguments.out)!r} is a file or lies under one")
    if arguments.json is not None and (arguments.json.is_dir()
                                       or not _can_be_directory(arguments.json.parent)):
        parser.error(f"--json {str(arguments.json)!r} is a directory or lies under a file")


def _can_be_directory(path: Path) -> bool:
    """Tells whether ``path`` is a directory, or could be made one: its nearest existing
    ancestor is a directory. Reads only."""
    for place in (path, *path.parents):
        if place.exists():
            return place.is_dir()
    return True


def _read_summary(parser: argparse.ArgumentParser, path: Path) -> Summary:
    """Returns the JSON summary in ``path``; exits with a usage error when it cannot be
    read or holds no summary."""
    try:
        data = json.loads(path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        parser.error(f"--table {str(path)!r} cannot be read as JSON: {error}")
    problem = summary_problem(data)
    if problem:
        parser.error(f"--table {str(path)!r} holds no match summary: {problem}")
    summary: Summary = data
    return summary


def main(argv: list[str] | None = None) -> int:
    """Runs the program on ``argv`` (default: the process's arguments); returns the exit
    status: 0 when the match was played (forfeits included), 2 when it could not be, 128
    plus the signal's number when SIGINT, SIGTERM or SIGHUP stopped it (the summary of the
    finished games is printed and written all the same), 1 when standard output could not
    take the summary (the JSON summary is written all the same)."""
    arguments = parse_arguments(sys.argv[1:] if argv is None else argv)
    if arguments.table:
        return 0 if _print_output(markdown_table(arguments.summaries)) else 1
    settings = _match_settings(arguments)
    try:
        settings.out_dir.mkdir(parents=True, exist_ok=True)
    except OSError as error:
        print(f"mcts-match: error: cannot make the output directory: {error}", file=sys.stderr)
        return 2
    stop = StopRequest()
    _stop_on_signals(stop)
    try:
        summary = run_match(settings, sys.stderr, stop)
    except EngineStartError as error:
        print(f"mcts-match: {error}", file=sys.stderr)
        return 2
    printed = _print_output(summary_text(summary))
    if arguments.json and not _write_json(arguments.json, summary):
        return 2
    if not printed:
        return 1
    return 0 if stop.signal is None else 128 + stop.signal


def _print_output(text: str) -> bool:
    """Prints ``text`` on standard output; returns whether it could, having said why not on
    standard error. After a failure standard output is pointed at the null device, so that
    the interpreter's last flush at exit cannot fail again."""
    try:
        print(text, flush=True)
    except OSError as error:
        print(f"mcts-match: error: cannot write standard output: {error.strerror}",
              file=sys.stderr)
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return False
    return True


def _stop_on_signals(stop: StopRequest) -> None:
    """Makes SIGINT, SIGTERM and SIGHUP request ``stop`` instead of ending the program, so
    that the match can stop cleanly and sum up its finished games."""
    def handle(signum: int, frame: FrameType | None) -> None:
        stop.request(signum)

    for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, handle)


def _match_settings(arguments: argparse.Namespace) -> MatchSettings:
    """Returns the match's settings from checked arguments, drawing what was left out: the
    output directory's name from the clock, the seed at random."""
    stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
    return MatchSettings(
        commands=[arguments.engine1, arguments.engine2],
        names=[arguments.name1, arguments.name2],
        games=arguments.games,
        size=arguments.size,
        komi=arguments.komi,
        max_moves=(3 * arguments.size * arguments.size if arguments.max_moves is None
                   else arguments.max_moves),
        out_dir=arguments.out or Path(f"match-{stamp}"),
        seed=arguments.seed if arguments.seed is not None else secrets.token_hex(4),
        timeout=arguments.timeout,
        jobs=arguments.jobs,
        referee=arguments.referee,
        colours=arguments.colours,
        dispute=arguments.dispute,
        handicap=arguments.handicap,
        sprt=None if arguments.sprt is None else SprtSettings(
            arguments.sprt[0], arguments.sprt[1], arguments.sprt_alpha, arguments.sprt_beta),
    )


def _write_json(path: Path, summary: Summary) -> bool:
    """Writes ``summary`` as JSON to ``path``, making its directory; returns whether it
    could, having said why not on standard error."""
    try:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(json.dumps(summary, indent=2) + "\n", encoding="utf-8")
    except OSError as error:
        print(f"mcts-match: error: cannot write the JSON summary: {error}", file=sys.stderr)
        return False
    return True


if __name__ == "__main__":
    sys.exit(main())
