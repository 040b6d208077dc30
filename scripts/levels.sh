#!/usr/bin/env bash
# Measures the strength of every level: mcts-gtp at each level against the random player, GNU Go
# level 0 and GNU Go level 10 on 9x9 at komi 7, and each level against the level below it; then
# prints a Markdown table with each level's mean playouts and time per move, and its win rates
# with their 95% Wilson intervals.
#
# usage: scripts/levels.sh
# environment:
#   LEVELS       levels to measure (default 0 to 10)
#   MAIN_LEVELS  levels played $GAMES games against each opponent (default 0 3 6 10 and the
#                default level); the others play $FEW
#   GAMES, FEW   games per match (default 100 and 20); LADDER games against the level below
#                (default $FEW)
#   OPPONENTS    which matches to play (default "random gnugo-0 gnugo-10 below"; "below" is
#                the level below)
#   JOBS         games played at once (default 1); each game's engines take one core each
#   BUILD_DIR    build directory (default build); the build goes through scripts/setup.sh
#   OUT_DIR      where the SGF files, logs and JSON summaries go (default out/levels-DATE)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
out=${OUT_DIR:-out/levels-$(date +%Y%m%d-%H%M%S)}
jobs=${JOBS:-1}
games=${GAMES:-100}
few=${FEW:-20}
ladder=${LADDER:-$few}
levels=${LEVELS:-0 1 2 3 4 5 6 7 8 9 10}
opponents=" ${OPPONENTS:-random gnugo-0 gnugo-10 below} "

scripts/setup.sh >&2
match=$build_dir/tools/match/mcts-match
engine=$build_dir/tools/mcts-gtp
# The default level, as mcts-gtp's help names it.
default_level=$("$engine" --help | sed -n 's/.*--level N.*(default \([0-9]*\).*/\1/p')
main_levels=${MAIN_LEVELS:-0 3 6 10 $default_level}
if ! gnugo=$(PATH="$PATH:/usr/games" command -v gnugo); then
  echo "levels.sh: gnugo is not installed" >&2
  exit 1
fi
gnugo_gtp="$(printf '%q' "$gnugo") --mode gtp --chinese-rules --capture-all-dead"
mkdir -p "$out"

# Plays one match of mcts-gtp at a level: usage: play LEVEL NAME GAMES OPPONENT_COMMAND.
play() {
  local level=$1 name=$2 count=$3 opponent=$4 start=$SECONDS
  echo "== level $level against $name: $count games" >&2
  "$match" --engine1 "$(printf '%q' "$engine") --verbose --level $level" --name1 "level $level" \
    --engine2 "$opponent" --name2 "$name" --games "$count" --size 9 --komi 7 \
    --jobs "$jobs" --seed "level-$level-$name" --out "$out/level-$level-$name" \
    --json "$out/level-$level-$name.json" >&2
  echo "== level $level against $name: $((SECONDS - start)) s" >&2
}

for level in $levels; do
  count=$few
  for main in $main_levels; do
    [ "$main" = "$level" ] && count=$games
  done
  if [[ $opponents == *" random "* ]]; then
    play "$level" random "$count" random
  fi
  if [[ $opponents == *" gnugo-0 "* ]]; then
    play "$level" gnugo-0 "$count" "$gnugo_gtp --level 0"
  fi
  if [[ $opponents == *" gnugo-10 "* ]]; then
    play "$level" gnugo-10 "$count" "$gnugo_gtp --level 10"
  fi
  if [ "$level" -gt 0 ] && [[ $opponents == *" below "* ]]; then
    play "$level" "level-$((level - 1))" "$ladder" \
      "$(printf '%q' "$engine") --level $((level - 1))"
  fi
done

python3 scripts/level_table.py "$out" $levels
