#!/usr/bin/env python3
"""Writes the seed corpus of get_best_move_fuzzer into corpus/get_best_move/.

Each seed is laid out as the fuzzer reads it with FuzzedDataProvider: the cells from the front,
the single bytes and integers from the end in the order the fuzzer takes them (so stored
backwards). Boards are rows of '.' (0), 'X' (1), 'O' (2) and '#' (a bad cell value).

usage: fuzz/get_best_move_seeds.py
"""

import pathlib

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus" / "get_best_move"

CELL_BYTE = {".": 0, "X": 1, "O": 2, "#": 255}  # 255 is a bad cell once wild cells are allowed


def integer(value, size):
    """The bytes of an integer the fuzzer takes from the end, in its order of taking."""
    return [(value >> (8 * (size - 1 - k))) & 0xFF for k in range(size)]


def seed(board=None, prev=None, shape=None, shape_bytes=(), player=(0,), wild=False, prev_mode=0,
         edits=(), stream_seed=1, reserved=0):
    """One input. shape is the shape byte (by default the side, for sides 0..13) and shape_bytes
    the bytes its choice takes next; player the player byte and the bytes it takes next; edits
    the bytes of prev_board's edits (prev_mode 1)."""
    rows = board.split("/") if board else []
    front = [CELL_BYTE[c] for row in rows for c in row]
    if prev is not None:
        front += [CELL_BYTE[c] for row in prev.split("/") for c in row]
    taken = integer(stream_seed, 4)
    taken.append(len(rows) if shape is None else shape)
    taken += shape_bytes
    taken += player
    if rows:
        taken.append(0 if wild else 1)
        taken.append(prev_mode)
        taken += edits
    taken += integer(reserved, 4)
    return bytes(front + taken[::-1])


def main():
    seeds = {
        "empty-9x9": seed("........./" * 8 + "........."),
        "capture-in-the-eye": seed("OOO/O.O/OOO"),
        "no-legal-move": seed("OOO/O.O/OOO", player=(3,)),  # player byte 3: colour 2
        "one-by-one-suicide": seed("."),
        "two-by-two": seed("X./.O", player=(4,)),
        "ko-retake-refused": seed(".XX/OXO/.O.", prev=".XX/OX./.OX", prev_mode=2),
        "ko-by-two-edits": seed(".XX/OXO/.O.", prev_mode=1, edits=(1, 5, 0, 8, 1)),
        "mixed-5x5": seed(".O.OX/OO.OX/.OOX./OOX.X/.OX.."),
        "midgame-13x13": seed("/".join([
            ".............", "...X....O....", "..XOX..O.X...", "...XO...OX...",
            "....O..X.....", ".XX.O.XO.....", "..OXXO.O..X..", "...O..X......",
            ".........O...", "..X..OX......", "...OXX...X...", "..........O..",
            "............."]), player=(4,), stream_seed=7),
        "bad-cell": seed("X.#/.../...", wild=True),
        "bad-cell-in-prev": seed(".../.X./...", prev="#../.X./...", wild=True, prev_mode=2),
        "player-zero-or-three": seed("...../...../...../...../.....", player=(6, 1)),
        "player-any": seed("...../...../...../...../.....", player=(7, 0x7F, 0xFF, 0xFF, 0xFF)),
        "size-zero": seed(None),
        "negative-size": seed(None, shape=28, shape_bytes=(0, 0, 0, 5)),
        "huge-size-null-arrays": seed(None, shape=29, shape_bytes=(0x7F, 0xF0)),
        "null-board": seed("...../...../...../...../.....", shape=31, shape_bytes=(4, 0)),
        "null-prev-board": seed("...../...../...../...../.....", shape=31, shape_bytes=(4, 1)),
        "nineteen": seed("/".join(["." * 19] * 19), shape=30, shape_bytes=(5,)),
    }
    CORPUS.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (CORPUS / name).write_bytes(data)


if __name__ == "__main__":
    main()
