#!/usr/bin/env bash
# Tests the command line of the mcts-play program and its game through standard input: usage:
# mcts_play_test.sh MCTS_PLAY MCTS_GTP (whose version mcts-play must print)
#
# Each game reads an empty standard input, so it ends at the first prompt (after the engine's
# opening move when the person plays white); the first line names the options it took.
set -u

tool=$1
gtp=$2
# shellcheck source=/dev/null
. "$(dirname "$0")/../shell_checks.sh"

# Options that start a game, and the opening line it must print.
games=(
    # first line | arguments
    "You play Black (X) on 9x9, komi 7.|"
    "You play Black (X) on 13x13, komi 6.5.|--size 13 --komi 6.5"
    "You play Black (X) on 1x1, komi 0.|--size 1 --komi 0"
    "You play Black (X) on 25x25, komi 7.|--size 25"
    "You play Black (X) on 9x9, komi 1000000.|--komi 1000000"
    "You play Black (X) on 9x9, komi -1000000.|--komi -1e6"
    "You play Black (X) on 9x9, komi 7.5.|--komi 7.50"
    "You play Black (X) on 9x9, komi -0.5.|--komi -.5"
    "You play Black (X) on 9x9, komi 0.1.|--komi +0.1"
    "You play Black (X) on 9x9, komi 0.|--komi -0"
    "You play White (O) on 9x9, komi 7.|--color white --level 0"
    "You play White (O) on 9x9, komi 7.|--color W --playouts 200"
    "You play White (O) on 13x13, komi 5.5.|--size=13 --komi=5.5 --color=w --level=1"
    "You play White (O) on 9x9, komi 7.|--color white --level=0 --seed 3 --threads=2"
    "You play White (O) on 9x9, komi 7.|--color white --seconds=0.05 --playouts 100000"
    "You play Black (X) on 9x9, komi 7.|--level 10 --seed=18446744073709551615"
    "You play Black (X) on 9x9, komi 7.|--colour b"
    "You play Black (X) on 9x9, komi 7.|--color BLACK"
    "You play Black (X) on 9x9, komi 7.|--colour=b --playouts=50 --handicap=0"
    "You play Black (X) on 9x9, komi 7, handicap 2.|--handicap 2 --level 1"
    "You play White (O) on 19x19, komi 0.5, handicap 9.|--size=19 --handicap=9 --komi 0.5 --color w"
    "You play Black (X) on 8x8, komi 7, handicap 4.|--size 8 --handicap 4 --level=1"
    "You play White (O) on 7x7, komi 7, handicap 3.|--handicap 3 --size 7 --color white"
)
for row in "${games[@]}"; do
    expected=${row%%|*}
    args=${row#*|}
    # Word splitting of $args is wanted: it holds the options.
    # shellcheck disable=SC2086
    "$tool" $args < /dev/null > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "$args: exit status $status"
    [ "$(head -n 1 "$work/out")" = "$expected Type 'help' for the commands." ] ||
        fail "$args: began '$(head -n 1 "$work/out")', expected '$expected ...'"
    grep -q "End of input" "$work/out" || fail "$args: the game did not end at the end of input"
    [ -s "$work/err" ] && fail "$args: wrote to standard error: $(head -n 3 "$work/err")"
done

# Refused command lines: exit status 2, no game, one line naming the problem.
refused=(
    # message part | arguments
    "komi must be a number from -1000000 to 1000000, not '1000000.5'|--komi 1000000.5"
    "komi must be a number from -1000000 to 1000000, not '-1e7'|--komi -1e7"
    "not 'nan'|--komi nan"
    "not 'inf'|--komi inf"
    "not '6.5x'|--komi 6.5x"
    "with at most one decimal, not '6.25'|--komi 6.25"
    "not '1e-7'|--komi 1e-7"
    "not '+-1'|--komi +-1"
    "not '0x10'|--komi 0x10"
    "not '0x1p3'|--komi 0x1p3"
    "not 'infinity'|--komi infinity"
    "board size must be 1 to 25, not '+9'|--size +9"
    "board size must be 1 to 25, not '0x9'|--size 0x9"
    "board size must be 1 to 25, not '26'|--size 26"
    "board size must be 1 to 25, not '0'|--size 0"
    "colour must be black or white, not 'red'|--color red"
    "--komi needs a value|--komi"
    "--komi needs a value|--size 9 --komi"
    "unknown option '--bogus'|--bogus"
    "unknown option '--bogus=1'|--bogus=1"
    "board size must be 1 to 25, not ''|--size="
    "level must be 0 to 10|--level 11"
    "--level needs a whole number, not 'five'|--level=five"
    "--level needs a value|--level"
    "--playouts needs a whole number of playouts, not '-1'|--playouts -1"
    "--seconds needs a number of seconds, at least 0, not 'inf'|--seconds=inf"
    "seconds must be a number from 0 to 1000000|--seconds 2e6"
    "threads must be 1 to 64|--threads 0"
    "--seed needs a whole number from 0 to 18446744073709551615, not '-3'|--seed -3"
    "handicap must be 0 (none) or 2 to 9 on 9x9, not 10|--handicap 10"
    "handicap must be 0 (none) or 2 to 9 on 9x9, not 1|--handicap=1"
    "handicap must be 0 (none) or 2 to 4 on 8x8, not 5|--handicap 5 --size 8"
    "no handicap on 5x5 (from 7x7 up), not 2|--size=5 --handicap=2"
    "--handicap needs a whole number of stones, not '-2'|--handicap -2"
    "--handicap needs a whole number of stones, not '99999999999'|--handicap 99999999999"
    "--handicap needs a value|--handicap"
    "--load needs a value|--load"
    "--sgf-out needs a value|--sgf-out"
    "--sgf-out needs a file name|--sgf-out="
    "so --size cannot go with it|--load game.sgf --size 9"
    "so --komi cannot go with it|--komi=6.5 --load=game.sgf"
    "so --handicap cannot go with it|--handicap 2 --load game.sgf"
    "cannot read 'no-such-file.sgf': No such file or directory|--load=no-such-file.sgf"
    "cannot read '/': Is a directory|--load /"
)
for row in "${refused[@]}"; do
    message=${row%%|*}
    args=${row#*|}
    # shellcheck disable=SC2086
    "$tool" $args < /dev/null > "$work/out" 2> "$work/err"
    check_refusal "$args" "$message" $?
done

# A line longer than the memory allowed is one entry not understood, and the game goes on; this
# needs prlimit, and a build that can start within 64 MiB (a sanitizer's cannot).
limit=$((64 << 20))
if command -v prlimit > /dev/null &&
    prlimit --as=$limit -- "$tool" < /dev/null > /dev/null 2>&1; then
    {
        head -c 200000000 /dev/zero | tr '\0' x
        printf '\nquit\ny\n'
    } | prlimit --as=$limit -- "$tool" > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "200 MB line: exit status $status ($(head -c 200 "$work/err"))"
    grep -q "Not understood: 'xxxx" "$work/out" || fail "200 MB line: no 'Not understood'"
    grep -q "Game left unfinished." "$work/out" || fail "200 MB line: quit after it was not read"
    [ -s "$work/err" ] && fail "200 MB line: wrote to standard error: $(head -c 200 "$work/err")"
else
    echo "prlimit is missing or mcts-play cannot start within $limit bytes: the memory check is skipped"
fi

# Standard input that cannot be read is an error on standard error, not the end of the game.
"$tool" < / > "$work/out" 2> "$work/err"
status=$?
[ "$status" -ne 0 ] || fail "a directory as standard input: exit status 0"
[ "$(wc -l < "$work/err")" -eq 1 ] && grep -q '^mcts-play: ' "$work/err" ||
    fail "a directory as standard input: standard error held '$(cat "$work/err")'"

# Standard output that cannot be written (closed, a full device, a pipe whose reader has gone) is
# one line on standard error and a status other than 0; a game that cannot be seen is not played
# on.
write_failures=(
    # label | redirection of standard output
    "closed standard output|>&-"
    "a full device as standard output|>/dev/full"
)
for row in "${write_failures[@]}"; do
    label=${row%%|*}
    redirection=${row#*|}
    for args in "" "--help"; do
        eval "\"\$tool\" $args < /dev/null $redirection 2> \"\$work/err\""
        status=$?
        [ "$status" -ne 0 ] || fail "$label $args: exit status 0"
        [ "$(wc -l < "$work/err")" -eq 1 ] && grep -q '^mcts-play: .*standard output' "$work/err" ||
            fail "$label $args: standard error held '$(cat "$work/err")'"
    done
done
(
    trap '' PIPE
    yes score | head -n 200000 | "$tool" 2> "$work/err" | head -c 1 > /dev/null
    exit "${PIPESTATUS[2]}"
)
status=$?
[ "$status" -ne 0 ] || fail "closed pipe with SIGPIPE ignored: exit status 0"
grep -q 'cannot write standard output: Broken pipe' "$work/err" ||
    fail "closed pipe with SIGPIPE ignored: message '$(cat "$work/err")'"
yes score | head -n 200000 | "$tool" 2> /dev/null | head -c 1 > /dev/null
[ "${PIPESTATUS[2]}" -ne 0 ] || fail "closed pipe: exit status 0"

# Values that hold no space are split off the table above; these do, or hold control bytes, which
# the message shows as \xNN and never writes as they are.
refused_values=(
    # message part | option | value
    "not ' 6.5'|--komi| 6.5"
    "not '6.5 '|--komi|6.5 "
    "not ' 9'|--size| 9"
    "not '\\x1b[2J'|--komi|"$'\033'"[2J"
    "not 'bl\\x07ack'|--color|bl"$'\a'"ack"
    "unknown option '--\\x1b]0;x\\x07'|"$'--\033]0;x\a'"|"
)
for row in "${refused_values[@]}"; do
    message=${row%%|*}
    rest=${row#*|}
    option=${rest%%|*}
    value=${rest#*|}
    if [ -n "$value" ]; then
        "$tool" "$option" "$value" < /dev/null > "$work/out" 2> "$work/err"
    else
        "$tool" "$option" < /dev/null > "$work/out" 2> "$work/err"
    fi
    status=$?
    check_refusal "$(printf '%q %q' "$option" "$value")" "$message" "$status"
    LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' < "$work/err") &&
        fail "$(printf '%q' "$value"): a control byte reached standard error"
done

# A seed makes a one-thread game repeat: the engine, playing black against a person who only
# passes, plays the same game twice; another seed plays another.
seeded_game() {
    printf 'pass\npass\npass\npass\n' | "$tool" --color white --level 1 "$@"
}
seeded_game --seed 8 > "$work/seeded1.out" 2>&1
seeded_game --seed=8 --threads=1 > "$work/seeded2.out" 2>&1
grep -q '^Move 1: Black [A-HJ][1-9]$' "$work/seeded1.out" || fail "seeded game: no engine move"
cmp -s "$work/seeded1.out" "$work/seeded2.out" || fail "seed 8: two games differ"
games=$(for seed in 1 2 3; do seeded_game --seed "$seed" | grep '^Move [0-9]*: Black' | tr '\n' ' '
    echo; done | sort -u | wc -l)
[ "$games" -gt 1 ] || fail "seeds 1, 2 and 3 played the same game"

usage=$("$tool" --help) || fail "--help: exit status $?"
[[ $usage == usage:* ]] || fail "--help printed '$usage'"
for option in "--level N" "--handicap N" "--load FILE" "--version" "--size N" "--seed S" \
    "--resign-below W"; do
    grep -qF -- "  $option " <<< "$usage" || fail "--help does not describe $option"
done

# --version prints the version mcts-gtp's version command answers, and plays no game.
version=$(printf 'version\n' | "$gtp" | sed -n 's/^= //p')
[ -n "$version" ] || fail "mcts-gtp answered no version"
printed=$("$tool" --size 13 --version < /dev/null) || fail "--version: exit status $?"
[ "$printed" = "mcts-play $version" ] || fail "--version printed '$printed'"

# The game through standard input, at level 1 with a seed: each command and message once.
play() {
    "$tool" --level 1 --seed 4 "$@" 2> "$work/err"
}
session=(
    # input (printf format) | a line the output must hold (grep -E) | arguments
    'I5\nquit\ny\n|^Your move, Black \(X\): There is no column I: Go coordinates skip I, so that it is not confused with J, and the column after H is J\. This board.s columns are A to J\.$|'
    'hint\nquit\ny\n|The engine suggests [A-HJ][1-9] for Black \(X\)\.$|'
    'score\nquit\ny\n|^Result: W\+7$|'
    'score\nquit\ny\n|^White \(O\): 0 stones \+ 0 points of territory \+ komi 7 = 7$|'
    'resign\n\n|^Your move, Black \(X\): Black \(X\) resigns: White \(O\) wins \(W\+R\)\.$|'
    'resign\n\n|^Save the game\? Type a file name, or press Enter to skip: The game is not saved\.$|'
    'quit\nn\nquit\ny\n|^Your move, Black \(X\): Quit this game\? \(y/n\) The game goes on\.$|'
    'quit\nn\nquit\ny\n|Quit this game\? \(y/n\) Game left unfinished\.$|'
    'quit\n|Quit this game\? \(y/n\) $|'
    'exit\nY\n|Game left unfinished\.$|'
    '\033[A\033OB\033[1;2D\nD4\nquit\ny\n|^Your move, Black \(X\): Your move, Black \(X\): Move 1: Black D4$|'
    'save /nonexistent-folder/g.sgf\nD4\nquit\ny\n|Could not save to ./nonexistent-folder/g\.sgf.: No such file or directory\. The game goes on\.$|'
    'D4\nquit\ny\n|^Move 2: White [A-HJ][1-9]$|'
    'D4\nquit\ny\n|^Black \(X\) has captured 0 stones$|'
    'quit\ny\n|^ 5  \. \. \. \. \+ \. \. \. \.  5$|'
    'quit\ny\n|^16  \. \. \. [+X] \. \. \. \. \. \+ \. \. \. \. \. [+X] \. \. \.  16$|--size 19 --color white'
    'help\nquit\ny\n|^  save FILE  |'
)
for row in "${session[@]}"; do
    input=${row%%|*}
    rest=${row#*|}
    pattern=${rest%%|*}
    args=${rest#*|}
    # shellcheck disable=SC2059,SC2086
    printf "$input" | play $args > "$work/out"
    status=$?
    [ "$status" -eq 0 ] || fail "'$input': exit status $status"
    grep -qE -- "$pattern" "$work/out" || fail "'$input' $args: no line matching '$pattern'"
    grep -q "Not understood" "$work/out" && fail "'$input': an entry was not understood"
    [ -s "$work/err" ] && fail "'$input': wrote to standard error: $(head -n 3 "$work/err")"
done

# Answers the last board drawn in the file $1 before its first line holding $2, or its first
# board when $2 is empty: the lines from a line of column letters to the next such line.
board_of() {
    awk -v stop="$2" '
        stop != "" && index($0, stop) { exit }
        /^    A B/ { if (inside) { board = board $0 "\n"; inside = 0; last = board;
                                   if (stop == "") { exit } } else { inside = 1; board = $0 "\n" }
                     next }
        inside { board = board $0 "\n" }
        END { printf "%s", last }' "$1"
}

# A game saved to a file whose name holds spaces, then resumed with --load: its board is the one
# saved, with the last move marked, and the same player to move; the engine plays on from it
# when it is the engine's turn.
saved="$work/a saved game.sgf"
printf 'D4\nE5\nsave %s\nquit\ny\n' "$saved" | play > "$work/before.out"
grep -qF "Saved the game (4 moves) to '$saved'." "$work/before.out" || fail "save: not saved"
board_of "$work/before.out" "Saved the game" > "$work/before.board"
[ -s "$work/before.board" ] || fail "save: no board before the save"
play --load "$saved" < /dev/null > "$work/after.out"
[ "$?" -eq 0 ] || fail "--load: exit status $?"
grep -q "^The game resumes after move 4\.$" "$work/after.out" || fail "--load: no resume line"
board_of "$work/after.out" "" > "$work/after.board"
cmp -s "$work/before.board" "$work/after.board" ||
    fail "--load: the board differs: $(diff "$work/before.board" "$work/after.board")"
grep -q "^Move 5" "$work/after.out" && fail "--load: the engine moved for the person"
play "--load=$saved" --color white < /dev/null > "$work/white.out"
grep -q "^Move 5: Black [A-HJ][1-9]$" "$work/white.out" || fail "--load as white: no engine move 5"

# A finished game is offered to be saved: on 1x1, where no stone is legal, the engine passes back
# at once, and the count shows; a resigned game holds its moves. Each record reads back with
# --load, the result in it.
finished=(
    # input (printf format, %s the file) | result | moves | a row of the board read back | args
    'pass\n%s\n|W+0.5|2|^ 1  \.  1$|--size 1 --komi 0.5'
    'D4\nresign\n%s\n|W+R|2|^ 4  \. \. \. X |'
)
record="$work/finished game.sgf"
for row in "${finished[@]}"; do
    IFS='|' read -r input result moves board_row args <<< "$row"
    rm -f "$record"
    # shellcheck disable=SC2059,SC2086
    printf "$input" "$record" | play $args > "$work/out"
    [ "$?" -eq 0 ] || fail "'$input' $args: exit status $?"
    grep -qF "Save the game? Type a file name, or press Enter to skip: Saved the game ($moves moves) to '$record'." \
        "$work/out" || fail "'$input' $args: not saved at the prompt: $(tail -n 3 "$work/out")"
    grep -qF "RE[$result]" "$record" || fail "'$input' $args: the record has no RE[$result]"
    # shellcheck disable=SC2086
    play --load "$record" < /dev/null > "$work/loaded.out"
    grep -q "^The game resumes after move $moves\.$" "$work/loaded.out" ||
        fail "'$input' $args: the saved record does not read back"
    # The slots of the last move's marker are read as spaces.
    tr '()' '  ' < "$work/loaded.out" | grep -qE -- "$board_row" ||
        fail "'$input' $args: the board read back has no row matching '$board_row'"
done

# --sgf-out saves the game however it ends, and asks nothing: a game left with quit, and a
# finished one whose next line is not read; a file it cannot write is status 1 and one line on
# standard error.
out_file="$work/out game.sgf"
printf 'D4\nquit\ny\n' | play --sgf-out "$out_file" > "$work/out"
[ "$?" -eq 0 ] || fail "--sgf-out, quit: exit status $?"
grep -qF "Saved the game (2 moves) to '$out_file'." "$work/out" || fail "--sgf-out, quit: not saved"
play --load "$out_file" < /dev/null | grep -q "^The game resumes after move 2\.$" ||
    fail "--sgf-out, quit: the record does not read back"
printf 'pass\nD4\n' | play --size 1 --komi 0.5 "--sgf-out=$out_file" > "$work/out"
grep -qF "Saved the game (2 moves) to '$out_file'." "$work/out" || fail "--sgf-out, finished: not saved"
grep -q "Save the game?" "$work/out" && fail "--sgf-out, finished: the prompt was shown"
grep -qF "RE[W+0.5]" "$out_file" || fail "--sgf-out, finished: the record has no RE[W+0.5]"
printf 'pass\n' | play --size 1 --sgf-out /nonexistent-folder/g.sgf > "$work/out"
status=$?
[ "$status" -eq 1 ] || fail "--sgf-out to a missing folder: exit status $status"
[ "$(wc -l < "$work/err")" -eq 1 ] && grep -q "^mcts-play: the game was not saved to '/nonexistent-folder/g.sgf'$" "$work/err" ||
    fail "--sgf-out to a missing folder: standard error held '$(cat "$work/err")'"
grep -q "Could not save to '/nonexistent-folder/g.sgf': No such file or directory\.$" "$work/out" ||
    fail "--sgf-out to a missing folder: the reason was not shown"

# A lost game for the engine, playing black on white's board but a strip it cannot live in: by
# default it plays two stones, then resigns at its third move, which ends the game with the
# result; with --resign-below 0 it plays a third stone. --sgf-out keeps the finished game's save
# prompt from reading the next line as a file name. The person's moves fill white's own eyes.
printf '(;FF[4]GM[1]SZ[7]KM[0.5]AW[ba][da][fa][ab][bb][cb][db][eb][fb][gb][ae][be][ce][de][ee][fe][ge][bf][df][ff][dg])' \
    > "$work/lost.sgf"
for args in "" "--resign-below 0"; do
    # shellcheck disable=SC2086
    printf 'A7\nC7\nquit\ny\n' |
        "$tool" --load "$work/lost.sgf" --color white --playouts 2000 --seed 5 \
            --sgf-out "$work/lost-saved.sgf" $args > "$work/lost.out"
    status=$?
    [ "$status" -eq 0 ] || fail "lost game $args: exit status $status"
    stones=$(grep -c '^Move [0-9]*: Black [A-HJ][1-7]$' "$work/lost.out")
    if [ -z "$args" ]; then
        [ "$stones" -eq 2 ] || fail "lost game: $stones engine moves before resigning, not 2"
        after=$(grep -x -A1 'Your move, White (O): Move 4: White C7' "$work/lost.out" | tail -n 1)
        [ "$after" = 'Black (X) resigns: White (O) wins (W+R).' ] ||
            fail "lost game: after move 4 came '$after', not the resignation"
        grep -q "Quit this game" "$work/lost.out" && fail "lost game: the game went on after it"
    else
        [ "$stones" -eq 3 ] || fail "lost game $args: $stones engine moves, not 3"
        grep -q "resigns" "$work/lost.out" && fail "lost game $args: the engine resigned"
    fi
done

# Files --load refuses: one line on standard error, status 2, no game.
printf '(;GM[1]SZ[9];B[dd];W[dd])' > "$work/illegal.sgf"
printf 'not a record' > "$work/text.sgf"
bad_records=(
    # message part | file
    "'$work/illegal.sgf' is not a game record it can read: line 1: |$work/illegal.sgf"
    "'$work/text.sgf' is not a game record it can read: line 1: |$work/text.sgf"
)
for row in "${bad_records[@]}"; do
    message=${row%%|*}
    file=${row#*|}
    "$tool" --load "$file" < /dev/null > "$work/out" 2> "$work/err"
    check_refusal "--load $file" "$message" $?
done

finish
