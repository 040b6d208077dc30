"""Game records as SGF text (FF[4], the game of Go)."""

from __future__ import annotations

from .board import COLOUR_LETTERS
from .game import GameRecord
from .moves import to_sgf

# Moves per line of the written file, for a reader's sake only.
_MOVES_PER_LINE = 10


def escape(text: str) -> str:
    """Returns ``text`` fit for an SGF property value: backslash and ']' escaped."""
    return text.replace("\\", "\\\\").replace("]", "\\]")


def to_sgf_text(record: GameRecord, application: str) -> str:
    """Takes a finished game's record and the name of the program that wrote it; returns a
    whole SGF file: the root node (FF, GM, CA, AP, RU, SZ, KM, in a handicap game HA with
    the count of stones, PB, PW, DT, RE, GC with how the game ended and how it was scored,
    and in a handicap game AB with the stones) and one node per move, a pass written as an
    empty value. RU is Chinese, the SGF rule set of the referee's: area scoring,
    positional superko, no suicide."""
    handicap = [("HA", str(len(record.handicap)))] if record.handicap else []
    root = [
        ("FF", "4"), ("GM", "1"), ("CA", "UTF-8"), ("AP", application), ("RU", "Chinese"),
        ("SZ", str(record.size)), ("KM", f"{record.komi:g}"), *handicap,
        ("PB", record.black), ("PW", record.white), ("DT", record.date),
        ("RE", record.result()), ("GC", record.comment()),
    ]
    stones = "".join(f"[{to_sgf(point, record.size)}]" for point in sorted(record.handicap))
    lines = ["(;" + "".join(f"{key}[{escape(value)}]" for key, value in root)
             + (f"AB{stones}" if stones else "")]
    nodes = [f";{COLOUR_LETTERS[colour]}[{to_sgf(move, record.size)}]"
             for colour, move in record.moves]
    for start in range(0, len(nodes), _MOVES_PER_LINE):
        lines.append("".join(nodes[start:start + _MOVES_PER_LINE]))
    return "\n".join(lines) + ")\n"
