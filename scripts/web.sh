#!/usr/bin/env bash
# Builds the browser page into build/web/ (or $WEB_DIR) and serves it on 127.0.0.1:8000.
#
# usage: scripts/web.sh [--build-only]
#   (none)        build, then serve build/web/ with python3's http.server until interrupted
#   --build-only  build only
# It first installs what is missing (scripts/setup.sh --web: Emscripten, Node, npm ci in web/);
# scripts/wasm.sh builds the engine's WebAssembly module into $WASM_DIR (default build/wasm/, or
# $BUILD_DIR/wasm/).
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=false
case "${1:-}" in
  --build-only) build_only=true ;;
  "") ;;
  *) echo "usage: scripts/web.sh [--build-only]" >&2; exit 2 ;;
esac

# What the page needs, installed when missing: Emscripten, Node and the page's npm packages.
scripts/setup.sh --web >&2
out=${WEB_DIR:-build/web}
wasm_dir=${WASM_DIR:-${BUILD_DIR:-build}/wasm}
esbuild=web/node_modules/.bin/esbuild
if [ ! -x "$esbuild" ]; then
  echo "web.sh: esbuild is missing: run npm ci in web/" >&2
  exit 1
fi

WASM_DIR=$wasm_dir scripts/wasm.sh >&2

rm -rf "$out"
mkdir -p "$out"
# The page's bundle leaves ./engine.js to the browser, so that the engine module finds its
# worker and WebAssembly files beside itself through import.meta.url. @sabaki/sgf's Node-only
# parts: fs (for files) is replaced by an empty module; iconv-lite and jschardet (for byte
# buffers) are left out, which it falls back from by itself.
"$esbuild" web/page/main.js --bundle --format=esm --target=es2020 --minify --sourcemap \
  --external:./engine.js --external:iconv-lite --external:jschardet \
  --alias:fs=./web/page/no_file_system.js --outfile="$out/app.js" --log-level=warning
# The engine's main-thread module, its worker and their glue as they are, beside the module.
cp web/engine/*.js "$wasm_dir/mcts_ai_game.js" "$wasm_dir/mcts_ai_game.wasm" "$out/"
cp web/page/index.html web/page/style.css "$out/"
cp web/node_modules/@sabaki/shudan/css/* "$out/"
echo "web.sh: built $out" >&2

if [ "$build_only" = false ]; then
  echo "web.sh: serving http://127.0.0.1:8000/ (Ctrl-C stops)" >&2
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$out"
fi
