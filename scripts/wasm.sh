#!/usr/bin/env bash
# Builds the game library as a WebAssembly module (the wasm preset of CMakePresets.json: Debian's
# Emscripten, one thread, -O3) into $WASM_DIR (default build/wasm/, or $BUILD_DIR/wasm/, where the
# normal build's web tests look for it): mcts_ai_game.js, an ES module whose default export makes
# the module, and mcts_ai_game.wasm beside it. Needs the emscripten package. Prints the two files.
#
# usage: [WASM_DIR=DIR] [JOBS=N] scripts/wasm.sh
set -euo pipefail
cd "$(dirname "$0")/.."

wasm_dir=${WASM_DIR:-${BUILD_DIR:-build}/wasm}
jobs=${JOBS:-$(nproc)}

# Debian's Emscripten runs its JavaScript steps on the system's Node, which finds the packages
# they need (acorn, terser) only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if ! command -v emcc > /dev/null; then
  echo "scripts/wasm.sh: needs Emscripten: apt-get install -y emscripten" >&2
  exit 1
fi
# The preset's settings, in the directory asked for (the command line's -B wins over the
# preset's binaryDir).
cmake --preset wasm -B "$wasm_dir" >&2
cmake --build "$wasm_dir" --target mcts_ai_game_wasm -j "$jobs" >&2
ls "$wasm_dir/mcts_ai_game.js" "$wasm_dir/mcts_ai_game.wasm"
