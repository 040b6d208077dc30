#!/usr/bin/env bash
# Builds everything and runs a benchmark: by default get_best_move and the playout on fixed
# positions, the exact search beside the plain reference, with a summary table at the end;
# with --tree first, the tree search of the levels (playouts per second at 1, 2, 4 and 8
# threads); with --network first, the policy network (evaluations per second on one thread).
# Other arguments go to the benchmark (--benchmark_repetitions=3, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
benchmark=mcts_bench
if [ "${1:-}" = "--tree" ]; then
  benchmark=mcts_tree_bench
  shift
elif [ "${1:-}" = "--network" ]; then
  benchmark=mcts_network_bench
  shift
fi
# The build's own output (Ninja prints compile errors on standard output) goes to standard
# error, so that a failed build says why and standard output is the benchmark's alone.
scripts/setup.sh >&2
"${BUILD_DIR:-build}/bench/$benchmark" "$@"
