#!/usr/bin/env bash
# The built program's command line, as a user types it, with no display: an unknown long
# option is named on standard error and ends with status 2, as GNU programs do; Qt's own
# options, and the values of those that take one, pass on to Qt.
# Usage: commandline.sh PROGRAM
set -uo pipefail
program=$1
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each case: the arguments, the status, and what standard output and error say.
check() {
    local expected_status=$1 expected_out=$2 expected_err=$3
    shift 3
    local status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work" "$program" "$@" \
        >"$work/out" 2>"$work/err" </dev/null || status=$?
    if [ "$status" -ne "$expected_status" ] || [ "$(cat "$work/out")" != "$expected_out" ] ||
        [ "$(cat "$work/err")" != "$expected_err" ]; then
        echo "FAIL: Ovrestal $*: status $status (not $expected_status)" >&2
        echo "  stdout: $(cat "$work/out")" >&2
        echo "  stderr: $(cat "$work/err")" >&2
        failures=$((failures + 1))
    fi
}

version=$("$program" --version)
[[ $version == "Ovrestal "[0-9]* ]] || { echo "FAIL: --version prints '$version'" >&2; exit 1; }
unknown() {
    printf "%s: unknown option '%s'\nTry '%s --help' for more information." Ovrestal "$1" Ovrestal
}
check 2 '' "$(unknown --bogus)" --bogus
check 2 '' "$(unknown --versio)" --versio
check 2 '' "$(unknown --help=all)" --help=all
check 2 '' "$(unknown --bogus)" --reverse --bogus --version
check 2 '' "$(unknown --x)" some.daxo --x
check 0 "$version" '' --version
check 0 "$version" '' --style fusion --version
check 0 "$version" '' --style=fusion --version
check 0 "$version" '' -platform offscreen --version
check 0 "$version" '' --reverse --nograb --version
check 0 "$version" '' --qwindowtitle --bogus --version
check 0 "$version" '' -title --versio --version

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "command line: all cases passed"
