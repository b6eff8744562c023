# Sourced by the long commands: runs a step with a line at least every 30 s. The step's own
# output passes as it comes; after 25 s without a line, one says how long the step has run
# and, while ctest runs, which tests are running and for how long (ctest shows a test's
# output only once it ends).
#   step LABEL COMMAND...   the command's status; its stdout and stderr go to stdout
# STEP_LOG=FILE keeps a copy of the output; STEP_TESTS=FILE names the tests by their
# command lines (lines "COMMAND<tab>NAME", as step_tests writes them).

# The tests ctest would run with ARGS... (a preset, say), as lines "COMMAND<tab>NAME".
step_tests() {
    ctest "$@" -N -V 2>/dev/null | awk '
        / Test command: / { sub(/^[0-9]+: Test command: /, ""); gsub(/"/, ""); command = $0 }
        /^ +Test +#[0-9]+: / { sub(/^ +Test +#[0-9]+: /, ""); if (command != "") print command "\t" $0; command = "" }'
}

# The test whose command this process runs: the one all of whose arguments it has, its
# program by path or name (a script runs under its interpreter, or execs itself under
# timeout), the most of them if several.
step_test_named() {
    awk -F '\t' -v process="$1" '
        BEGIN { n = split(process, words, " "); for (i = 1; i <= n; i++) has[words[i]] = 1 }
        {
            count = split($1, arguments, " ")
            program = arguments[1]
            sub(/.*\//, "", program)
            matched = (arguments[1] in has) || (program in has)
            for (i = 2; i <= count; i++) if (!(arguments[i] in has)) matched = 0
            if (matched && count > best) { best = count; name = $2 }
        }
        END { if (name != "") print name }' "$STEP_TESTS"
}

# ", running: NAME (S s), ..." for the tests ctest runs below this shell, or nothing.
step_running() {
    local table pid ppid etimes comm
    table=$(ps -e -o pid=,ppid=,etimes=,comm=) || return 0
    # This shell's descendants, parents first.
    local -A below=([$$]=1)
    local changed=1
    while [ "$changed" -eq 1 ]; do
        changed=0
        while read -r pid ppid etimes comm; do
            if [ -n "${below[$ppid]:-}" ] && [ -z "${below[$pid]:-}" ]; then
                below[$pid]=1
                changed=1
            fi
        done <<<"$table"
    done
    local ctests=() running=()
    while read -r pid ppid etimes comm; do
        [ -n "${below[$pid]:-}" ] && [ "$comm" = ctest ] && ctests+=("$pid")
    done <<<"$table"
    [ ${#ctests[@]} -gt 0 ] || return 0
    local ctest command name
    while read -r pid ppid etimes comm; do
        for ctest in "${ctests[@]}"; do
            [ "$ppid" = "$ctest" ] || continue
            command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || continue
            command=${command% }
            name=
            [ -n "${STEP_TESTS:-}" ] && name=$(step_test_named "$command")
            [ -n "$name" ] || name=$comm
            running+=("$name ($etimes s)")
        done
    done <<<"$table"
    [ ${#running[@]} -gt 0 ] || return 0
    local IFS=,
    echo ", running:${running[*]/#/ }"
}

step() {
    local label=$1
    shift
    local stamp started=$SECONDS status
    stamp=$(mktemp)
    (
        # Ends with the step, or with the shell that ran it.
        while sleep 5 && [ -e "$stamp" ] && kill -0 $$ 2>/dev/null; do
            [ $(($(date +%s) - $(stat -c %Y "$stamp"))) -ge 25 ] || continue
            echo "... $label: $((SECONDS - started)) s$(step_running)"
            : >"$stamp"
        done
    ) &
    local watcher=$!
    # The command's status, whatever errexit and pipefail say.
    { "$@" 2>&1 && echo 0 >"$stamp.status" || echo $? >"$stamp.status"; } |
        while IFS= read -r line || [ -n "$line" ]; do
            printf '%s\n' "$line"
            [ -z "${STEP_LOG:-}" ] || printf '%s\n' "$line" >>"$STEP_LOG"
            : >"$stamp"
        done
    status=$(cat "$stamp.status")
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    rm -f "$stamp" "$stamp.status"
    return "$status"
}
