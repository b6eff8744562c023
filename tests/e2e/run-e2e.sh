#!/usr/bin/env bash
# End-to-end check of the built program: it runs in its own Xvfb (no window manager)
# and is driven by real keyboard and mouse events from xdotool, as a person would.
#
#   run-e2e.sh <path to the built Ovrestal> <its desktop entry>
#
# OVRESTAL_E2E_SHOTS=<folder>  keep the screenshots taken on the way (also on failure).
# OVRESTAL_E2E_LIMIT=<seconds> hard limit for the whole run (default 180).
# Exit status: 0 passed, 1 failed, 77 skipped (the tools or a fault cannot be staged here).

set -u -o pipefail

if [[ -z ${OVRESTAL_E2E_INNER:-} ]]; then
    # The hard limit: timeout signals the whole process group, the traps below clean up.
    export OVRESTAL_E2E_INNER=1
    exec timeout --kill-after=10 "${OVRESTAL_E2E_LIMIT:-180}" bash "$0" "$@" </dev/null
fi

if [[ -n ${OVRESTAL_PACKAGE_BUILD:-} ]]; then
    echo "e2e: SKIP: inside a package build, which starts no X server"
    exit 77
fi

PROGRAM=${1:?usage: run-e2e.sh <path to Ovrestal>}
PROGRAM=$(realpath -- "$PROGRAM") || exit 1
[[ -x $PROGRAM ]] || { echo "e2e: no program at $PROGRAM" >&2; exit 1; }
ENTRY=${2:?usage: run-e2e.sh <path to Ovrestal> <desktop entry> <storedform> <form resource>}
ENTRY=$(realpath -- "$ENTRY") || exit 1
# What the window's resource stores (see storedform.h).
STORED=$("${3:?}" "${4:?}") || exit 1

for tool in xclip Xvfb xdotool xwininfo xprop gio import timeout realpath cmp; do
    if ! command -v "$tool" >/dev/null; then
        echo "e2e: SKIP: $tool is not installed" >&2
        exit 77
    fi
done

TMP=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-e2e.XXXXXX") || exit 1
E2E_NAME=e2e
APP_PID=
BUS_PID=
STARTED=$SECONDS
. "$(dirname -- "$0")/common.sh"
STOPPED_AT_END=(APP_PID BUS_PID)

fail() {
    log "FAILED at step: $STEP"
    log "  $*"
    if [[ -n ${DISPLAY:-} ]]; then
        screenshot failure
        log "  keyboard focus: $(xdotool getwindowfocus 2>/dev/null || echo "none (root)")"
        local w
        for w in $( [[ -n $APP_PID ]] && xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
            log "  window $w \"$(xdotool getwindowname "$w")\" $(xdotool getwindowgeometry "$w" | tr -s '\n ' ' ')"
        done
    fi
    for f in "$TMP"/app*.log; do
        [[ -s $f ]] && { log "  output of the program (${f##*/}):"; sed 's/^/    /' "$f"; }
    done
    exit 1
}

# --- the X server -----------------------------------------------------------------

start_xvfb

# The program gets a clean, known environment: no desktop theme (Qt's own file dialog),
# its own home so no settings leak in or out.
mkdir -m 700 "$TMP/home" "$TMP/runtime"
APP_ENV=(env -i PATH="$PATH" HOME="$TMP/home" XDG_CONFIG_HOME="$TMP/home/.config"
    XDG_RUNTIME_DIR="$TMP/runtime" DISPLAY="$DISPLAY" LANG=C.UTF-8 LC_ALL=C.UTF-8
    QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=0 NO_AT_BRIDGE=1)
for name in LD_LIBRARY_PATH QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH ASAN_OPTIONS \
    UBSAN_OPTIONS LSAN_OPTIONS QT_LOGGING_RULES; do
    [[ -n ${!name:-} ]] && APP_ENV+=("$name=${!name}")
done

# --- driving the program ----------------------------------------------------------

MAIN=      # the main window
RUN_NO=0
ARGS=()    # the program's arguments for the next start
FOCUS=1    # 0: the next start may open a window over the main one at once

# Starts the program (optionally through a launcher such as setpriv) and waits for its
# main window, with the keyboard focus in it.
start_app() {
    RUN_NO=$((RUN_NO + 1))
    # In the test's folder, so its dialogs show nothing of the tree it was started from.
    (cd "$TMP" && exec "$@" "${APP_ENV[@]}" "$PROGRAM" "${ARGS[@]}" </dev/null \
        >"$TMP/app$RUN_NO.log" 2>&1) &
    APP_PID=$!
    ARGS=()
    wait_main
}

wait_main() {
    MAIN=$(timeout 15 xdotool search --sync --onlyvisible --name '^Ovrestal$' 2>/dev/null | head -n1)
    [[ -n $MAIN ]] || fail "the window \"Ovrestal\" did not appear within 15 s"
    if ((FOCUS)); then
        poll 10 focused "$MAIN" || fail "the main window did not get the keyboard focus within 10 s"
    fi
    FOCUS=1
}

focused() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }

