# The shell tests' common part, sourced by each: a scratch folder $work removed at exit, fail to
# count a failure, check_refusal for a refused command line, check_version for a program's
# --version, and finish to end with the tally.

failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Reports the failure $* and counts it.
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Checks a refused run whose exit status is $3 and whose output went to $work/out and
# $work/err: status 2, nothing on standard output, one line on standard error holding $2. $1
# names the run in the report.
check_refusal() {
    local label=$1 message=$2 status=$3
    [ "$status" -eq 2 ] || fail "$label: exit status $status, expected 2"
    [ -s "$work/out" ] && fail "$label: wrote '$(head -n 1 "$work/out")' to standard output"
    [ "$(wc -l < "$work/err")" -eq 1 ] || fail "$label: not one line on standard error"
    grep -qF -- "$message" "$work/err" || fail "$label: message '$(cat "$work/err")' lacks '$message'"
}

# Checks that the program $1 answers --version with exactly one line, "$2 $3" (its name and the
# build's version), on standard output, nothing on standard error and status 0; and that its
# --help mentions --version.
check_version() {
    local tool=$1 name=$2 version=$3 status
    "$tool" --version < /dev/null > "$work/out" 2> "$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "$name --version: exit status $status, expected 0"
    [ "$(cat "$work/out")" = "$name $version" ] && [ "$(wc -l < "$work/out")" -eq 1 ] ||
        fail "$name --version: wrote '$(cat "$work/out")', expected '$name $version'"
    [ -s "$work/err" ] && fail "$name --version: wrote '$(cat "$work/err")' to standard error"
    "$tool" --help < /dev/null 2>&1 | grep -q -- "--version" || fail "$name --help lacks --version"
}

# Ends the test: status 1 with the count when anything failed, else status 0.
finish() {
    if [ "$failures" -gt 0 ]; then
        echo "$failures failure(s)" >&2
        exit 1
    fi
}
