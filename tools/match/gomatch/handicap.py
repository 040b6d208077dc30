"""Fixed handicap stones: the points GTP's ``fixed_handicap`` places them on.

The table is GTP's: 2 to 9 stones on odd boards from 9x9 up, 2 to 4 on 7x7 and on even boards
from 8x8 up, none on smaller boards. The stones stand on the fourth line from 12x12 up and on
the third line below, as GNU Go places them; two opposite corners come first, then the other
two, the middle of the left and right sides (six stones and more), of the top and bottom
sides (eight and nine), and the centre for an odd count from five.
"""

from __future__ import annotations

# The most stones GTP places on any board.
MAX_HANDICAP = 9


def most_stones(size: int) -> int:
    """Returns the most fixed handicap stones a board of side ``size`` takes: 9, 4 or 0."""
    if size >= 9 and size % 2 == 1:
        return MAX_HANDICAP
    return 4 if size >= 7 else 0


def fixed_handicap_points(size: int, count: int) -> list[int]:
    """Returns the points (``y * size + x``, row 0 at the top) of ``count`` fixed handicap
    stones on a board of side ``size``, in GTP's order; an empty list when the table has
    no such count for the size (fewer than two stones included)."""
    if not 2 <= count <= most_stones(size):
        return []
    low = 3 if size >= 12 else 2
    high = size - 1 - low
    mid = size // 2
    # Columns from the left, rows from the bottom: "D4 Q16 D16 Q4" on 19x19.
    places = [(low, low), (high, high), (low, high), (high, low)][:count]
    if count >= 6:
        places += [(low, mid), (high, mid)]
    if count >= 8:
        places += [(mid, low), (mid, high)]
    if count % 2 == 1 and count >= 5:
        places.append((mid, mid))
    return [(size - 1 - row) * size + column for column, row in places]
