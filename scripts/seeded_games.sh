#!/usr/bin/env bash
# Plays seeded self-play games through mcts-gtp and writes their moves, one file a game, so that
# two builds can be compared move for move (diff -r) after a change meant to keep behaviour:
# 9x9 and 19x19, at level 0 (the exact search) and level 5 (the tree search).
#
# usage: scripts/seeded_games.sh MCTS_GTP OUT_DIR
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: scripts/seeded_games.sh MCTS_GTP OUT_DIR" >&2
  exit 2
fi
gtp=$1
out=$2
mkdir -p "$out"

# Plays one game of MOVES moves on side SIZE at LEVEL, black and white alternating.
play() {
  local size=$1 level=$2 moves=$3
  {
    echo "boardsize $size"
    echo "clear_board"
    echo "komi 7.5"
    for ((i = 0; i < moves; i++)); do
      if ((i % 2 == 0)); then echo "genmove b"; else echo "genmove w"; fi
    done
    echo "quit"
  } | "$gtp" --seed 12345 --level "$level" | grep '^=' | tr -d '\r' > "$out/g${size}_l${level}.txt"
}

play 9 0 80 &
play 9 5 60 &
play 19 0 120 &
play 19 5 40 &
wait
