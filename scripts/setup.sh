#!/usr/bin/env bash
# Installs the Debian packages a build needs, when any is missing, then configures and builds.
#
# usage: [JOBS=N] scripts/setup.sh [--play | --web | --train]
#   (none)  every package the test suite needs; everything, tests included, built into build/
#           (or $BUILD_DIR), the WebAssembly module into its wasm/
#   --play  only what building the programs needs; mcts-play alone, without the tests, built
#           into build-play/ (or $BUILD_DIR), with a line saying so and Ninja's progress
#   --web   only what building the browser page needs (Emscripten, Node and the page's npm
#           packages); nothing is built: scripts/web.sh builds the page
#   --train only what training the policy network needs (tools/learn/train_policy.py:
#           Debian's PyTorch and NumPy); nothing is built. The tests never train, so the
#           default leaves PyTorch out
# Everything goes to standard output; callers whose own output must stay clean send it to
# standard error (scripts/setup.sh >&2). JOBS: the build's parallel jobs (default nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

play=false
web=false
train=false
case "${1:-}" in
  --play) play=true ;;
  --web) web=true ;;
  --train) train=true ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--play | --web | --train]" >&2; exit 2 ;;
esac

# What configuring and building the library and its programs needs.
packages=(cmake ninja-build g++ pkg-config)
if [ "$train" = true ]; then
  # The policy network's training script: PyTorch, NumPy under it. Only the packages.
  packages=(python3 python3-numpy python3-torch)
elif [ "$web" = true ]; then
  # The page: Emscripten builds the engine's module, python3 serves the files.
  packages+=(emscripten python3)
elif [ "$play" = false ]; then
  # The test suite and the benchmark link GoogleTest, GoogleMock and Google Benchmark; gnugo is
  # the opponent of the host tests and the strength match; python3 runs the match runner and
  # mypy checks its types.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev python3 gnugo mypy)
  # clang 14 with its sanitizer and libFuzzer runtimes builds the sanitizer and fuzz stages
  # (scripts/sanitize.sh, scripts/fuzz.sh); valgrind runs the memcheck tests.
  packages+=(clang-14 libclang-rt-14-dev valgrind)
  # Emscripten builds the engine for the browser (scripts/wasm.sh); Chromium runs the page's
  # tests and the WebAssembly benchmark headless.
  packages+=(emscripten chromium)
  # The Python package mcts_ai: pybind11 and NumPy build it, pytest tests it, tqdm and
  # matplotlib run its examples, venv and pip its install test; Dask's distributed runs
  # mcts-batch (mcts_ai.batch) and its tests.
  # python3-dev holds the interpreter's headers.
  packages+=(pybind11-dev python3-pybind11 python3-dev python3-numpy python3-pytest python3-tqdm
             python3-matplotlib python3-venv python3-pip python3-distributed)
  # clang-format (14) checks the C and C++ sources' format (scripts/format.sh).
  packages+=(clang-format)
  # The Debian package (cpack -G DEB) and its test: dpkg-dev's dpkg-shlibdeps and file find the
  # libraries' dependencies, lintian checks the package.
  packages+=(dpkg-dev file lintian)
fi
missing=()
if [ "$play" = false ] && [ "$train" = false ]; then
  # Node runs the test of mcts-gtp through Sabaki's GTP library, which npm installs. They are
  # looked for as commands: a Node from elsewhere may bring its own npm, which Debian's npm
  # package would conflict with.
  command -v node > /dev/null || missing+=(nodejs)
  command -v npm > /dev/null || missing+=(npm)
fi
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# Each set-up states whether the tests are built, so that the two may share a build directory:
# a directory configured for one is configured again for the other.
if [ "$train" = true ]; then
  echo "PyTorch is installed: tools/learn/README.md says how to train the policy network"
elif [ "$web" = true ]; then
  if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules ]; then
    (cd web && npm ci --no-audit --no-fund)
    touch web/node_modules
  fi
elif [ "$play" = true ]; then
  build_dir="${BUILD_DIR:-build-play}"
  echo "Building mcts-play in $build_dir/ (the first run may take a minute)..."
  # Configuring prints a page of findings; its errors still reach standard error.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMCTS_AI_BUILD_TESTS=OFF \
    > /dev/null
  cmake --build "$build_dir" --target mcts-play -j "$jobs"
else
  # The Node tests' and the page's packages, exactly as the lockfiles pin them, when missing or
  # older than them.
  for node_dir in tests/node web; do
    if [ ! -d "$node_dir/node_modules" ] ||
       [ "$node_dir/package-lock.json" -nt "$node_dir/node_modules" ]; then
      (cd "$node_dir" && npm ci --no-audit --no-fund)
      touch "$node_dir/node_modules"
    fi
  done
  # The WebAssembly module first, into the build directory's wasm/: the build's configuration
  # registers its tests only when the module is there.
  build_dir="${BUILD_DIR:-build}"
  WASM_DIR="$build_dir/wasm" scripts/wasm.sh > /dev/null
  # The Python package is built for Debian's interpreter, which sees the packages above; the
  # first python3 on PATH may be another.
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMCTS_AI_BUILD_TESTS=ON \
    -DPython3_EXECUTABLE=/usr/bin/python3
  cmake --build "$build_dir" -j "$jobs"
fi
