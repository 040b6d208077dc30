#!/usr/bin/env bash
# Builds the browser page into build/web/ (or $WEB_DIR) and serves it on 127.0.0.1:8000.
#
# usage: scripts/web.sh [--build-only]
#   (none)        build, then serve build/web/ with python3's http.server until interrupted
#   --build-only  build only
# The page's npm packages must be installed (cd web && npm ci). The WebAssembly module is built
# by scripts/wasm.sh when that script is there; without the engine's files (web/engine/engine.js)
# the page is built over the JavaScript stand-in of web/test/standin, which plays at random.
set -euo pipefail
cd "$(dirname "$0")/.."

build_only=false
case "${1:-}" in
  --build-only) build_only=true ;;
  "") ;;
  *) echo "usage: scripts/web.sh [--build-only]" >&2; exit 2 ;;
esac

out=${WEB_DIR:-build/web}
esbuild=web/node_modules/.bin/esbuild
if [ ! -x "$esbuild" ]; then
  echo "web.sh: esbuild is missing: run npm ci in web/" >&2
  exit 1
fi

engine=web/engine/engine.js
if [ -f "$engine" ]; then
  if [ -x scripts/wasm.sh ]; then
    scripts/wasm.sh
  fi
else
  engine=web/test/standin/engine.js
  echo "web.sh: no web/engine/engine.js: building over the stand-in engine" >&2
fi

rm -rf "$out"
mkdir -p "$out"
# The page's bundle leaves ./engine.js to the browser, so that the engine module finds its
# worker and WebAssembly files beside itself through import.meta.url. @sabaki/sgf's Node-only
# parts: fs (for files) is replaced by an empty module; iconv-lite and jschardet (for byte
# buffers) are left out, which it falls back from by itself.
"$esbuild" web/page/main.js --bundle --format=esm --target=es2020 --minify --sourcemap \
  --external:./engine.js --external:iconv-lite --external:jschardet \
  --alias:fs=./web/page/no_file_system.js --outfile="$out/app.js" --log-level=warning
"$esbuild" "$engine" --bundle --format=esm --target=es2020 --outfile="$out/engine.js" \
  --log-level=warning
if [ "$engine" = web/engine/engine.js ]; then
  # The worker and whatever glue it loads, with the module scripts/wasm.sh built.
  find web/engine -maxdepth 1 -name '*.js' ! -name engine.js -exec cp {} "$out/" \;
  if [ -d build/wasm ]; then
    find build/wasm -maxdepth 1 \( -name '*.js' -o -name '*.wasm' \) -exec cp {} "$out/" \;
  fi
fi
cp web/page/index.html web/page/style.css "$out/"
cp web/node_modules/@sabaki/shudan/css/* "$out/"
echo "web.sh: built $out" >&2

if [ "$build_only" = false ]; then
  echo "web.sh: serving http://127.0.0.1:8000/ (Ctrl-C stops)" >&2
  exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$out"
fi
