#!/usr/bin/env bash
# Measures the engine's playing strength: mcts-gtp against the random player and against GNU Go
# at levels 0 and 10, each on 9x9 at komi 7 with colours alternating, then prints a Markdown
# table (opponent, games, mcts-gtp wins, draws, win rate with its 95% Wilson interval, mean
# margin).
#
# usage: scripts/strength.sh [GAMES]
#   GAMES      games against each opponent (default 100, or $GAMES); 4 makes a quick trial
# environment:
#   BUILD_DIR  build directory (default build); the build goes through scripts/setup.sh
#   JOBS       games played at once, each with its own engine processes (default 1)
#   OUT_DIR    where the SGF files, logs and JSON summaries go (default out/strength-DATE)
set -euo pipefail
cd "$(dirname "$0")/.."

games=${1:-${GAMES:-100}}
size=${SIZE:-9}
opponents=${OPPONENTS:-random gnugo-0 gnugo-10}
engine_args=${ENGINE_ARGS:-}
jobs=${JOBS:-1}
build_dir=${BUILD_DIR:-build}
out=${OUT_DIR:-out/strength-$(date +%Y%m%d-%H%M%S)}

# The build's own output goes to standard error, so that standard output is the table alone.
scripts/setup.sh >&2

match=$build_dir/tools/match/mcts-match
engine=$(find "$build_dir/tools" -type f -name mcts-gtp -perm -u+x -print -quit)
if [ ! -x "$match" ] || [ -z "$engine" ]; then
  echo "strength.sh: mcts-match or mcts-gtp is missing from $build_dir" >&2
  exit 1
fi
# Debian installs GNU Go outside the usual PATH.
if ! gnugo=$(PATH="$PATH:/usr/games" command -v gnugo); then
  echo "strength.sh: gnugo is not installed" >&2
  exit 1
fi
gnugo_gtp="$(printf '%q' "$gnugo") --mode gtp --chinese-rules --capture-all-dead"

mkdir -p "$out"
# Plays one match: usage: play LABEL NAME OPPONENT_COMMAND; its summary goes to $out/NAME.json.
play() {
  local label=$1 name=$2 opponent=$3 start=$SECONDS
  echo "== mcts-gtp against $label: $games games" >&2
  "$match" --engine1 "$(printf '%q' "$engine") --verbose $engine_args" --name1 mcts-gtp \
    --engine2 "$opponent" --name2 "$label" --games "$games" --size "$size" --komi 7 \
    --jobs "$jobs" --seed "$name" --out "$out/$name" --json "$out/$name.json" >&2
  echo "== $label: $((SECONDS - start)) s" >&2
}
summaries=()
for opponent in $opponents; do
  case $opponent in
    random) play "random" random random ;;
    gnugo-0) play "GNU Go level 0" gnugo-level-0 "$gnugo_gtp --level 0" ;;
    gnugo-10) play "GNU Go level 10" gnugo-level-10 "$gnugo_gtp --level 10" ;;
    *) echo "strength.sh: no opponent $opponent" >&2; exit 2 ;;
  esac
  case $opponent in
    random) summaries+=("$out/random.json") ;;
    *) summaries+=("$out/gnugo-level-${opponent#gnugo-}.json") ;;
  esac
done

"$match" --table "${summaries[@]}"
# mcts-gtp's --verbose line for each move ends "N playouts in S s".
cat "$out"/*/engine1-*.stderr.log | awk '/ playouts in / { seconds += $(NF - 1); moves++ }
  END { if (moves) printf "\nmcts-gtp: %d moves, %.2f s a move on average\n", moves, seconds / moves }'
