"""Self-play: the engine plays games against itself, writes each as an SGF file, and plots
black's win rate by move of every game into a PNG.

usage: python3 self_play.py [--games 4] [--size 9] [--level 1] [--playouts 1000]
                            [--seed 1] [--out self_play]
"""

from __future__ import annotations

import argparse
from pathlib import Path
from typing import List, Optional

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402  (after the backend is chosen)
from tqdm import tqdm  # noqa: E402

import mcts_ai  # noqa: E402


def play_game(
    size: int, level: int, playouts: int, seed: Optional[int]
) -> tuple[mcts_ai.Game, List[float], Optional[int]]:
    """One game to two passes in a row, a resignation (from level 5 up) or four moves a point;
    black's win rate after each move as the mover's search saw it; the colour that resigned."""
    game = mcts_ai.Game(size=size, komi=7.0)
    black_win_rates: List[float] = []
    passes = 0
    while passes < 2 and len(game.moves) < 4 * size * size:
        colour = game.to_move
        found = game.genmove(colour, level=level, playouts=playouts, seed=seed)
        seed = None if seed is None else seed + 1
        black_win_rates.append(found.win_rate if colour == mcts_ai.BLACK else 1 - found.win_rate)
        if found.resigned:
            return game, black_win_rates, colour
        passes = passes + 1 if found.move is None else 0
    return game, black_win_rates, None


def result_text(score: float) -> str:
    """An SGF result from a score, black positive: "B+3.5", "W+0.5", "0"."""
    if score == 0:
        return "0"
    return f"{'B' if score > 0 else 'W'}+{abs(score):g}"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--games", type=int, default=4)
    parser.add_argument("--size", type=int, default=9)
    parser.add_argument("--level", type=int, default=1)
    parser.add_argument("--playouts", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=None, help="repeat the games exactly")
    parser.add_argument("--out", type=Path, default=Path("self_play"))
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    figure, axes = plt.subplots(figsize=(8, 4.5))
    for number in tqdm(range(1, args.games + 1), desc="games", unit="game"):
        seed = None if args.seed is None else args.seed + 100_000 * number
        game, win_rates, resigned = play_game(args.size, args.level, args.playouts, seed)
        if resigned is None:
            score = game.final_score(level=args.level, playouts=args.playouts, seed=seed)
            result = result_text(score)
        else:
            result = "W+R" if resigned == mcts_ai.BLACK else "B+R"
        sgf = game.to_sgf(black="mcts_ai", white="mcts_ai", result=result)
        (args.out / f"game_{number:03d}.sgf").write_text(sgf)
        label = f"game {number}: {result}"
        axes.plot(range(1, len(win_rates) + 1), win_rates, label=label)
    axes.set_xlabel("move")
    axes.set_ylabel("black's win rate")
    axes.set_ylim(0, 1)
    axes.axhline(0.5, color="grey", linewidth=0.5)
    axes.legend(fontsize="small")
    figure.savefig(args.out / "win_rate.png", dpi=100)
    print(f"{args.games} games and win_rate.png in {args.out}/")


if __name__ == "__main__":
    main()
