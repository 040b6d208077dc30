"""Prints the table of scripts/levels.sh from the JSON summaries and engine logs it wrote.

usage: python3 scripts/level_table.py OUT_DIR LEVEL...
Each level's row gives the mean playouts and time of its moves (the "N playouts in S s" of the
line mcts-gtp writes to standard error for each genmove, over every match of that level), and
for each opponent the games, the win rate and its 95% interval.
"""

import json
import pathlib
import re
import sys

OPPONENTS = ["random", "gnugo-0", "gnugo-10"]
SEARCH = re.compile(r"([0-9]+) playouts in ([0-9]+(?:\.[0-9]+)?) s")


def cell(summary_path: pathlib.Path) -> str:
    if not summary_path.exists():
        return "—"
    summary = json.loads(summary_path.read_text())
    low, high = summary["interval"]["low"], summary["interval"]["high"]
    return (f"{100 * summary['win_rate']:.0f} % ({100 * low:.0f}–{100 * high:.0f}) "
            f"of {summary['games']}")


def mean_search(out: pathlib.Path, level: str) -> list[str]:
    playouts, seconds = [], []
    for log in out.glob(f"level-{level}-*/engine1-*.stderr.log"):
        for line in log.read_text(errors="replace").splitlines():
            found = SEARCH.search(line)
            if found:
                playouts.append(int(found.group(1)))
                seconds.append(float(found.group(2)))
    if not seconds:
        return ["—", "—"]
    return [f"{sum(playouts) / len(playouts):.0f}", f"{sum(seconds) / len(seconds):.2f}"]


def main() -> None:
    out, levels = pathlib.Path(sys.argv[1]), sys.argv[2:]
    print("| level | playouts | s/move | random | GNU Go 0 | GNU Go 10 | level below |")
    print("|---:|---:|---:|---|---|---|---|")
    for level in levels:
        below = (cell(out / f"level-{level}-level-{int(level) - 1}.json")
                 if int(level) > 0 else "—")
        row = [level] + mean_search(out, level)
        row += [cell(out / f"level-{level}-{name}.json") for name in OPPONENTS] + [below]
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
