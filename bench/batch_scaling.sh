#!/bin/sh
# The scaling of mcts-batch's analysis over local Dask clusters: GAMES (default 200) 9x9 games
# played by mcts-batch match between two mcts-gtp at level 1 with 300 playouts a move, then
# analysed at PLAYOUTS (default 200) playouts a position on a local cluster of each of WORKERS
# (default "1 2 4") workers, each run into a fresh folder. Prints for each run the wall-clock
# seconds of the command (the cluster's start included), games per minute, the speed-up over
# the first run, the mean seconds of a game's task as its worker measured it, and the workers'
# busy share (the tasks' seconds over wall-clock seconds times workers): a task time that
# grows with the workers is the machine's contention, a busy share below 1 the cluster's own.
# usage: [GAMES=N] [WORKERS="1 2 4"] [PLAYOUTS=N] bench/batch_scaling.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1
scratch=$2
games=${GAMES:-200}
workers=${WORKERS:-1 2 4}
playouts=${PLAYOUTS:-200}
engine="$build/tools/mcts-gtp --level 1 --playouts 300"
if [ ! -f "$scratch/games/summary.json" ]; then
    "$build/tools/mcts-batch" match --engine1 "$engine" --engine2 "$engine" --games "$games" \
        --workers 4 --out "$scratch/games" > /dev/null 2>&1
fi
first=""
printf '| workers | games | seconds | games/min | speed-up | task seconds a game | busy |\n'
printf '|---|---|---|---|---|---|---|\n'
for count in $workers; do
    out=$scratch/analysis-$count
    rm -rf "$out"
    start=$(date +%s.%N)
    "$build/tools/mcts-batch" analyse "$scratch/games" --out "$out" --workers "$count" \
        --playouts "$playouts" > /dev/null 2>&1
    end=$(date +%s.%N)
    /usr/bin/python3 - "$out/summary.json" "$count" "$start" "$end" "$first" <<'PYTHON'
import json, sys
summary = json.load(open(sys.argv[1]))
workers, start, end = int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
games = summary["games"].values()
wall, busy = end - start, sum(game["seconds"] for game in games)
rate = len(games) / (wall / 60)
first = float(sys.argv[5]) if sys.argv[5] else rate
print(f"| {workers} | {len(games)} | {wall:.1f} | {rate:.1f} | {rate / first:.2f} | "
      f"{busy / len(games):.3f} | {busy / (wall * workers):.0%} |")
PYTHON
    [ -n "$first" ] || first=$(/usr/bin/python3 -c "
import json, sys; print(len(json.load(open('$out/summary.json'))['games']) / (($end - $start) / 60))")
done
