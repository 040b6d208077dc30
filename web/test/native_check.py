"""Checks a game the page recorded against the native game library (the mcts_ai package).

Reads one JSON object on standard input: {"sgf": the page's SGF record, "dead": [[x, y], ...]
the stones the page showed dead}. Replays the record through mcts_ai.Game.from_sgf, which
refuses any illegal move, takes the dead stones off the final position and scores what is left
by area (a setup-only record of that position with the record's komi). Writes one JSON object:
{"board": the final position's rows, "moves": the number of moves, "area": black's area minus
white's minus komi with every stone counted, "score": the same with the dead stones removed};
a record the library refuses exits non-zero with its reason on standard error.
"""

import json
import sys

import mcts_ai


def _sgf_point(x: int, y: int) -> str:
    return chr(ord("a") + x) + chr(ord("a") + y)


def _position_record(board: list[list[int]], size: int, komi: float) -> str:
    """An SGF record with no moves whose setup stones are board's."""
    def points(colour: int) -> str:
        cells = [(x, y) for y in range(size) for x in range(size) if board[y][x] == colour]
        return "".join(f"[{_sgf_point(x, y)}]" for x, y in cells)

    black, white = points(1), points(2)
    setup = (f"AB{black}" if black else "") + (f"AW{white}" if white else "")
    return f"(;GM[1]FF[4]SZ[{size}]KM[{komi:g}]{setup})"


def main() -> int:
    request = json.load(sys.stdin)
    try:
        game = mcts_ai.Game.from_sgf(request["sgf"])
    except ValueError as error:
        print(f"the library refuses the record: {error}", file=sys.stderr)
        return 1
    board = [list(map(int, row)) for row in game.board]
    for x, y in request["dead"]:
        if board[y][x] == 0:
            print(f"dead stone at ({x}, {y}) on an empty point", file=sys.stderr)
            return 1
        board[y][x] = 0
    position = mcts_ai.Game.from_sgf(_position_record(board, game.size, game.komi))
    json.dump(
        {
            "board": [list(map(int, row)) for row in game.board],
            "moves": len(game.moves),
            "area": game.score(),
            "score": position.score(),
        },
        sys.stdout,
    )
    return 0


if __name__ == "__main__":
    sys.exit(main())
