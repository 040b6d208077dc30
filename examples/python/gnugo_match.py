"""A game against GNU Go over GTP: GNU Go runs as a subprocess (gnugo --mode gtp), the engine
plays through mcts_ai.Game, and the game is written as SGF.

usage: python3 gnugo_match.py [--size 9] [--level 2] [--playouts 0] [--engine-colour black]
                              [--gnugo /usr/games/gnugo] [--gnugo-level 1] [--out game.sgf]
"""

from __future__ import annotations

import argparse
import subprocess
from pathlib import Path
from typing import IO, List, cast

import mcts_ai


class Gtp:
    """A GTP engine in a subprocess: one command at a time, its answer's text."""

    def __init__(self, command: List[str]) -> None:
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1
        )

    def send(self, command: str) -> str:
        """The answer to command; RuntimeError when the engine answers with an error."""
        stdin = cast(IO[str], self.process.stdin)
        stdout = cast(IO[str], self.process.stdout)
        stdin.write(command + "\n")
        stdin.flush()
        lines: List[str] = []
        while True:
            line = stdout.readline()
            if not line:
                raise RuntimeError(f"the engine ended during {command!r}")
            if line.strip() == "" and lines:
                break
            if line.strip():
                lines.append(line.strip())
        answer = "\n".join(lines)
        if answer.startswith("?"):
            raise RuntimeError(f"{command!r}: {answer[1:].strip()}")
        return answer[1:].strip()

    def close(self) -> None:
        self.send("quit")
        self.process.wait()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=9)
    parser.add_argument("--komi", type=float, default=7.0)
    parser.add_argument("--level", type=int, default=2)
    parser.add_argument("--playouts", type=int, default=0, help="0: the level's own")
    parser.add_argument("--engine-colour", choices=["black", "white"], default="black")
    parser.add_argument("--gnugo", default="/usr/games/gnugo")
    parser.add_argument("--gnugo-level", type=int, default=1)
    parser.add_argument("--out", type=Path, default=Path("gnugo_game.sgf"))
    args = parser.parse_args()

    gnugo = Gtp([args.gnugo, "--mode", "gtp", "--level", str(args.gnugo_level)])
    gnugo.send(f"boardsize {args.size}")
    gnugo.send("clear_board")
    gnugo.send(f"komi {args.komi:g}")
    game = mcts_ai.Game(size=args.size, komi=args.komi)
    engine = mcts_ai.BLACK if args.engine_colour == "black" else mcts_ai.WHITE
    passes = 0
    result = ""
    while passes < 2 and len(game.moves) < 4 * args.size * args.size:
        colour = game.to_move
        name = "black" if colour == mcts_ai.BLACK else "white"
        if colour == engine:
            found = game.genmove(colour, level=args.level, playouts=args.playouts or None)
            if found.resigned:
                print("mcts_ai resigns")
                result = "W+R" if colour == mcts_ai.BLACK else "B+R"
                break
            vertex = mcts_ai.point_to_vertex(found.move, args.size)
            gnugo.send(f"play {name} {vertex}")
        else:
            vertex = gnugo.send(f"genmove {name}")
            if vertex.lower() == "resign":
                print("GNU Go resigns")
                break
            game.play(colour, vertex)
        passes = passes + 1 if vertex.lower() == "pass" else 0
        print(f"{len(game.moves):3d} {name} {vertex}")
    counted = not result
    if counted:
        result = gnugo.send("final_score")
    gnugo.close()
    black = "mcts_ai" if engine == mcts_ai.BLACK else "GNU Go"
    white = "GNU Go" if engine == mcts_ai.BLACK else "mcts_ai"
    args.out.write_text(game.to_sgf(black=black, white=white, result=result))
    print(f"{'GNU Go counts' if counted else 'The result:'} {result}; the game is in {args.out}")


if __name__ == "__main__":
    main()
