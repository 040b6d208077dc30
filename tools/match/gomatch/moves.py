"""Moves as the runner passes them around, and their GTP and SGF spellings.

A move is a point index (``y * size + x``, row 0 at the top), PASS, or RESIGN, which only an
answer to ``genmove`` can be.
"""

from __future__ import annotations

import re

PASS = -1
RESIGN = -2

# GTP columns skip the letter I.
_GTP_COLUMNS = "ABCDEFGHJKLMNOPQRSTUVWXYZ"
# A vertex: a column letter and a row of ASCII digits (str.isdigit takes superscripts too).
_VERTEX = re.compile(r"([A-HJ-Z])([0-9]{1,2})")


class BadVertex(ValueError):
    """Text that is no GTP vertex, pass or resign."""


def to_gtp(move: int, size: int) -> str:
    """Takes a move on a board of ``size``; returns its GTP spelling ("D4", "pass",
    "resign"). Row 1 of GTP is the bottom row."""
    if move == PASS:
        return "pass"
    if move == RESIGN:
        return "resign"
    x, y = move % size, move // size
    return f"{_GTP_COLUMNS[x]}{size - y}"


def from_gtp(text: str, size: int) -> int:
    """Takes a GTP vertex, "pass" or "resign" (any case); returns the move. Raises
    BadVertex for text that is no vertex and for a vertex off a board of ``size``."""
    word = text.strip().upper()
    if word == "PASS":
        return PASS
    if word == "RESIGN":
        return RESIGN
    vertex = _VERTEX.fullmatch(word)
    if not vertex:
        raise BadVertex(f"not a vertex: {text!r}")
    x = _GTP_COLUMNS.index(vertex[1])
    row = int(vertex[2])
    if x >= size or not 1 <= row <= size:
        raise BadVertex(f"vertex {text!r} is off a {size}x{size} board")
    return (size - row) * size + x


def to_sgf(move: int, size: int) -> str:
    """Takes a point or PASS; returns the SGF property value: two letters, column then row
    from the top-left corner, or empty for a pass (the FF[4] form)."""
    if move == PASS:
        return ""
    x, y = move % size, move // size
    letters = "abcdefghijklmnopqrstuvwxyz"
    return letters[x] + letters[y]
