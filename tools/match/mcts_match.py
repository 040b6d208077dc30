#!/usr/bin/env python3
"""mcts-match: plays a match of Go games between two GTP engines and sums it up.

Each engine is a command line that starts a GTP engine, or the word "random" for the built-in
player that picks uniformly among its legal moves. The runner referees every move on its own
board (captures, no suicide, positional superko), scores by area with komi to white, and
writes one SGF file per game, the engines' standard error and its own log into the output
directory.
"""

from __future__ import annotations

import argparse
import datetime
import json
import secrets
import sys
from pathlib import Path

from gomatch.gtp import EngineStartError
from gomatch.match import MatchSettings, run_match
from gomatch.stats import Summary, markdown_table, summary_text

_EPILOG = """\
how a game ends:
  two passes in a row (scored by area: stones plus empty regions bordered by one colour only,
  komi to white), a resignation, the move limit (scored as it stands), or a forfeit: an
  illegal move, a '?' answer to genmove or play (or to setting up the game), an answer that
  is no GTP, an engine that dies, or one that does not answer within --timeout seconds.
  A forfeit is logged in match.log and in the SGF file's GC property; an engine that died,
  timed out or sent garbage is restarted before its next game.

summary:
  wins per engine and colour, the win rate of engine 1 (a draw counts half) with its 95%
  Wilson score interval, and engine 1's mean margin over the games decided by score.

examples:
  mcts-match --engine1 "gnugo --mode gtp --chinese-rules --capture-all-dead --level 0" \\
             --engine2 random --games 10 --size 9 --komi 7 --out out/gnugo-random
  mcts-match --table out/a.json out/b.json
"""


def parse_arguments(argv: list[str]) -> argparse.Namespace:
    """Takes the command-line arguments (without the program name); returns them parsed,
    exiting with a usage message when they make no match."""
    parser = argparse.ArgumentParser(
        prog="mcts-match", description=__doc__.split("\n\n")[0],
        epilog=_EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine1", metavar="COMMAND",
                        help='first engine: a command line (split as a shell would) or "random"')
    parser.add_argument("--engine2", metavar="COMMAND", help="second engine, likewise")
    parser.add_argument("--name1", help="name of engine 1 in records (default: its GTP name)")
    parser.add_argument("--name2", help="name of engine 2 in records (default: its GTP name)")
    parser.add_argument("--games", type=int, default=2,
                        help="games to play; engine 1 has black in odd games (default 2)")
    parser.add_argument("--size", type=int, default=9, help="board side, 1 to 25 (default 9)")
    parser.add_argument("--komi", type=float, default=7.0, help="komi for white (default 7)")
    parser.add_argument("--max-moves", type=int, metavar="N",
                        help="moves, passes included, after which a game is scored as it "
                             "stands (default 3 * size * size)")
    parser.add_argument("--out", type=Path, metavar="DIR",
                        help="output directory for SGF files and logs "
                             "(default match-YYYYMMDD-HHMMSS)")
    parser.add_argument("--json", type=Path, metavar="FILE", help="also write the summary as JSON")
    parser.add_argument("--seed", help="seed of the random player (default: drawn, and reported)")
    parser.add_argument("--timeout", type=float, default=120.0, metavar="SECONDS",
                        help="longest wait for any one answer before a forfeit (default 120)")
    parser.add_argument("--jobs", type=int, default=1,
                        help="games played at once, each worker with its own engine processes "
                             "(default 1)")
    parser.add_argument("--table", type=Path, nargs="+", metavar="JSON",
                        help="instead of playing, print a Markdown table of earlier matches' "
                             "JSON summaries, one row each, engine 1 being the one measured")
    arguments = parser.parse_args(argv)
    if arguments.table:
        return arguments
    if not arguments.engine1 or not arguments.engine2:
        parser.error("both --engine1 and --engine2 are needed")
    if not 1 <= arguments.size <= 25:
        parser.error("--size must be from 1 to 25")
    if arguments.games < 0 or arguments.jobs < 1 or arguments.timeout <= 0:
        parser.error("--games must be at least 0, --jobs at least 1, --timeout positive")
    if arguments.max_moves is not None and arguments.max_moves < 0:
        parser.error("--max-moves must be at least 0")
    return arguments


def main(argv: list[str] | None = None) -> int:
    """Runs the program on ``argv`` (default: the process's arguments); returns the exit
    status: 0 when the match was played (forfeits included), 2 when it could not be."""
    arguments = parse_arguments(sys.argv[1:] if argv is None else argv)
    if arguments.table:
        summaries: list[Summary] = [json.loads(path.read_text(encoding="utf-8"))
                                    for path in arguments.table]
        print(markdown_table(summaries))
        return 0
    stamp = datetime.datetime.now().strftime("%Y%m%d-%H%M%S")
    settings = MatchSettings(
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
    )
    try:
        summary = run_match(settings, sys.stderr)
    except EngineStartError as error:
        print(f"mcts-match: {error}", file=sys.stderr)
        return 2
    print(summary_text(summary))
    if arguments.json:
        arguments.json.parent.mkdir(parents=True, exist_ok=True)
        arguments.json.write_text(json.dumps(summary, indent=2) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
