#!/usr/bin/env bash
# Tests the mcts-move host program: usage: mcts_move_test.sh MCTS_MOVE EXAMPLES_DIR VERSION
#
# The engine draws its moves at random, so only answers that the rules of Go force are compared
# exactly; an open position is only checked for a well-formed answer on an empty point.
set -u

# Absolute, since the cases below run inside a scratch directory.
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
examples=$2
version=$3
# shellcheck source=/dev/null
. "$(dirname "$0")/shell_checks.sh"

# Writes a position given as rows joined by '/' to the file $work/$1.
board() { printf '%s\n' "$2" | tr / '\n' > "$work/$1"; }

# Checks that the answer $1 of the tool on the position file $2 is "<index> <vertex>", with the
# index on an empty point and the vertex naming that same point.
check_empty_point() {
    local answer=$1 file=$2
    local columns=ABCDEFGHJKLMNOPQRSTUVWXYZ
    local n index x y cell
    n=$(grep -c . "$file")
    if ! [[ $answer =~ ^([0-9]+)\ ([A-HJ-Z][0-9]+)$ ]]; then
        fail "$file: answer '$answer' is not '<index> <vertex>'"
        return
    fi
    index=${BASH_REMATCH[1]}
    if ((index >= n * n)); then
        fail "$file: index $index is off a ${n}x$n board"
        return
    fi
    x=$((index % n))
    y=$((index / n))
    cell=$(sed -n "$((y + 1))p" "$file" | cut -c $((x + 1)))
    [ "$cell" = . ] || fail "$file: answer $index is on '$cell', not on an empty point"
    [ "${BASH_REMATCH[2]}" = "${columns:x:1}$((n - y))" ] ||
        fail "$file: vertex ${BASH_REMATCH[2]} does not name index $index"
}

# Open positions: any empty point may come back, so run each a few times.
for example in "$examples"/*.txt; do
    for _ in 1 2 3; do
        answer=$("$tool" --color X "$example") || fail "$example: exit status $?"
        check_empty_point "$answer" "$example"
        answer=$("$tool" --color O < "$example") || fail "$example from stdin: exit status $?"
        check_empty_point "$answer" "$example"
    done
done

# The README's ko example: white has just taken at C3, and black's retake at B3 would capture
# C3 and repeat the position before. With that position given, B3 never comes back; without it,
# B3 is the capture the engine takes, so the first check has a move to catch.
ko_now=$examples/ko-5x5.txt
ko_before=$examples/ko-5x5-before.txt
retakes=0
for _ in $(seq 10); do
    answer=$("$tool" --color X --previous "$ko_before" "$ko_now") || fail "ko example: exit status $?"
    [ "$answer" = "11 B3" ] && fail "ko example: retook at B3 against --previous"
    check_empty_point "$answer" "$ko_now"
    answer=$("$tool" --color X "$ko_now") || fail "ko example without --previous: exit status $?"
    [ "$answer" = "11 B3" ] && retakes=$((retakes + 1))
done
[ "$retakes" -gt 0 ] || fail "ko example: without --previous, B3 was not answered in 10 runs"

# Positions whose answer the rules force: every empty point but one is suicide for the mover or
# a simple-ko retake, or no point is legal at all ("pass").
#   capture2: X at C1 takes the two O stones above it; X at A3 or A1 would be suicide.
#   ko: X at C1 takes one O stone, which is legal while the previous position is the current
#       one; against ko-before, the position before O took there, it is a refused retake.
#   all-suicide: each of A3, C2, A1 leaves X without a liberty and captures nothing.
#   surrounded: X at B2 captures all eight O stones; O there would fill its last liberty.
board capture2 '.XO/OXO/.O.'
board ko '.XX/OXO/.O.'
board ko-before '.XX/OX./.OX'
board all-suicide '.OX/OO./.OO'
board full 'XO/OX'
board surrounded 'OOO/O.O/OOO'
# Spaces between cells, trailing blanks, CRLF line ends and a final blank line change nothing.
printf '. X O  \r\nO X O\t\n. O .\n\n' > "$work/loose"
forced=(
    # expected | arguments
    "8 C1|capture2"
    "8 C1|loose"
    "8 C1|ko"
    "8 C1|--previous ko ko"
    "pass|--previous ko-before ko"
    "pass|all-suicide"
    "pass|--color O full"
    "4 B2|surrounded"
    "4 B2|--color X surrounded"
    "4 B2|--color x surrounded"
    "4 B2|--color Black surrounded"
    "4 B2|--color b surrounded"
    "4 B2|--color B surrounded"
    "4 B2|--color 1 surrounded"
    "pass|--color O surrounded"
    "pass|--color o surrounded"
    "pass|--color WHITE surrounded"
    "pass|--color w surrounded"
    "pass|--color W surrounded"
    "pass|--color 2 surrounded"
)
for row in "${forced[@]}"; do
    expected=${row%%|*}
    args=${row#*|}
    # Word splitting of $args is wanted: it holds options and a file name.
    # shellcheck disable=SC2086
    answer=$(cd "$work" && "$tool" $args) || fail "$args: exit status $?"
    [ "$answer" = "$expected" ] || fail "$args: answered '$answer', expected '$expected'"
done

# Malformed input: exit status 2, nothing on standard output, one line naming the problem.
# The argument "-" reads the position from standard input.
board three '.../.../...'
board two '../..'
board bad-previous '.../.Q./...'
printf '%s\n' "$(printf '%026d' 0 | tr 0 .)" > "$work/row26"
for _ in $(seq 26); do cat "$work/row26"; done > "$work/big"
malformed=(
    # expected message part | arguments | standard input
    "<stdin>:2: ragged row|-|../."
    "<stdin>:3: ragged row|-|.../.../..../..."
    "<stdin>:1:2: unknown character 'Z'|-|.Z/.."
    "<stdin>:2:1: unknown character 'x'|-|../x."
    "empty position|-|"
    "empty position|-|//"
    "must be square|-|.../..."
    "larger than 25|big|"
    "previous position is 2x2 but the position is 3x3|--previous two three|"
    "bad-previous:2:2: unknown character 'Q'|--previous bad-previous three|"
    "unknown colour 'red'|--color red three|"
    "unknown colour 'bl'|--color bl three|"
    "unknown colour 'x1'|--color x1 three|"
    "unknown colour '3'|--color 3 three|"
    "--color needs a value|three --color|"
    "unknown option '--colour'|--colour X three|"
    "more than one position file|three two|"
    "cannot open missing.txt|missing.txt|"
    "cannot open missing.txt|--previous missing.txt three|"
    "cannot read .: Is a directory|.|"
)
for row in "${malformed[@]}"; do
    IFS='|' read -r message args input <<< "$row"
    # shellcheck disable=SC2086
    (cd "$work" && printf '%s' "$input" | tr / '\n' | "$tool" $args > out 2> err)
    check_refusal "$args <<< '$input'" "$message" $?
done

usage=$("$tool" --help) || fail "--help: exit status $?"
[[ $usage == usage:* ]] || fail "--help printed '$usage'"
check_version "$tool" mcts-move "$version"

finish
