#!/usr/bin/env bash
# Tests the mcts-gtp program itself: usage: gtp_program_test.sh MCTS_GTP TEST_DIR
#
# The scripted session is compared byte for byte with its transcript. Its genmove commands are
# asked only where the rules force the answer (every empty point an own eye or a suicide), so
# the real engine's random choices cannot change it.
#
# A seed makes a one-thread game repeat: the same moves every run, at level 0 and in the tree
# search; other seeds give other games.
set -u

tool=$1
dir=$2
# shellcheck source=/dev/null
. "$(dirname "$0")/../shell_checks.sh"

# The session: framing, errors, forced genmoves, quit with lines after it; on level 0, the
# exact search.
"$tool" --level 0 < "$dir/gtp_session.in" > "$work/session.out" 2> "$work/session.err"
status=$?
[ "$status" -eq 0 ] || fail "session: exit status $status"
if ! cmp -s "$work/session.out" "$dir/gtp_session.expected"; then
    fail "session: output differs from the transcript"
    diff "$dir/gtp_session.expected" "$work/session.out" | head -40 >&2
fi
[ -s "$work/session.err" ] && fail "session: wrote to standard error: $(head -3 "$work/session.err")"

# The end of input, with no line feed after the last command, ends the program normally.
printf 'boardsize 9\nname' | "$tool" > "$work/eof.out"
status=$?
[ "$status" -eq 0 ] || fail "end of input: exit status $status"
[ "$(cat -A "$work/eof.out" | tr '\n' '|')" = '= $|$|= mcts_ai$|$|' ] ||
    fail "end of input: got $(cat -A "$work/eof.out")"
"$tool" < /dev/null > "$work/empty.out"
status=$?
[ "$status" -eq 0 ] && [ ! -s "$work/empty.out" ] || fail "empty input: status $status"

# A NUL byte is one more control character, removed before the command is read.
printf '3 na\0me\n' | "$tool" > "$work/nul.out"
[ "$(head -1 "$work/nul.out")" = "=3 mcts_ai" ] || fail "NUL byte: got $(cat -A "$work/nul.out")"

# A real genmove on an open board answers a vertex of an empty point and plays it.
printf 'boardsize 9\ngenmove b\nshowboard\n' | "$tool" > "$work/genmove.out"
move=$(sed -n 3p "$work/genmove.out")
[[ $move =~ ^=\ [A-HJ][1-9]$ ]] || fail "genmove: answer '$move'"
[ "$(grep -E "^ ?[0-9]+ " "$work/genmove.out" | grep -o X | wc -l)" -eq 1 ] || fail "genmove: the move is not on the board"

# Six moves of a 9x9 game, each side's answer to the other, under the options given.
seeded_game() {
    printf 'boardsize 9\n%s' "$(printf 'genmove b\ngenmove w\n%.0s' 1 2 3)" | "$tool" "$@"
}
for level in 0 1; do
    seeded_game --level "$level" --seed 41 --threads 1 > "$work/seeded1.out"
    seeded_game --level="$level" --seed=41 > "$work/seeded2.out"
    grep -q '^= [A-HJ][1-9]$' "$work/seeded1.out" || fail "level $level seeded: no move played"
    cmp -s "$work/seeded1.out" "$work/seeded2.out" ||
        fail "level $level, seed 41: two runs differ: $(tr '\n' ' ' < "$work/seeded1.out")" \
            "against $(tr '\n' ' ' < "$work/seeded2.out")"
    games=$(for seed in 1 2 3; do seeded_game --level "$level" --seed "$seed" | tr '\n' ' '; echo; done |
        sort -u | wc -l)
    [ "$games" -gt 1 ] || fail "level $level: seeds 1, 2 and 3 gave the same game"
done

# A lost game, white's stones all over the board but a strip black cannot live in: by default a
# strong level plays on at its first two moves and answers 'resign' at its third below a tenth
# of a chance; with --resign-below 0, or at a weak level, it plays a stone there. White's moves
# fill eyes of its own, which black can never have played.
printf '(;FF[4]GM[1]SZ[7]KM[0.5]AW[ba][da][fa][ab][bb][cb][db][eb][fb][gb][ae][be][ce][de][ee][fe][ge][bf][df][ff][dg])\n' \
    > "$work/lost.sgf"
lost_game() {
    printf 'loadsgf %s\ngenmove b\nplay w A7\ngenmove b\nplay w C7\ngenmove b\n' "$work/lost.sgf" |
        "$tool" --playouts 2000 --seed 5 "$@" | grep -v '^$' | sed -n '2p;4p;6p' | tr '\n' ' '
}
for args in "" "--level 9" "--resign-below 0.3"; do
    # shellcheck disable=SC2086
    answers=$(lost_game $args)
    [[ $answers =~ ^=\ [A-HJ][1-7]\ =\ [A-HJ][1-7]\ =\ resign\ $ ]] ||
        fail "lost game ${args:-by default}: answers '$answers', not two moves and 'resign'"
done
for args in "--resign-below 0" "--resign-below=0" "--level 3"; do
    # shellcheck disable=SC2086
    answers=$(lost_game $args)
    [[ $answers =~ ^(=\ [A-HJ][1-7]\ ){3}$ ]] ||
        fail "lost game $args: answers '$answers', not three moves"
done

"$tool" --help > "$work/help.out"
status=$?
[ "$status" -eq 0 ] || fail "--help: exit status $status"
grep -q '^usage: mcts-gtp' "$work/help.out" || fail "--help: no usage line"

"$tool" --bogus < /dev/null > "$work/bogus.out" 2> "$work/bogus.err"
status=$?
[ "$status" -eq 2 ] || fail "unknown option: exit status $status"
[ -s "$work/bogus.out" ] && fail "unknown option: wrote to standard output"
[ "$(wc -l < "$work/bogus.err")" -eq 1 ] && grep -q "unknown option '--bogus'" "$work/bogus.err" ||
    fail "unknown option: message $(cat "$work/bogus.err")"

finish
echo "mcts-gtp: all checks passed"
