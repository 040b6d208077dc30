#!/usr/bin/env python3
"""Writes the seed corpus of game_fuzzer into corpus/game/.

Each seed is a program of calls on the game object as the fuzzer reads it: a byte choosing the
call, then its arguments, one byte at a time from the front.

usage: fuzz/game_seeds.py
"""

import pathlib

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus" / "game"

BLACK, WHITE, NO_COLOUR = 0, 1, 224  # colour bytes: black, white, colour 0


def real(value):
    """A real as the fuzzer reads it: a small one in quarters, or a special byte."""
    specials = {"nan": 248, "inf": 249, "-inf": 250, "1e6+1": 253}
    if value in specials:
        return [specials[value]]
    quarters = int(value * 4) & 0xFFFF
    return [0, quarters >> 8, quarters & 0xFF]


def point(p):
    """A point on the board, or -1 for a pass."""
    return [0, p + 1]


def wild_point(p):
    """Any point at all, off the board included."""
    value = p & 0xFFFF
    return [200, value >> 8, value & 0xFF]


def create(size, komi):
    return [0, size & 0xFF] + real(komi)


def play(colour, p):
    return [1, colour] + point(p)


def check(colour, p):
    return [3, colour] + point(p)


def undo():
    return [4]


def setup(colour, p):
    return [5, colour] + point(p)


def handicap(points):
    return [6, len(points)] + [b for p in points for b in point(p)]


def settings(level=1, playouts=16, threads=1, seed=1, shape=0, resign=0, tree=0):
    """The settings bytes: shape (>= 250 an odd size, 244..249 null), level, playouts - 1,
    threads - 1, seed - 1, resign byte, tree byte."""
    return [shape, level, playouts - 1, threads - 1, seed - 1, resign, tree]


def genmove(colour, cleanup=False, report=0, **kwargs):
    return [7, 0 if cleanup else 1, colour] + settings(**kwargs) + [report]


def ownership(length_change=0, **kwargs):
    return [9] + settings(**kwargs) + [length_change & 0xFF]


def dead_stones(length, score=False, **kwargs):
    return [10] + settings(**kwargs) + [length, 1 if score else 0]


def candidate(index, pv_length):
    return [11, 0, index & 0xFF, pv_length]


def refused(case, extra=0):
    return [11, 1, case, extra]


SEEDS = {
    "five-by-five-game": create(5, 0.5)
    + play(BLACK, 12) + genmove(WHITE, level=1) + candidate(0, 3) + candidate(40, 1)
    + genmove(BLACK, level=0) + genmove(WHITE, level=2, threads=2)
    + ownership() + dead_stones(25) + dead_stones(0) + dead_stones(0, score=True)
    + genmove(BLACK, cleanup=True, level=1) + undo() + undo(),
    "odd-sizes": create(1, 0) + genmove(BLACK, level=0) + play(WHITE, 0) + create(2, -3.5)
    + genmove(WHITE, level=1) + create(25, 7.5) + genmove(BLACK, level=0, playouts=8)
    + create(0, 0) + create(-1, 0) + create(26, 0) + create(9, "nan") + create(9, "inf")
    + create(9, "1e6+1") + create(9, -6.5) + genmove(WHITE, level=2, playouts=4),
    # Black takes the ko; after two passes white's retake repeats a position.
    "ko-and-superko": create(5, 0.5)
    + setup(BLACK, 1) + setup(BLACK, 5) + setup(BLACK, 11) + setup(WHITE, 2) + setup(WHITE, 6)
    + setup(WHITE, 8) + setup(WHITE, 12) + play(BLACK, 7) + play(WHITE, 6) + play(WHITE, -1)
    + play(BLACK, -1) + check(WHITE, 6) + play(WHITE, 6) + genmove(WHITE, level=0)
    + undo() + play(WHITE, 6),
    "setup-and-handicap": create(9, 0.5) + handicap([20, 60]) + handicap([10, 11])
    + setup(WHITE, 40) + genmove(WHITE, level=1) + setup(BLACK, 3) + create(9, 0.5)
    + handicap([20, 20]) + handicap([20]) + [6, 2] + wild_point(81) + point(3)
    + setup(NO_COLOUR, 4) + setup(BLACK, 4) + setup(WHITE, 4),
    # A corner stone captured, a suicide refused, moves off the board and by no colour.
    "captures-and-refusals": create(3, 0)
    + play(BLACK, 1) + play(WHITE, 0) + play(BLACK, 3) + play(WHITE, 0) + [1, BLACK] + wild_point(9)
    + [1, BLACK] + wild_point(-2) + [1, NO_COLOUR] + point(4) + play(BLACK, 1),
    "bad-arguments": create(5, 0.5) + play(BLACK, 6)
    + sum((refused(case, 3) for case in range(10)), [])
    + genmove(WHITE, shape=250) + genmove(WHITE, shape=251) + genmove(WHITE, shape=252)
    + genmove(WHITE, shape=253) + genmove(WHITE, shape=254) + genmove(WHITE, shape=255)
    + genmove(WHITE, level=240) + genmove(WHITE, level=255) + genmove(BLACK, report=3)
    + genmove(BLACK, report=5) + genmove(BLACK, report=4) + genmove(BLACK, resign=250)
    + genmove(WHITE, resign=200) + genmove(BLACK, tree=250)
    + ownership(length_change=-1) + ownership(length_change=1) + dead_stones(1)
    + candidate(-1, 0),
}


def main():
    CORPUS.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (CORPUS / name).write_bytes(bytes(b & 0xFF for b in data))


if __name__ == "__main__":
    main()
