"""Numbers read from text an engine or a user wrote: ASCII digits only.

Python's own readers take more than GTP or a command line means: ``str.isdigit`` accepts
superscripts, ``int`` accepts Arabic-Indic and full-width digits and underscores, ``float``
accepts "nan", "inf" and overflows to infinity. These readers take plain decimal numbers.
"""

from __future__ import annotations

import math
import re

# A whole number, an optional sign then ASCII digits.
INTEGER = re.compile(r"[+-]?[0-9]+")
# A decimal number with an optional exponent: "7", "-0.5", ".5", "6.", "1e3".
_DECIMAL = re.compile(r"[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?")
# More digits than any count a match needs; int() of a much longer text is slow or refused.
_MAX_DIGITS = 18


def parse_int(text: str) -> int:
    """Takes text that should be a whole number in ASCII digits (surrounding spaces allowed);
    returns it. Raises ValueError for anything else, and for more than 18 digits."""
    word = text.strip()
    if not INTEGER.fullmatch(word) or len(word.lstrip("+-")) > _MAX_DIGITS:
        raise ValueError(f"not a whole number: {text!r}")
    return int(word)


def parse_finite(text: str) -> float:
    """Takes text that should be a decimal number in ASCII digits (surrounding spaces
    allowed); returns it. Raises ValueError for anything else: "nan", "inf", and a number
    too large for a float."""
    word = text.strip()
    if not _DECIMAL.fullmatch(word):
        raise ValueError(f"not a number: {text!r}")
    value = float(word)
    if not math.isfinite(value):
        raise ValueError(f"out of range: {text!r}")
    return value
