# Sourced by the long commands: runs a step with a line at least every 30 s. The step's own
# output passes as it comes; after 25 s without a line, one says how long the step has run
# and, while ctest runs, which tests are running and for how long (ctest shows a test's
# output only once it ends).
#   step LABEL COMMAND...   the command's status; its stdout and stderr go to stdout
# STEP_LOG=FILE keeps a copy of the output; STEP_TESTS=FILE names the tests by their
# command lines (lines "COMMAND<tab>NAME", as step_tests writes them).
#
# The first interrupt (Ctrl+C, or TERM or HUP) ends the whole command within seconds: every
# process it started gets TERM (whatever process group it is in; ten seconds later, KILL),
# then the sourcing script's `on_interrupt` runs if it has one, and the status is 130.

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

# Every process this shell started carries the mark in its environment (but those started
# with an environment of their own), so that one whose parent ended is still found.
STEP_MARK=$$.$RANDOM$RANDOM
export STEP_MARK

# This shell's descendants, and the processes that carry its mark, as "PID START" (START:
# the process's start time, so that a number taken again by another process is not mistaken
# for it).
step_descendants() {
    local marked
    marked=$(grep -lsxz "STEP_MARK=$STEP_MARK" /proc/[0-9]*/environ | cut -d / -f 3)
    ps -e -o pid=,ppid=,lstart= 2>/dev/null | awk -v top=$$ -v marked="$marked" '
        BEGIN { n = split(marked, list, "\n"); for (i = 1; i <= n; i++) mark[list[i]] = 1 }
        { parent[$1] = $2; start[$1] = $3 $4 $5 $6 $7 }
        END {
            for (pid in parent) {
                if (pid == top) continue
                if (pid in mark) { print pid, start[pid]; continue }
                for (p = parent[pid]; p != "" && p != 0 && p != 1; p = parent[p])
                    if (p == top) { print pid, start[pid]; break }
            }
        }'
}

# The processes in PIDS ("PID START" lines) that still run.
step_alive() {
    local pid start now
    while read -r pid start; do
        [ -n "$pid" ] || continue
        now=$(ps -o lstart= -p "$pid" 2>/dev/null | tr -d ' ') || continue
        [ -n "$now" ] && [ "$now" = "$start" ] && echo "$pid $start"
    done <<<"$1"
}

step_interrupted() {
    trap '' INT TERM HUP
    echo
    echo "Interrupted: ending what it started" >&2
    # Seen once, a process is followed even after its parent ended and left it to init.
    local seen alive i
    seen=$(step_descendants)
    [ -z "$seen" ] || kill -TERM $(cut -d ' ' -f 1 <<<"$seen") 2>/dev/null
    for ((i = 0; i < 50; i++)); do
        seen=$( (echo "$seen"; step_descendants) | sort -u)
        alive=$(step_alive "$seen")
        [ -n "$alive" ] || break
        sleep 0.2
    done
    if [ -n "$alive" ]; then
        kill -KILL $(cut -d ' ' -f 1 <<<"$alive") 2>/dev/null
        for ((i = 0; i < 10; i++)); do
            [ -n "$(step_alive "$alive")" ] || break
            sleep 0.2
        done
    fi
    [ -z "$STEP_STAMP" ] || rm -f "$STEP_STAMP" "$STEP_STAMP.status"
    if declare -F on_interrupt >/dev/null; then on_interrupt; fi
    exit 130
}
STEP_STAMP=
trap step_interrupted INT TERM HUP

step() {
    local label=$1
    shift
    local stamp started=$SECONDS status
    stamp=$(mktemp)
    STEP_STAMP=$stamp
    (
        # Ends with the step, or with the shell that ran it.
        # Its sleep holds none of the step's output open, once the watcher is gone.
        while sleep 5 >/dev/null 2>&1 && [ -e "$stamp" ] && kill -0 $$ 2>/dev/null; do
            [ $(($(date +%s) - $(stat -c %Y "$stamp"))) -ge 25 ] || continue
            echo "... $label: $((SECONDS - started)) s$(step_running)"
            : >"$stamp"
        done
    ) &
    local watcher=$!
    # The command's status, whatever errexit and pipefail say. In the background, so that
    # an interrupt is taken at once rather than when the command ends.
    { "$@" 2>&1 && echo 0 >"$stamp.status" || echo $? >"$stamp.status"; } |
        while IFS= read -r line || [ -n "$line" ]; do
            printf '%s\n' "$line"
            [ -z "${STEP_LOG:-}" ] || printf '%s\n' "$line" >>"$STEP_LOG"
            : >"$stamp"
        done &
    wait $!
    status=$(cat "$stamp.status")
    kill "$watcher" 2>/dev/null || true
    wait "$watcher" 2>/dev/null || true
    rm -f "$stamp" "$stamp.status"
    STEP_STAMP=
    return "$status"
}
