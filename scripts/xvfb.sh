# Sourced by every script that needs an X server: an Xvfb of the caller's own, on a display
# it picks itself among the free ones (-displayfd), so that runs side by side never meet and
# a desktop's own display is never used.
#   xvfb_start FOLDER [SCREEN]  starts it (SCREEN as Xvfb's -screen 0, default 1280x1024x24),
#                               waits until it serves (30 s at most), exports DISPLAY and
#                               sets XVFB_PID; else says why on stderr and returns 1. Its
#                               log is FOLDER/xvfb.log.
#   xvfb_stop                   ends it, which removes its lock and socket from /tmp

XVFB_PID=

xvfb_start() {
    local folder=$1 screen=${2:-1280x1024x24} i state
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$folder/display" \
        >"$folder/xvfb.log" 2>&1 </dev/null &
    XVFB_PID=$!
    for ((i = 0; i < 300; i++)); do
        # The number and a line break, once it serves.
        if [ "$(wc -l <"$folder/display")" -ge 1 ]; then
            DISPLAY=:$(head -n 1 "$folder/display")
            export DISPLAY
            return 0
        fi
        state=$(ps -o stat= -p "$XVFB_PID") && [[ $state != Z* ]] || break # it ended
        sleep 0.1
    done
    echo "Xvfb did not start: $(cat "$folder/xvfb.log")" >&2
    xvfb_stop
    return 1
}

xvfb_stop() {
    [ -n "$XVFB_PID" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}
