#!/bin/sh
# Installs the build into a scratch prefix, checks that the licence is there, and builds a host
# program against each installed library (get_best_move's and the game library) twice: once
# through the CMake package (find_package), once through pkg-config. Each build must run and get
# legal answers from the installed library.
# usage: install_test.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -eu

build=$1
consumer=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" > /dev/null

# The licence goes with the install.
grep -q '^MIT License$' "$prefix/share/doc/mcts_ai/LICENSE" || {
    echo "the install holds no MIT licence in share/doc/mcts_ai/LICENSE" >&2
    exit 1
}

# (a) CMake package. The imported target's location lands in the consumer's build RPATH.
cmake -S "$consumer" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
cmake --build "$scratch/cmake-build" > /dev/null
"$scratch/cmake-build/consumer"
"$scratch/cmake-build/consumer_game"

# (b) pkg-config, for each library: PACKAGE's file lies in <libdir>/pkgconfig, whatever libdir
# is on this system.
# usage: pkg_config_consumer PACKAGE SOURCE
pkg_config_consumer() {
    package=$1
    source=$2
    pc_file=$(find "$prefix" -name "$package.pc")
    [ -n "$pc_file" ] || {
        echo "no $package.pc under the installed prefix" >&2
        exit 1
    }
    PKG_CONFIG_PATH=$(dirname "$pc_file")
    export PKG_CONFIG_PATH
    program=$scratch/pkg-config-$package
    # shellcheck disable=SC2046
    cc -std=c11 -Wall -Wextra -Werror "$source" $(pkg-config --cflags --libs "$package") \
        -o "$program"
    # The pkg-config line gives the program a run path to the installed library: it runs
    # without LD_LIBRARY_PATH, and the loader takes that copy and no other one on this machine.
    libdir=$(pkg-config --variable=libdir "$package")
    found=$(env -u LD_LIBRARY_PATH ldd "$program" | grep "lib$package\.so" || true)
    loaded=$(echo "$found" | awk '{ print $3 }')
    [ "$(dirname "$(realpath -e "$loaded" 2>/dev/null)")" = "$(realpath -e "$libdir")" ] || {
        echo "the pkg-config consumer loads '$found', not the library installed in $libdir" >&2
        exit 1
    }
    env -u LD_LIBRARY_PATH "$program"
}
pkg_config_consumer mcts_ai "$consumer/consumer.c"
pkg_config_consumer mcts_ai_game "$consumer/consumer_game.c"

# The installed host tool finds the installed library by itself (its RPATH is relative).
answer=$(printf 'OOO\nO.O\nOOO\n' | "$prefix/bin/mcts-move" --color X)
[ "$answer" = "4 B2" ] || {
    echo "installed mcts-move answered '$answer', expected '4 B2'" >&2
    exit 1
}
