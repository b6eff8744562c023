#!/usr/bin/env bash
# Builds everything and runs every test, headless: the Linux build (preset dev, in
# build-dev), with --sanitize the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (preset asan, the package test aside), then the Windows builds
# (x64 and x86, cross-compiled, their tests under wine). Every suite runs even when another
# failed; the end says how each went, with what each left out and why, and the status is 1
# when any failed. A line at least every 30 s, whatever runs. The first Ctrl+C ends it all
# within seconds, everything it made removed (its temporary files go to a folder of its
# own), and the summary says so. --linux leaves out the Windows builds.
#   test.sh [--sanitize] [--linux]
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/steps.sh"
suites=(dev)
groups=(build test package)
windows=1
for option in "$@"; do
    case $option in
    --sanitize) suites+=(asan) ;;
    --linux) windows=0 ;;
    *) echo "test.sh: unknown option '$option' (--sanitize, --linux)" >&2; exit 2 ;;
    esac
done
if [ "$windows" -eq 1 ]; then
    suites+=(windows-x64 windows-x86)
    groups+=(windows)
fi
step "packages" bash "$top/scripts/deps.sh" "${groups[@]}" || exit 1
cd "$top" || exit 1

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# As /tmp is: the tests' other users (setpriv) make and reach files there too.
export TMPDIR=$logs/tmp
chmod 0711 "$logs"
mkdir -m 1777 "$TMPDIR"
started=$SECONDS
summary=()
failed=0

# What the tests of a run left out, from ctest's log of their output: a line for each test
# that skipped any, Qt Test's and GoogleTest's cases counted by reason, the scripts' lines
# ("SKIP: why", "what: SKIP: why") as they are.
skipped_parts() {
    awk '
        function note(test, text) {
            if (!(test in named)) { named[test] = 1; tests[++count] = test }
            if (!((test, text) in seen)) { seen[test, text] = 1; texts[test] = texts[test] SUBSEP text }
        }
        function reason(test, text) {
            note(test, "")
            cases[test]++
            if (!((test, text) in why)) reasons[test] = reasons[test] SUBSEP text
            why[test, text]++
        }
        /^[0-9]+\/[0-9]+ Testing: / { test = $3; next }
        /^SKIP   : / { text = $0; sub(/^SKIP   : [^(]*\(/, "", text); sub(/^[^)]*\) /, "", text); reason(test, text); next }
        /: Skipped$/ { if ((getline text) > 0) reason(test, text); next }
        /(^|: )SKIP[ :]/ { note(test, $0) }
        END {
            for (i = 1; i <= count; i++) {
                test = tests[i]
                if (cases[test]) {
                    n = split(substr(reasons[test], 2), list, SUBSEP)
                    line = ""
                    for (j = 1; j <= n; j++) line = line (j > 1 ? "; " : "") list[j] " (" why[test, list[j]] ")"
                    printf "%s: %d case%s skipped: %s\n", test, cases[test], cases[test] == 1 ? "" : "s", line
                }
                n = split(substr(texts[test], 2), list, SUBSEP)
                for (j = 1; j <= n; j++) if (list[j] != "") printf "%s: %s\n", test, list[j]
            }
        }' "$1" 2>/dev/null
}

# After the first Ctrl+C, once every process it started has ended.
on_interrupt() {
    summary+=("${preset:-packages}: INTERRUPTED")
    echo
    echo "Summary ($((SECONDS - started)) s), interrupted:"
    printf '  %s\n' "${summary[@]}"
    rm -rf "$logs"
}
for preset in "${suites[@]}"; do
    suite_started=$SECONDS
    log=$logs/$preset
    if ! step "$preset: configure" cmake --preset "$preset" >/dev/null ||
        ! step "$preset: build" cmake --build --preset "$preset"; then
        summary+=("$preset: FAILED to build")
        failed=1
        continue
    fi
    step_tests --preset "$preset" >"$logs/$preset.tests"
    status=0
    STEP_LOG=$log STEP_TESTS=$logs/$preset.tests step "$preset: tests" \
        ctest --preset "$preset" -j "$(nproc)" || status=$?
    # ctest ends with "N% tests passed, F tests failed out of T" and lists the skipped ones.
    total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
    failures=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of .*/\1/p' "$log" | tail -n 1)
    skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log")
    took=$((SECONDS - suite_started))
    if [ "$status" -eq 0 ] && [ -n "$total" ]; then
        summary+=("$preset: passed, $total tests ($skipped skipped), ${took} s")
    else
        failed=1
        names=$(awk '/^The following tests FAILED:/ { listed = 1; next }
            listed && /^[[:space:]]+[0-9]+ - / { sub(/^[[:space:]]+[0-9]+ - /, ""); sub(/ \([^()]*\)$/, ""); printf "%s ", $0; next }
            { listed = 0 }' "$log")
        summary+=("$preset: FAILED, ${failures:-?} of ${total:-?} tests failed (${names% }), ${took} s")
    fi
    while IFS= read -r part; do
        summary+=("  $part")
    done < <(skipped_parts "build-$preset/Testing/Temporary/LastTest.log")
done

echo
echo "Summary ($((SECONDS - started)) s):"
printf '  %s\n' "${summary[@]}"
exit "$failed"
