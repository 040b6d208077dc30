#!/usr/bin/env bash
# Builds mcts-play (into build-play/, or $BUILD_DIR, without the tests and their packages) and
# starts a game against the engine in the terminal; arguments go to mcts-play (for example
# --size 13 --color white).
set -euo pipefail
cd "$(dirname "$0")/.."
# The build's output, its progress included, goes to standard error, so that a failed build
# says why and standard output is the game's alone.
scripts/setup.sh --play >&2
exec "${BUILD_DIR:-build-play}"/tools/mcts-play "$@"
