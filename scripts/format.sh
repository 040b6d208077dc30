#!/usr/bin/env bash
# Checks the format of every tracked C and C++ file (git ls-files '*.c' '*.cpp' '*.h') against
# .clang-format with Debian's clang-format 14, the version the sources are formatted with; any
# difference fails, with clang-format's report of where. --fix formats the files in place instead.
# The JavaScript of web/, bench/web/ and tests/node/ is left out: it is not in clang-format's
# layout.
#
# usage: scripts/format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."

fix=false
case "${1:-}" in
  --fix) fix=true ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--fix]" >&2; exit 2 ;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" > /dev/null; then
  echo "scripts/format.sh: needs clang-format: apt-get install -y clang-format" >&2
  exit 1
fi
version=$("$clang_format" --version)
case $version in
  *"version 14."*) ;;
  *) echo "scripts/format.sh: warning: the sources are formatted with clang-format 14, not" \
          "$version" >&2 ;;
esac

mapfile -d '' files < <(git ls-files -z '*.c' '*.cpp' '*.h')
if [ "$fix" = true ]; then
  "$clang_format" -i -- "${files[@]}"
  echo "format: ${#files[@]} files formatted"
elif "$clang_format" --dry-run -Werror -- "${files[@]}"; then
  echo "format: ${#files[@]} files as .clang-format lays them out"
else
  echo "scripts/format.sh: files differ from .clang-format's layout; scripts/format.sh --fix" \
       "formats them" >&2
  exit 1
fi
