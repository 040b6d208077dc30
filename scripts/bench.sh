#!/usr/bin/env bash
# Builds everything and runs the benchmark: get_best_move and the playout on fixed positions,
# the fast engine beside the plain reference, with a summary table at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh > /dev/null
"${BUILD_DIR:-build}"/bench/mcts_bench "$@"