# The program's visible windows besides the main window, one a line as "<id> <kind>":
# "popup" for override-redirect ones (the file name completion list: it holds a mouse
# and keyboard grab while shown, so a click then is eaten), "window" for the others.
list_windows() {
    local w info
    for w in $(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null); do
        [[ $w == "$MAIN" ]] && continue
        info=$(xwininfo -id "$w" 2>/dev/null) || continue
        if [[ $info == *"Override Redirect State: yes"* ]]; then
            echo "$w popup"
        else
            echo "$w window"
        fi
    done
}

# Waits for exactly one new window of the program, no popup left over, and the focus
# in it; sets NEW.
wait_new_window() {
    local what=$1
    one_new() {
        [[ $(list_windows) =~ ^([0-9]+)\ window$ ]] && NEW=${BASH_REMATCH[1]}
    }
    poll 15 one_new || fail "no $what appeared within 15 s"
    poll 3 focused "$NEW" && return
    # With no window manager the window's focus request can lose against the focus
    # falling back to the root window as the window before it closed; a person clicks
    # the window then (its margin, away from any control).
    log "  (the $what did not take the focus by itself; clicking it)"
    xdotool mousemove --sync --window "$NEW" 4 4 click 1
    poll 5 focused "$NEW" || fail "the $what did not get the keyboard focus"
}

# Waits until the window and every popup of the program are gone.
wait_window_gone() {
    local window=$1 what=$2
    gone() {
        local list
        list=$(list_windows)
        [[ $list != *popup* ]] && ! grep -q "^$window " <<<"$list"
    }
    poll 10 gone || fail "the $what did not close within 10 s"
}

# Clicks at a point of the main window's client area.
click_main() { xdotool mousemove --sync --window "$MAIN" "$1" "$2" click 1; }

# With no window manager nobody hands the focus back when a dialog closes (it falls to
# the root window); a person clicks the window first, on an empty spot of the form.
focus_main() {
    click_main "$EMPTY_X" "$EMPTY_Y"
    poll 5 focused "$MAIN" || fail "the main window did not take the focus when clicked"
}

# Waits for the program to end and checks it ended well.
expect_exit_0() {
    poll 10 exited "$APP_PID" || fail "the program did not end within 10 s"
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=
    ((status == 0)) || fail "the program ended with status $status"
}

# Types a full path into the focused file name box of a file dialog and confirms it,
# with a screenshot of the filled dialog when given a name for it.
enter_file_name() {
    xdotool type --delay 20 -- "$1"
    [[ -n ${2:-} ]] && screenshot "$2"
    xdotool key Return
}

file_has() {
    [[ -f $1 ]] && cmp -s -- "$1" "$2"
}

# Button2 (the save), then Return on the name the save dialog proposes; FILE must then hold
# the bytes of EXPECTED.
save_as_proposed() {
    click_main "$CHANGE_X" "$CHANGE_Y"
    wait_new_window "save dialog"
    DIALOG=$NEW
    xdotool key Return
    wait_window_gone "$DIALOG" "save dialog"
    poll 10 file_has "$1" "$2" || fail "$3:" "$(od -c "$1" | head -n 8)"
}

