#!/usr/bin/env bash
# Builds everything and runs the benchmark: get_best_move and the playout on fixed positions,
# the fast engine beside the plain reference, with a summary table at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build's own output (Ninja prints compile errors on standard output) goes to standard
# error, so that a failed build says why and standard output is the benchmark's alone.
scripts/setup.sh >&2
"${BUILD_DIR:-build}"/bench/mcts_bench "$@"
