#!/usr/bin/env bash
# The sanitizer stages, with clang 14 and the presets of CMakePresets.json:
#   asan  builds everything under AddressSanitizer and UndefinedBehaviorSanitizer, without
#         recovery, into build-asan/ and runs the whole test suite;
#   tsan  builds the thread tests under ThreadSanitizer into build-tsan/ and runs them.
# Any sanitizer report fails its test, and so the stage.
#
# usage: [JOBS=N] scripts/sanitize.sh [asan] [tsan]      (both when none is named)
#   JOBS  parallel build jobs and tests (default nproc)
# The web engine's tests load the normal build's WebAssembly module (build/wasm/, or
# $BUILD_DIR/wasm/), which scripts/setup.sh has built: Emscripten's module does not depend on the
# native compiler or its sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan tsan)

# The packages, clang 14 and valgrind among them (and the normal build, which CI has made already).
# Its output goes to standard error: a failed build shows its errors, and standard output is
# the stages' own.
scripts/setup.sh >&2

jobs=${JOBS:-$(nproc)}
wasm_dir=$(realpath -m "${BUILD_DIR:-build}/wasm")

# Tests that cannot work under AddressSanitizer, left out by name:
# - SearchDeathTest.ExhaustedMemory* and GameLibraryDeathTest.ExhaustedMemory* limit the
#   child's address space with RLIMIT_AS; the sanitizer's shadow memory and allocator cannot
#   live within it, so the child dies with the allocator's message instead of the library's
#   answer.
# - installed_package builds host programs with the system compiler against the installed
#   library, whose instrumented code expects the sanitizer runtime from the program;
#   debian_package does the same against the package's libraries.
# - held_memory_under_valgrind*: valgrind cannot run a program built with a sanitizer.
# - python_*: the Python package's extension, built with the sanitizers, does not load into the
#   uninstrumented interpreter, which lacks their runtime (undefined symbol
#   __ubsan_vptr_type_cache); the runtime would have to be preloaded into Python itself.
# - web_page_*: the page's tests judge it with that same Python package, and run WebAssembly,
#   which no native sanitizer instruments.
asan_excluded='^((Search|GameLibrary)DeathTest\.ExhaustedMemory.*|installed_package|debian_package|held_memory_under_valgrind.*|python_.*|web_page_.*)$'

# The tests that search on several threads at once, and the programs that hold them (with
# mcts-analysis, whose program tests run its reading and analysis threads together).
tsan_tests='^((ConcurrentCalls|SearchThreads|SearchContexts|GameThreads|GtpAnalysis)\.|mcts_analysis_(session|program)$)'
tsan_targets=(mcts_robustness_tests mcts_tests mcts_game_thread_tests mcts_host_tests mcts-analysis)

for stage in "${stages[@]}"; do
  start=$SECONDS
  case $stage in
    asan)
      echo "== AddressSanitizer and UndefinedBehaviorSanitizer: the whole suite"
      cmake --preset asan -DMCTS_AI_WASM_DIR="$wasm_dir" > /dev/null
      cmake --build --preset asan -j "$jobs"
      ctest --preset asan -j "$jobs" -E "$asan_excluded"
      ;;
    tsan)
      echo "== ThreadSanitizer: the thread tests"
      cmake --preset tsan -DMCTS_AI_WASM_DIR="$wasm_dir" > /dev/null
      cmake --build --preset tsan --target "${tsan_targets[@]}" -j "$jobs"
      ctest --preset tsan -j "$jobs" -R "$tsan_tests" --no-tests=error
      ;;
    *)
      echo "sanitize.sh: unknown stage '$stage' (asan or tsan)" >&2
      exit 2
      ;;
  esac
  echo "== $stage: $((SECONDS - start)) s"
done