# The middle of a control, in client coordinates, as the resource places it: "X Y".
stored_middle() {
    local left top width height
    read -r left top width height < <(awk -F'\t' -v name="$1" \
        '$1 == "control" && $2 == name { print $5; exit }' <<<"$STORED")
    echo "$((left + width / 2)) $((top + height / 2))"
}
read -r OPEN_X OPEN_Y < <(stored_middle Button1)
read -r CHANGE_X CHANGE_Y < <(stored_middle Button2)
read -r MEMO_X MEMO_Y < <(stored_middle Memo1)
read -r CLOSE_X CLOSE_Y < <(stored_middle bbClose)
read -r WINDOW_X WINDOW_Y WINDOW_WIDTH WINDOW_HEIGHT < <(awk -F'\t' '$1 == "form" { print $3 }' <<<"$STORED")
EMPTY_X=250 EMPTY_Y=300 # nothing there

# --- 1: window, place and size; Return closes ------------------------------------

step "1: start, window place and size"
start_app
WIDTH=none HEIGHT=none X=none Y=none
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
[[ "${WIDTH}x${HEIGHT}+$X+$Y" == "${WINDOW_WIDTH}x${WINDOW_HEIGHT}+$WINDOW_X+$WINDOW_Y" ]] ||
    fail "window is ${WIDTH}x${HEIGHT} at $X,$Y;" \
        "expected ${WINDOW_WIDTH}x${WINDOW_HEIGHT} at $WINDOW_X,$WINDOW_Y"
screenshot main-window

step "1: Return right after start ends the program"
xdotool key Return
expect_exit_0

step "1: with no XDG_RUNTIME_DIR, the run leaves nothing in the temporary folder"
mkdir "$TMP/tmp1"
APP_ENV_KEPT=("${APP_ENV[@]}")
APP_ENV=("${APP_ENV[@]/#XDG_RUNTIME_DIR=*/TMPDIR=$TMP/tmp1}")
start_app
xdotool key Return
expect_exit_0
APP_ENV=("${APP_ENV_KEPT[@]}")
[[ -z $(find "$TMP/tmp1" -mindepth 1) ]] ||
    fail "the run left in its temporary folder: $(find "$TMP/tmp1" -mindepth 1)"

# --- 2: open through the dialog, save under the name it suggests ----------------

printf 'first line\nsecond line\r\n\xc4\xe0\xed\xed\xfb\xe5 \xf4\xeb\xe5\xea\xf1\xe0\n' >"$TMP/opened.daxo"
printf 'first line\r\nsecond line\r\n\xc4\xe0\xed\xed\xfb\xe5 \xf4\xeb\xe5\xea\xf1\xe0\r\n' >"$TMP/expected2"

step "2: open a file through the open dialog"
start_app
click_main "$OPEN_X" "$OPEN_Y"
wait_new_window "open dialog"
DIALOG=$NEW
enter_file_name "$TMP/opened.daxo" open-dialog
wait_window_gone "$DIALOG" "open dialog"

step "2: save it under the name the save dialog suggests (the file just opened)"
save_as_proposed "$TMP/opened.daxo" "$TMP/expected2" \
    "the file opened and saved again does not hold the text with CR LF breaks"
screenshot after-save

step "2: the Close button ends the program"
click_main "$CLOSE_X" "$CLOSE_Y"
expect_exit_0

# --- 3: open, type at the end, save under a new name, Alt+C ----------------------

printf 'flex 1\nflex 2\n' >"$TMP/source.daxo"
TYPED='typed at the end 42'
printf 'flex 1\r\nflex 2\r\n%s' "$TYPED" >"$TMP/expected3"

step "3: open a file"
start_app
click_main "$OPEN_X" "$OPEN_Y"
wait_new_window "open dialog"
DIALOG=$NEW
enter_file_name "$TMP/source.daxo"
wait_window_gone "$DIALOG" "open dialog"

step "3: type at the end of the text in the editor"
click_main "$MEMO_X" "$MEMO_Y"
xdotool key ctrl+End
xdotool type --delay 20 -- "$TYPED"
screenshot typed

step "3: a selection made with the keys is the X11 selection"
xdotool key ctrl+shift+Left ctrl+shift+Left
primary() { [[ $(xclip -o -selection primary 2>/dev/null) == "end 42" ]]; }
poll 10 primary || fail "the X11 selection holds \"$(xclip -o -selection primary 2>/dev/null)\""
xdotool key ctrl+End

