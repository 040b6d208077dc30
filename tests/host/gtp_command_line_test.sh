#!/usr/bin/env bash
# Tests the numbers and names mcts-gtp reads from its command line: usage:
# gtp_command_line_test.sh MCTS_GTP VERSION
#
# --resign-margin takes what komi takes, at least 0: a plain decimal, an exponent allowed, with
# at most one decimal; the engine options take whole numbers (--seconds a plain number, and
# --resign-below a win rate from 0 to 1) within the engine's ranges; and a refused argument comes back in the message with its control bytes
# shown as \xNN, never written to the terminal as they are. --version names the program and the
# build's version.
set -u

tool=$1
version=$2
# shellcheck source=/dev/null
. "$(dirname "$0")/../shell_checks.sh"

# Margins and engine options taken, each as two arguments or joined by '=': the program starts
# and ends normally on an empty input.
taken=()
for margin in 0 5 2.5 +3 10.0 .5 1e1 -0; do
    taken+=("--resign-margin $margin")
done
taken+=("--resign-margin=2.5" "--level 0" "--level=10" "--playouts 500" "--playouts=1"
    "--seconds 0.5" "--seconds=2" "--seconds 1e3" "--threads 2" "--threads=64" "--seed 0"
    "--seed=18446744073709551615" "--level=3 --playouts 100 --seconds=1" "--resign-below 0"
    "--resign-below=0.25" "--resign-below 1" "--resign-below 1e-1" "--resign-below=.05")
for args in "${taken[@]}"; do
    # Word splitting of $args is wanted: it holds the options.
    # shellcheck disable=SC2086
    "$tool" $args < /dev/null > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "$args: exit status $status"
    [ -s "$work/err" ] && fail "$args: wrote '$(cat "$work/err")'"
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

# Engine options refused: a value of the wrong form, or settings the engine refuses.
refused_options=(
    # message | arguments
    "level must be 0 to 10|--level 11"
    "level must be 0 to 10|--level=99"
    "--level needs a whole number, not '-1'|--level=-1"
    "--level needs a whole number, not '3.5'|--level 3.5"
    "--level needs a whole number, not ''|--level="
    "--level needs a value|--level"
    "--level needs a whole number, not '99999999999'|--level 99999999999"
    "--playouts needs a whole number of playouts, not '-5'|--playouts -5"
    "--playouts needs a whole number of playouts, not '1e3'|--playouts=1e3"
    "--seconds needs a number of seconds, at least 0, not '-1'|--seconds -1"
    "--seconds needs a number of seconds, at least 0, not 'nan'|--seconds nan"
    "--seconds needs a number of seconds, at least 0, not '0x10'|--seconds=0x10"
    "seconds must be a number from 0 to 1000000|--seconds 1e7"
    "threads must be 1 to 64|--threads 0"
    "threads must be 1 to 64|--threads=65"
    "--seed needs a whole number from 0 to 18446744073709551615, not '18446744073709551616'|--seed 18446744073709551616"
    "--seed needs a whole number from 0 to 18446744073709551615, not '+1'|--seed=+1"
    "--resign-margin needs a value|--resign-margin"
    "--resign-below needs a win rate from 0 to 1 (0: never resign), not '-0.1'|--resign-below -0.1"
    "--resign-below needs a win rate from 0 to 1 (0: never resign), not '1.5'|--resign-below=1.5"
    "--resign-below needs a win rate from 0 to 1 (0: never resign), not 'nan'|--resign-below nan"
    "--resign-below needs a win rate from 0 to 1 (0: never resign), not '10%'|--resign-below 10%"
    "--resign-below needs a value|--resign-below"
    "unknown option '--levels=2'|--levels=2"
)
for row in "${refused_options[@]}"; do
    message=${row%%|*}
    args=${row#*|}
    # shellcheck disable=SC2086
    "$tool" $args < /dev/null > "$work/out" 2> "$work/err"
    check_refusal "$args" "$message" $?
done
"$tool" $'--seed=1\0332' < /dev/null > "$work/out" 2> "$work/err"
check_refusal "a seed with control bytes" "not '1\\x1b2'" $?

check_version "$tool" mcts-gtp "$version"

finish
echo "mcts-gtp command line: all checks passed"
