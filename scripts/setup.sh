#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing, then configures and builds
# everything into build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

# gnugo is the opponent of the host tests and the strength match; python3 runs the match runner.
packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev python3 gnugo)
# clang 14 with its sanitizer and libFuzzer runtimes builds the sanitizer and fuzz stages
# (scripts/sanitize.sh, scripts/fuzz.sh); valgrind runs the memcheck tests.
packages+=(clang-14 libclang-rt-14-dev valgrind)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir"
