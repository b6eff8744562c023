# What the end-to-end scripts share, sourced by them: steps and their log, polling,
# stopping what they started, screenshots, an X server of their own, and the end.
#
# The script sets E2E_NAME (the prefix of its log lines) and TMP (its folder), and
# defines fail(), which reports and exits; POLL_INTERVAL (seconds) paces poll. However the
# script ends (its exit, a signal, the time limit), the processes whose numbers are in the
# variables named in STOPPED_AT_END end, in that order, then whatever `at_end` does if the
# script defines it, then the X server; then its folder goes.

. "$(dirname -- "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
STEP="setting up"
SHOT_NO=0
POLL_INTERVAL=${POLL_INTERVAL:-0.05}

log() { printf '%s: %s\n' "$E2E_NAME" "$*"; }

step() {
    STEP=$*
    log "$STEP"
}

# Polls a command until it succeeds; false after the limit (seconds).
poll() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep "$POLL_INTERVAL"
    done
}

# True once the process has ended (gone, or a zombie waiting to be reaped).
exited() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [[ ${stat:0:1} == Z ]]
}

# Stops a process we started: politely first, then for good, each wait bounded.
stop_process() {
    local pid=$1 i
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null
    for ((i = 0; i < 30; i++)); do
        exited "$pid" && break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

STOPPED_AT_END=()

e2e_end() {
    local status=$? name
    trap - EXIT INT TERM HUP
    for name in "${STOPPED_AT_END[@]}"; do
        stop_process "${!name}"
    done
    if declare -F at_end >/dev/null; then at_end; fi
    stop_process "$XVFB_PID"
    rm -rf -- "$TMP"
    exit "$status"
}
trap e2e_end EXIT
trap 'log "interrupted during: $STEP"; exit 1' INT TERM HUP

# A picture of the whole screen, kept in OVRESTAL_E2E_SHOTS when that is set.
screenshot() {
    SHOT_NO=$((SHOT_NO + 1))
    local file
    file=$(printf '%s/%02d-%s.png' "$TMP" "$SHOT_NO" "$1")
    timeout 20 import -window root "$file" 2>/dev/null || { log "(screenshot $1 failed)"; return 0; }
    if [[ -n ${OVRESTAL_E2E_SHOTS:-} ]]; then
        mkdir -p -- "$OVRESTAL_E2E_SHOTS" && cp -- "$file" "$OVRESTAL_E2E_SHOTS/"
    fi
}

# An Xvfb of the script's own on a free display; sets and exports DISPLAY.
start_xvfb() {
    step "starting Xvfb"
    xvfb_start "$TMP" 1024x768x24 2>"$TMP/xvfb.error" || fail "$(cat "$TMP/xvfb.error")"
    log "display $DISPLAY"
}
