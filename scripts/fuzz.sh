#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset of CMakePresets.json: clang 14, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a bounded
# time from its seed corpus. A crash, a sanitizer report, a leak or a hang fails the run.
#
# usage: [JOBS=N] scripts/fuzz.sh [SECONDS [TARGET...]]
#   SECONDS  how long each target runs (default 60, or $FUZZ_SECONDS)
#   TARGET   a target name such as get_best_move_fuzzer (default: one for every
#            fuzz/*_fuzzer.cpp, each of which fuzz/CMakeLists.txt must build)
#   JOBS     parallel build jobs (default nproc); the targets run one after another
# A target NAME starts from the seeds in fuzz/corpus/<NAME without _fuzzer>/, which it only reads:
# the inputs it finds go to build-fuzz/corpus/NAME/. When fuzz/NAME.dict exists it is the
# target's dictionary. A failing input is left in build-fuzz/artifacts/ as crash-*, leak-* or
# timeout-*; replay it with build-fuzz/fuzz/NAME FILE.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
shift $(($# > 0 ? 1 : 0))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzzer.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

# The packages, clang 14 with libFuzzer among them (and the normal build, which CI has made).
# Its output goes to standard error: a failed build shows its errors, and standard output is
# the fuzz runs' own.
scripts/setup.sh >&2

build="build-fuzz"
jobs=${JOBS:-$(nproc)}
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "$jobs"

mkdir -p "$build/artifacts"
failed=()
for name in "${targets[@]}"; do
  program=$build/fuzz/$name
  seeds=fuzz/corpus/${name%_fuzzer}
  if [ ! -x "$program" ]; then
    echo "fuzz.sh: $name is not built: add mcts_ai_add_fuzzer($name ...) to fuzz/CMakeLists.txt" >&2
    exit 1
  fi
  if [ ! -d "$seeds" ]; then
    echo "fuzz.sh: $name has no seed corpus $seeds/" >&2
    exit 1
  fi
  found=$build/corpus/$name
  mkdir -p "$found"
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1
           -artifact_prefix="$build/artifacts/$name-")
  [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
  log=$build/$name.log
  echo "== $name: $seconds s from $seeds/"
  if "$program" "${options[@]}" "$found" "$seeds" > "$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
  else
    # libFuzzer's report (the failing input, the sanitizer's stack) is at the end of its log.
    tail -n 80 "$log"
    failed+=("$name")
  fi
done

echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}; inputs in $build/artifacts/" >&2
  exit 1
fi
