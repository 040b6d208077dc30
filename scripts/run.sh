#!/usr/bin/env bash
# Builds everything and starts a game against the engine in the terminal; arguments go to
# mcts-play (for example --size 13 --color white).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh > /dev/null
exec "${BUILD_DIR:-build}"/tools/play/mcts-play "$@"
