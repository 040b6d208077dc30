#!/bin/sh
# The Debian package as CPack builds it from this build: unpacked into a scratch root with
# dpkg -x, it holds the libraries, headers, pkg-config and CMake files, the programs, a manual
# page for each program, Debian's copyright file and the Python package; a C program built
# against each library through the root's pkg-config files runs and gets legal answers, the
# programs and the Python package run from the root, and lintian finds no error in it.
# usage: debian_package_test.sh BUILD_DIR CONSUMER_SOURCE_DIR
set -eu

build=$1
consumer=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root

fail() {
    echo "$*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" > "$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
set -- "$scratch"/package/mcts-ai_*_*.deb
[ -f "$1" ] || fail "cpack made no mcts-ai_VERSION_ARCH.deb: $(ls "$scratch/package")"
deb=$1
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the package depends on no libc6"
dpkg -x "$deb" "$root"

for file in usr/include/mcts_ai.h usr/include/mcts_ai_game.h usr/share/doc/mcts-ai/copyright \
            usr/share/doc/mcts-ai/changelog.Debian.gz usr/bin/mcts-gtp usr/bin/mcts-play usr/share/man/man1/mcts-gtp.1.gz \
            usr/share/man/man1/mcts-play.1.gz; do
    [ -e "$root/$file" ] || fail "the package holds no /$file"
done
# The CMake package, in /usr/lib or its multiarch folder (a build configured for /usr).
[ -n "$(find "$root/usr/lib" -path '*/cmake/mcts_ai/mcts_aiConfig.cmake')" ] ||
    fail "the package holds no CMake package mcts_aiConfig.cmake"
grep -q '^License: MIT$' "$root/usr/share/doc/mcts-ai/copyright" ||
    fail "the copyright file names no MIT licence"
# Every program has its manual page (mcts-analysis's among them when the build has it).
for program in "$root"/usr/bin/*; do
    name=$(basename "$program")
    [ -f "$root/usr/share/man/man1/$name.1.gz" ] || fail "no manual page for $name"
done

# A C program against each library, through the root's pkg-config file, whose prefix is its
# own place: it links the root's library and runs without LD_LIBRARY_PATH.
for package in mcts_ai mcts_ai_game; do
    source=$consumer/consumer.c
    [ "$package" = mcts_ai ] || source=$consumer/consumer_game.c
    pc_dir=$(dirname "$(find "$root" -name "$package.pc")")
    # shellcheck disable=SC2046
    cc -std=c11 -Wall -Wextra -Werror "$source" \
        $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs "$package") -o "$scratch/$package-consumer"
    loaded=$(env -u LD_LIBRARY_PATH ldd "$scratch/$package-consumer" | awk "/lib$package\\.so/ { print \$3 }")
    libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir "$package")
    case $(realpath -e "$libdir") in "$root"/usr/lib*) ;; *) fail "libdir $libdir is not the root's" ;; esac
    [ "$(dirname "$(realpath -e "$loaded")")" = "$(realpath -e "$libdir")" ] ||
        fail "the $package consumer loads '$loaded', not the root's library"
    env -u LD_LIBRARY_PATH "$scratch/$package-consumer"
done

# The programs find the root's libraries by their run path.
answer=$(printf 'OOO\nO.O\nOOO\n' | env -u LD_LIBRARY_PATH "$root/usr/bin/mcts-move" --color X)
[ "$answer" = "4 B2" ] || fail "the package's mcts-move answered '$answer', expected '4 B2'"
name=$(printf 'name\nquit\n' | "$root/usr/bin/mcts-gtp")
[ "$(echo "$name" | head -n 1)" = "= mcts_ai" ] || fail "the package's mcts-gtp answered '$name'"

# The Python package, where Debian's interpreter looks (its dist-packages).
if [ -d "$root/usr/lib/python3/dist-packages/mcts_ai" ]; then
    played=$(env -u PYTHONPATH PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -c '
import mcts_ai, mcts_ai.batch
game = mcts_ai.Game(size=9)
print(mcts_ai.__file__, game.genmove(mcts_ai.BLACK, level=1, playouts=50, seed=1).move is not None)')
    case $played in
        "$root"/usr/lib/python3/dist-packages/mcts_ai/__init__.py\ True) ;;
        *) fail "the package's Python package answered '$played'" ;;
    esac
fi

# lintian: no error (the warnings it may give are in docs/building.md).
if command -v lintian > /dev/null; then
    lintian --no-cfg "$deb" > "$scratch/lintian.log" 2>&1 || true
    if grep -q '^E:' "$scratch/lintian.log"; then
        cat "$scratch/lintian.log" >&2
        fail "lintian finds errors in the package"
    fi
else
    fail "lintian is not installed (scripts/setup.sh installs it)"
fi
