#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the normal build's tests, then the sanitizer
# stages (scripts/sanitize.sh) and a bounded run of every fuzz target (scripts/fuzz.sh).
#
# usage: scripts/test.sh [--quick]     --quick: the normal build's tests only
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
if [ "$quick" = false ]; then
  scripts/sanitize.sh
  scripts/fuzz.sh
fi
