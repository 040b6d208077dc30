#!/usr/bin/env bash
# Tests the numbers and names mcts-gtp reads from its command line: usage:
# gtp_command_line_test.sh MCTS_GTP
#
# --resign-margin takes what komi takes, at least 0: a plain decimal, an exponent allowed, with
# at most one decimal; and a refused argument comes back in the message with its control bytes
# shown as \xNN, never written to the terminal as they are.
set -u

tool=$1
# shellcheck source=/dev/null
. "$(dirname "$0")/../shell_checks.sh"

# Margins taken: the program starts and ends normally on an empty input.
for margin in 0 5 2.5 +3 10.0 .5 1e1 -0; do
    "$tool" --resign-margin "$margin" < /dev/null > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "--resign-margin $margin: exit status $status"
    [ -s "$work/err" ] && fail "--resign-margin $margin: wrote '$(cat "$work/err")'"
done

# Margins refused, and how the message shows them.
refused=(
    # value | as the message shows it
    "-1|-1"
    "2.25|2.25"
    "1e-7|1e-7"
    "+-1|+-1"
    "0x10|0x10"
    "inf|inf"
    "nan|nan"
    "5x|5x"
    " 5| 5"
    "|"
    $'\033[2J|\\x1b[2J'
    $'5\a|5\\x07'
)
for row in "${refused[@]}"; do
    value=${row%%|*}
    shown=${row#*|}
    "$tool" --resign-margin "$value" < /dev/null > "$work/out" 2> "$work/err"
    status=$?
    check_refusal "$(printf -- '--resign-margin %q' "$value")" \
        "--resign-margin needs a number of points, at least 0 and with at most one decimal, not '$shown'" "$status"
    LC_ALL=C grep -q '[[:cntrl:]]' <(tr -d '\n' < "$work/err") &&
        fail "$(printf '%q' "$value"): a control byte reached standard error"
done

"$tool" $'--\033]0;x\a' < /dev/null > "$work/out" 2> "$work/err"
check_refusal "an option with control bytes" "unknown option '--\\x1b]0;x\\x07'" $?

finish
echo "mcts-gtp command line: all checks passed"