step "3: save under a new name through the save dialog"
click_main "$CHANGE_X" "$CHANGE_Y"
wait_new_window "save dialog"
DIALOG=$NEW
xdotool key ctrl+a
enter_file_name "$TMP/saved.daxo" save-dialog
wait_window_gone "$DIALOG" "save dialog"
poll 10 file_has "$TMP/saved.daxo" "$TMP/expected3" ||
    fail "the saved file does not hold the opened text plus the typed one:" \
        "$( [[ -f $TMP/saved.daxo ]] && od -c "$TMP/saved.daxo" | head -n 8 || echo "no file")"
cmp -s -- "$TMP/source.daxo" <(printf 'flex 1\nflex 2\n') ||
    fail "the opened file was changed, though saved under another name"

step "3: Alt+C ends the program"
focus_main
xdotool key alt+c
expect_exit_0

# --- 4: a file named on the command line ------------------------------------------

printf 'given\nby name\n' >"$TMP/given.daxo"
printf 'given\r\nby name\r\n' >"$TMP/expected4"
printf 'second\n' >"$TMP/second.daxo"

step "4: a file named on the command line opens, Qt takes its own options"
ARGS=(-name ovrestal-e2e given.daxo second.daxo)
start_app
[[ $(xprop -id "$MAIN" WM_CLASS) == *'"ovrestal-e2e", "Ovrestal"'* ]] ||
    fail "Qt did not take its option -name: $(xprop -id "$MAIN" WM_CLASS)"
sleep 0.5
[[ -z $(list_windows) ]] || fail "a window besides the main one appeared: $(list_windows)"

step "4: the save dialog proposes it; saving writes the text it opened"
save_as_proposed "$TMP/given.daxo" "$TMP/expected4" \
    "the file named on the command line, saved again, does not hold its text"
cmp -s -- "$TMP/second.daxo" <(printf 'second\n') || fail "the second file named was changed"
click_main "$CLOSE_X" "$CLOSE_Y"
expect_exit_0

step "4: a name with no file is silent, and the save dialog proposes it"
ARGS=("$TMP/missing.daxo")
start_app
sleep 0.5
[[ -z $(list_windows) ]] || fail "a window besides the main one appeared: $(list_windows)"
click_main "$CHANGE_X" "$CHANGE_Y"
wait_new_window "save dialog"
DIALOG=$NEW
xdotool key Return
wait_window_gone "$DIALOG" "save dialog"
poll 10 file_has "$TMP/missing.daxo" /dev/null || fail "the empty text was not saved under the missing name"
click_main "$CLOSE_X" "$CLOSE_Y"
expect_exit_0

step "4: a name the system refuses, with a final '/', is proposed as given and its save refused"
ARGS=(given.daxo/)
FOCUS=0
start_app
wait_new_window "error box"
BOX=$NEW
xdotool key Return
wait_window_gone "$BOX" "error box"
focus_main
click_main "$CHANGE_X" "$CHANGE_Y"
wait_new_window "save dialog"
DIALOG=$NEW
xdotool key Return
wait_window_gone "$DIALOG" "save dialog"
wait_new_window "error box of the save"
BOX=$NEW
xdotool key Return
wait_window_gone "$BOX" "error box of the save"
cmp -s -- "$TMP/given.daxo" "$TMP/expected4" || fail "the save under given.daxo/ wrote given.daxo"
click_main "$CLOSE_X" "$CLOSE_Y"
expect_exit_0

# --- 5: the desktop entry opens the file it is given ----------------------------

printf 'from the desktop\n' >"$TMP/launched.daxo"
printf 'from the desktop\r\n' >"$TMP/expected5"

step "5: gio launches the desktop entry with a file"
# The entry names the program by name, as installed: found on PATH.
mkdir "$TMP/bin"
ln -s "$PROGRAM" "$TMP/bin/Ovrestal"
(cd "$TMP" && exec "${APP_ENV[@]}" PATH="$TMP/bin:$PATH" gio launch "$ENTRY" "$TMP/launched.daxo" \
    </dev/null >"$TMP/app-gio.log" 2>&1) &
