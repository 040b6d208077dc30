#!/usr/bin/env bash
# Builds everything and asks the engine for a move on the example position.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh > /dev/null
"${BUILD_DIR:-build}"/tools/mcts-move --color X examples/midgame-9x9.txt
