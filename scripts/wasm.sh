#!/usr/bin/env bash
# Builds the game library as a WebAssembly module (the wasm preset of CMakePresets.json: Debian's
# Emscripten, one thread, -O3) into build/wasm/: mcts_ai_game.js, an ES module whose default
# export makes the module, and mcts_ai_game.wasm beside it. Needs the emscripten package.
#
# usage: scripts/wasm.sh
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's Emscripten runs its JavaScript steps on the system's Node, which finds the packages
# they need (acorn, terser) only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if ! command -v emcc > /dev/null; then
  echo "scripts/wasm.sh: needs Emscripten: apt-get install -y emscripten" >&2
  exit 1
fi
cmake --preset wasm >&2
cmake --build --preset wasm >&2
ls build/wasm/mcts_ai_game.js build/wasm/mcts_ai_game.wasm
