#!/usr/bin/env bash
# Tests mcts-gtp against hostile streams: usage: gtp_streams_test.sh MCTS_GTP
#
# Lines far longer than any command under a limit on the address space, standard input that
# cannot be read, standard output that cannot be written. The program answers what it can read
# and ends normally, or it says on standard error what went wrong and ends with a non-zero
# status: never a quiet success with answers missing.
set -u

tool=$1
# shellcheck source=/dev/null
. "$(dirname "$0")/../shell_checks.sh"

# 200 MB of the byte $1 (an octal escape for tr), with no line feed.
huge() {
    head -c 200000000 /dev/zero | tr '\0' "$1"
}

# Runs the program on the standard input it is given with `prlimit --as=$1`; its output goes to
# $work/out and $work/err, and its status is echoed.
run_limited() {
    prlimit --as="$1" -- "$tool" > "$work/out" 2> "$work/err"
    echo $?
}

# Checks a run that must have answered everything: status $2 is 0, standard output equals $3
# (with printf's escapes), standard error is empty. $1 names the run.
check_answers() {
    local label=$1 status=$2
    printf '%b' "$3" > "$work/expected"
    [ "$status" -eq 0 ] || fail "$label: exit status $status ($(head -c 200 "$work/err"))"
    cmp -s "$work/out" "$work/expected" ||
        fail "$label: answered '$(head -c 200 "$work/out" | cat -A)', expected '$3'"
    [ -s "$work/err" ] && fail "$label: wrote to standard error: $(head -c 200 "$work/err")"
}

# Checks a run that must have stopped on an error: a non-zero status and one line on standard
# error naming the program. $1 names the run.
check_error() {
    local label=$1 status=$2
    [ "$status" -ne 0 ] || fail "$label: exit status 0 ($(head -c 200 "$work/out" | cat -A))"
    [ "$(wc -l < "$work/err")" -eq 1 ] && grep -q '^mcts-gtp: ' "$work/err" ||
        fail "$label: standard error held '$(head -c 200 "$work/err")', expected one line"
}

limit=$((64 << 20))
if ! command -v prlimit > /dev/null; then
    echo "prlimit is not installed: the memory checks are skipped"
elif [ "$(printf 'name\n' | prlimit --as=$limit -- "$tool" 2> /dev/null)" != "= mcts_ai" ]; then
    # A sanitizer's shadow memory, for one, cannot live in 64 MiB.
    echo "mcts-gtp cannot start within $limit bytes of address space: the memory checks are skipped"
else
    # A line longer than the memory allowed, alone and without a line feed, is one syntax error.
    status=$(huge x | run_limited $limit)
    check_answers "200 MB line" "$status" '? syntax error\n\n'

    # Lines longer than the memory allowed, between commands: each is one response with its id,
    # and the commands after them are still read. A comment, control characters and runs of
    # spaces are nothing, whatever their length.
    status=$({
        printf 'name\n7 play b '
        huge x
        printf '\n8 name # '
        huge '#'
        printf '\n'
        huge '\000'
        printf '9 name\n'
        huge ' '
        printf 'version x\n10 boardsize 9 '
        huge '\t'
        printf '\nname\n'
    } | run_limited $limit)
    check_answers "200 MB lines between commands" "$status" \
        '= mcts_ai\n\n?7 syntax error\n\n=8 mcts_ai\n\n=9 mcts_ai\n\n? syntax error\n\n=10 \n\n= mcts_ai\n\n'

    # From the least memory the program starts in up to plenty, a session with a long line and
    # a search is answered in full, or it ends with an error on standard error: exhausted memory
    # is never a quiet success.
    answered=0
    for megabytes in 8 10 12 16 20 24 32 48 64 96 128; do
        status=$({
            printf 'boardsize 5\n'
            head -c 16000000 /dev/zero | tr '\0' x
            printf '\ngenmove b\nname\n'
        } | run_limited $((megabytes << 20)))
        if [ "$status" -eq 0 ] && [ ! -s "$work/err" ]; then
            grep -q '^= mcts_ai$' "$work/out" || fail "$megabytes MiB: status 0 without the last answer"
            answered=$((answered + 1))
        elif [ -s "$work/err" ] && [ "$status" -ne 0 ]; then
            :
        else
            fail "$megabytes MiB: status $status, standard error '$(head -c 200 "$work/err")'"
        fi
    done
    [ "$answered" -gt 0 ] || fail "no limit up to 128 MiB answered the session"
fi

# Standard input that cannot be read (a directory, a closed descriptor) is an error, not the end
# of input.
status=$("$tool" < / > "$work/out" 2> "$work/err"; echo $?)
check_error "a directory as standard input" "$status"
status=$("$tool" <&- > "$work/out" 2> "$work/err"; echo $?)
check_error "closed standard input" "$status"

# Standard output that cannot be written: closed, or a full device. The failed write is one line
# on standard error, "cannot write standard output", and status 1.
write_failures=(
    # label | redirection of standard output
    "closed standard output|>&-"
    "a full device as standard output|>/dev/full"
)
for row in "${write_failures[@]}"; do
    label=${row%%|*}
    redirection=${row#*|}
    status=$(printf 'name\nname\n' | eval "\"\$tool\" $redirection 2> \"\$work/err\""; echo $?)
    check_error "$label" "$status"
    grep -q 'cannot write standard output' "$work/err" || fail "$label: message '$(cat "$work/err")'"
    status=$(eval "\"\$tool\" --help $redirection 2> \"\$work/err\""; echo $?)
    check_error "--help, $label" "$status"
done

# A reader that closes its end of the pipe: the default SIGPIPE ends the program, as it ends any
# filter; with SIGPIPE ignored, as some parents leave it, the broken pipe is a write error. Either
# way the status is not 0, and the program does not read on answering nobody.
yes name | head -n 200000 | "$tool" 2> "$work/err" | head -c 1 > /dev/null
status=${PIPESTATUS[2]}
[ "$status" -ne 0 ] || fail "closed pipe: exit status 0"
(
    trap '' PIPE
    yes name | head -n 200000 | "$tool" 2> "$work/err" | head -c 1 > /dev/null
    exit "${PIPESTATUS[2]}"
)
check_error "closed pipe with SIGPIPE ignored" $?
grep -q 'cannot write standard output: Broken pipe' "$work/err" ||
    fail "closed pipe with SIGPIPE ignored: message '$(cat "$work/err")'"

# A record past the file-size limit: the write fails, printsgf says so, and the session goes on;
# the limit's signal must not end the program. Standard output is a pipe, which no file-size
# limit applies to.
(
    ulimit -f 1
    {
        for _ in $(seq 300); do printf 'play b pass\nplay w pass\n'; done
        printf 'printsgf %s\nname\n' "$work/big.sgf"
    } | "$tool" 2> "$work/err"
    echo $? > "$work/status"
) | tail -n 4 > "$work/out"
check_answers "printsgf past the file-size limit" "$(cat "$work/status")" \
    '? cannot write file\n\n= mcts_ai\n\n'

finish
echo "mcts-gtp streams: all checks passed"
