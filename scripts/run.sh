#!/usr/bin/env bash
# Builds everything and starts a game against the engine in the terminal; arguments go to
# mcts-play (for example --size 13 --color white).
set -euo pipefail
cd "$(dirname "$0")/.."
# The build's output goes to standard error, so that a failed build says why and standard
# output is the game's alone.
scripts/setup.sh >&2
exec "${BUILD_DIR:-build}"/tools/play/mcts-play "$@"
