#!/usr/bin/env bash
# Builds everything and runs the test suite. In full: the format check of the C and C++ sources
# (scripts/format.sh), the normal build's tests, then the sanitizer stages (scripts/sanitize.sh)
# and a bounded run of every fuzz target (scripts/fuzz.sh).
#
# usage: [JOBS=N] scripts/test.sh [--unit | --quick]
#   (none)   everything, as CI runs it (about eight minutes on 15 cores)
#   --quick  the normal build's tests but the slow ones (ctest label slow: real-time clocks,
#            rebuilds, the browser, tests over ten seconds)
#   --unit   the GoogleTest programs of the engine, the game and the host alone (ctest label
#            unit), a few seconds after the build
#   JOBS     parallel build jobs and tests (default nproc)
# Every test carries the labels unit, program, python or web, and slow besides when it is slow:
# ctest --test-dir build -L LABEL runs one kind, -LE slow leaves the slow ones out.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: [JOBS=N] scripts/test.sh [--unit | --quick]"
mode=full
case "${1:-}" in
  --unit) mode=unit ;;
  --quick) mode=quick ;;
  "") ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }
export JOBS=${JOBS:-$(nproc)}
# The builds that tests make themselves (the Python package's pip install) take as many jobs.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$JOBS}

scripts/setup.sh
# After the set-up, which installs clang-format.
[ "$mode" != full ] || scripts/format.sh
ctest_run=(ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$JOBS")
case $mode in
  unit) "${ctest_run[@]}" -L unit --no-tests=error ;;
  quick) "${ctest_run[@]}" -LE slow ;;
  full)
    "${ctest_run[@]}"
    scripts/sanitize.sh
    scripts/fuzz.sh
    ;;
esac
