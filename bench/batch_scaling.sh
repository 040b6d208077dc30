#!/bin/sh
# The scaling of mcts-batch's analysis over local Dask clusters: GAMES (default 200) 9x9 games
# played by mcts-batch match between two mcts-gtp at level 1 with 300 playouts a move, then
# analysed at 200 playouts a position on a local cluster of each of WORKERS (default "1 2 4")
# workers, each run into a fresh folder; prints games per minute and the speed-up over the
# first run.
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
        --workers 4 --out "$scratch/games" 2> /dev/null
fi
first=""
printf '| workers | games | seconds | games/min | speed-up |\n|---|---|---|---|---|\n'
for count in $workers; do
    out=$scratch/analysis-$count
    rm -rf "$out"
    start=$(date +%s.%N)
    "$build/tools/mcts-batch" analyse "$scratch/games" --out "$out" --workers "$count" \
        --playouts "$playouts" > /dev/null 2>&1
    end=$(date +%s.%N)
    done=$(find "$out/games" -name "*.json" | wc -l)
    awk -v w="$count" -v g="$done" -v s="$start" -v e="$end" -v f="$first" 'BEGIN {
        rate = g / ((e - s) / 60); speed = (f == "") ? 1 : rate / f
        printf "| %d | %d | %.1f | %.1f | %.2f |\n", w, g, e - s, rate, speed }'
    [ -n "$first" ] || first=$(awk -v g="$done" -v s="$start" -v e="$end" 'BEGIN { print g / ((e - s) / 60) }')
done