LAUNCHER=$!
wait_main
APP_PID=$(xdotool getwindowpid "$MAIN")
wait "$LAUNCHER" || fail "gio launch failed: $(cat "$TMP/app-gio.log")"
click_main "$CHANGE_X" "$CHANGE_Y"
wait_new_window "save dialog"
DIALOG=$NEW
xdotool key Return
wait_window_gone "$DIALOG" "save dialog"
poll 10 file_has "$TMP/launched.daxo" "$TMP/expected5" ||
    fail "the file given to the desktop entry, saved again, does not hold its text"
click_main "$CLOSE_X" "$CLOSE_Y"
poll 10 exited "$APP_PID" || fail "the program did not end within 10 s"
APP_PID=

# --- 6: the session bus: none started where there is none; one there is used ------

# A private mount namespace where dbus-launch, the D-Bus library's way of starting a bus,
# only notes that it was called: whatever is installed, a bus started shows, and none runs.
mkdir -p "$TMP/bus/upper" "$TMP/bus/work" "$TMP/home6"
printf '#!/bin/sh\necho "$*" >>%q\nexit 1\n' "$TMP/bus/launched" >"$TMP/bus/upper/dbus-launch"
chmod 755 "$TMP/bus/upper/dbus-launch"
BUS_NS=(unshare --mount --propagation private)
[[ $(id -u) == 0 ]] || BUS_NS=(unshare --map-root-user --mount --propagation private)
BUS_NS+=(sh -c 'mount -t overlay -o "lowerdir=/usr/bin,upperdir=$0/upper,workdir=$0/work" \
    overlay /usr/bin && exec "$@"' "$TMP/bus")
# A user but root mounts as root of a user namespace, then is itself again in one more: a
# session bus lets in only its own user, by the number the program says it has.
[[ $(id -u) == 0 ]] || BUS_NS+=(unshare "--map-user=$(id -u)" "--map-group=$(id -g)")
# Only what a bare session under X has: no bus address, and a home that must stay empty.
NO_BUS_ENV=(env -i PATH="$PATH" HOME="$TMP/home6" XDG_RUNTIME_DIR="$TMP/runtime"
    DISPLAY="$DISPLAY" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb)
if ! "${BUS_NS[@]}" sh -c '! /usr/bin/dbus-launch && test -s "$0/launched"' "$TMP/bus" 2>/dev/null; then
    log "SKIP 6: no private mount namespace with an overlay can be made here"
else
    rm -f -- "$TMP/bus/launched"
    step "6: with no session bus the program starts none and writes nothing under HOME"
    APP_ENV_KEPT=("${APP_ENV[@]}")
    APP_ENV=("${NO_BUS_ENV[@]}")
    start_app "${BUS_NS[@]}"
    xdotool key alt+c
    expect_exit_0
    [[ ! -e $TMP/bus/launched ]] || fail "a session bus was started: dbus-launch $(cat "$TMP/bus/launched")"
    [[ -z $(find "$TMP/home6" -mindepth 1) ]] ||
        fail "the program wrote under HOME: $(find "$TMP/home6" -mindepth 1)"

    step "6: with a session bus the screen reader sees the window"
    if ! command -v dbus-daemon >/dev/null || ! command -v gdbus >/dev/null; then
        log "SKIP 6, a session bus: dbus-daemon or gdbus is not installed"
    else
        "${NO_BUS_ENV[@]}" dbus-daemon --session --fork --print-address=3 --print-pid=4 \
            3>"$TMP/bus/address" 4>"$TMP/bus/pid" </dev/null || fail "dbus-daemon did not start"
        BUS_PID=$(cat "$TMP/bus/pid")
        BUS=$(head -n1 "$TMP/bus/address")
        # The desktop's accessibility bus, started on the session bus as a desktop does.
        if ! A11Y=$(gdbus call --address "$BUS" --dest org.a11y.Bus --object-path /org/a11y/bus \
            --method org.a11y.Bus.GetAddress 2>/dev/null); then
            log "SKIP 6, a session bus: no accessibility bus here, at-spi2-core is not installed"
        else
            A11Y=${A11Y#"('"} A11Y=${A11Y%"',)"}
            APP_ENV=("${NO_BUS_ENV[@]}" DBUS_SESSION_BUS_ADDRESS="$BUS" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
            start_app "${BUS_NS[@]}"
            # The applications the registry knows, and the name of each one's first window.
            window_seen() {
                local app root
                for app in $(gdbus call --address "$A11Y" --dest org.a11y.atspi.Registry \
                    --object-path /org/a11y/atspi/accessible/root \
                    --method org.a11y.atspi.Accessible.GetChildren 2>/dev/null | grep -o "':[0-9.]*'"); do
                    app=${app//\'/}
                    root=$(gdbus call --address "$A11Y" --dest "$app" \
                        --object-path /org/a11y/atspi/accessible/root \
                        --method org.a11y.atspi.Accessible.GetChildAtIndex 0 2>/dev/null) || continue
                    [[ $root =~ objectpath\ \'([^\']+)\' ]] || continue
                    [[ $(gdbus call --address "$A11Y" --dest "$app" --object-path "${BASH_REMATCH[1]}" \
                        --method org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name \
                        2>/dev/null) == "(<'Ovrestal'>,)" ]] && return 0
                done
                return 1
            }
            poll 15 window_seen || fail "the screen reader's registry shows no window \"Ovrestal\""
            xdotool key alt+c
            expect_exit_0
            [[ ! -e $TMP/bus/launched ]] || fail "a session bus was started: dbus-launch $(cat "$TMP/bus/launched")"
        fi
        stop_process "$BUS_PID"
        BUS_PID=
    fi
    APP_ENV=("${APP_ENV_KEPT[@]}")
fi

# --- 7: an unreadable file gives the error box -----------------------------------

printf 'secret\n' >"$TMP/locked.daxo"
chmod 000 "$TMP/locked.daxo"
LAUNCH=()
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
    # Root reads through permission bits; without these capabilities it cannot.
    caps=-dac_override,-dac_read_search
    LAUNCH=(setpriv "--inh-caps=$caps" "--bounding-set=$caps")
fi
if "${LAUNCH[@]}" cat -- "$TMP/locked.daxo" >/dev/null 2>&1; then
    log "SKIP 7: a file of mode 000 can be read here, so the fault cannot be staged"
    exit 77
fi

step "7: open an unreadable file"
start_app "${LAUNCH[@]}"
CAPS=$(awk '/^CapEff:/ { print $2 }' "/proc/$APP_PID/status")
# CAP_DAC_OVERRIDE is bit 1, CAP_DAC_READ_SEARCH bit 2.
(((16#$CAPS & 6) == 0)) || fail "the program may read any file (CapEff $CAPS)"
click_main "$OPEN_X" "$OPEN_Y"
wait_new_window "open dialog"
DIALOG=$NEW
enter_file_name "$TMP/locked.daxo"
wait_window_gone "$DIALOG" "open dialog"

step "7: the error box appears"
wait_new_window "error box"
BOX=$NEW
[[ $(xdotool getwindowname "$BOX") == Ovrestal ]] ||
    fail "the error box is titled \"$(xdotool getwindowname "$BOX")\", expected \"Ovrestal\""
screenshot error-box

step "7: Return dismisses the error box, the main window stays"
xdotool key Return
wait_window_gone "$BOX" "error box"
xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null | grep -qx -- "$MAIN" ||
    fail "the main window is gone after the error box"
exited "$APP_PID" && fail "the program ended after the error box"

step "7: Alt+C ends the program"
focus_main
xdotool key alt+c
expect_exit_0

step "7: an unreadable file named on the command line gives the error box"
ARGS=("$TMP/locked.daxo")
FOCUS=0
start_app "${LAUNCH[@]}"
wait_new_window "error box"
BOX=$NEW
[[ $(xdotool getwindowname "$BOX") == Ovrestal ]] ||
    fail "the error box is titled \"$(xdotool getwindowname "$BOX")\", expected \"Ovrestal\""
screenshot error-box-start
xdotool key Return
wait_window_gone "$BOX" "error box"
exited "$APP_PID" && fail "the program ended after the error box"
focus_main
xdotool key alt+c
expect_exit_0

log "passed in $((SECONDS - STARTED)) s"
