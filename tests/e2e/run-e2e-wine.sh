#!/usr/bin/env bash
# End-to-end check of the Windows program: the real Ovrestal.exe runs under wine in its
# own Xvfb and is driven by real keyboard and mouse events from xdotool; what it shows
# is read back from the system by a second Windows program (wineprobe.exe).
#
#   run-e2e-wine.sh WINE-RUN PREFIX Ovrestal.exe wineprobe.exe
#
# WINE-RUN runs a Windows program in a wine prefix (made on first use); PREFIX is this
# test's own. OVRESTAL_E2E_SHOTS=<folder> keeps the screenshots taken on the way.
# Exit status: 0 passed, 1 failed, 77 skipped (the tools are missing).

set -u -o pipefail

if [[ -z ${OVRESTAL_E2E_INNER:-} ]]; then
    # The texts below are UTF-8 whatever the caller's locale (none, under `su -`).
    export OVRESTAL_E2E_INNER=1 LC_ALL=C.UTF-8
    exec timeout --kill-after=10 "${OVRESTAL_E2E_LIMIT:-400}" bash "$0" "$@" </dev/null
fi

RUN=$(realpath -- "${1:?usage: run-e2e-wine.sh WINE-RUN PREFIX Ovrestal.exe wineprobe.exe}")
PREFIX=$(realpath -m -- "${2:?}")
PROGRAM=$(realpath -- "${3:?}")
PROBE=$(realpath -- "${4:?}")

# One run at a time in the prefix: a second one's windows would be seen by this one's probe.
mkdir -p -- "$(dirname -- "$PREFIX")"
exec 8>"$PREFIX.e2e-lock"
flock 8

for tool in Xvfb xdotool wine wineserver import timeout iconv cmp flock; do
    if ! command -v "$tool" >/dev/null; then
        echo "e2e-wine: SKIP: $tool is not installed" >&2
        exit 77
    fi
done

TMP=$(mktemp -d "${TMPDIR:-/tmp}/ovrestal-wine-e2e.XXXXXX") || exit 1
E2E_NAME=e2e-wine
POLL_INTERVAL=0.2
APP_PID=
HOLD_PID=
. "$(dirname -- "$0")/common.sh"
STOPPED_AT_END=(HOLD_PID APP_PID)
# The prefix is this test's own: its wine server and all it runs end here.
at_end() { timeout 20 "$RUN" "$PREFIX" wineserver -k 2>/dev/null; }

fail() {
    log "FAILED at step: $STEP"
    log "  $*"
    if [[ -n ${DISPLAY:-} ]]; then
        screenshot failure
        log "  windows:"
        probe | sed 's/^/    /'
    fi
    [[ -s $TMP/app.log ]] && { log "  output of the program:"; sed 's/^/    /' "$TMP/app.log"; }
    exit 1
}

wine_run() { env DISPLAY="$DISPLAY" LC_ALL=C.UTF-8 "$RUN" "$PREFIX" "$@"; }

# The visible windows titled "Ovrestal" (the form; an error box) and their controls.
probe() { wine_run "$PROBE" list "${1:-Ovrestal}" 2>/dev/null | tr -d '\r'; }

# The text of the name box of a file dialog once it has the focus, so that what is typed
# goes there.
name_box() {
    probe "$1" | awk -F'\t' '($1 == "control" || $1 == "inner") && $2 == "Edit" && $5 ~ /focused/ \
        { print $3; found = 1; exit } END { exit !found }'
}
# Waits for the dialog, then for its name box to hold the focus and `text` ("*": any).
dialog_ready() {
    local title=$1 text=$2 got
    poll 60 dialog_shown "$title" || fail "no dialog \"$title\""
    poll 30 name_box "$title" >/dev/null || fail "the name box of \"$title\" has no focus"
    [[ $text == "*" ]] && return 0
    poll 20 eval '[[ $(name_box "$title") == "$text" ]]' ||
        fail "the name box of \"$title\" holds \"$(name_box "$title")\", not \"$text\""
}

# A field of the first line of the probe's output whose first fields match.
#   field KIND CLASS TEXT N: the N-th field (1-based) of that line
field() {
    probe | awk -F'\t' -v kind="$1" -v cls="$2" -v text="$3" -v n="$4" \
        '$1 == kind && $2 == cls && (text == "*" || $3 == text) { print $n; exit }'
}

# The screen point at the middle of a control of the form.
centre_of() {
    local place client
    place=$(field control "$1" "$2" 4)
    client=$(probe | awk -F'\t' '$1 == "client" { print $2; exit }')
    [[ -n $place && -n $client ]] || return 1
    read -r x y w h <<<"$place"
    read -r cx cy _ <<<"$client"
    echo "$((cx + x + w / 2)) $((cy + y + h / 2))"
}

click_control() {
    local point
    point=$(centre_of "$1" "$2") || fail "no control $1 \"$2\" to click"
    read -r px py <<<"$point"
    xdotool mousemove --sync "$px" "$py" click 1
}

# The text of the focused control of the form.
focused_text() { probe | awk -F'\t' '$1 == "control" && $5 ~ /focused/ { print $2 "|" $3; exit }'; }

dialog_shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
dialog_gone() { ! dialog_shown "$1"; }

# --- the X server and the prefix --------------------------------------------------

start_xvfb

step "preparing the wine prefix"
# No window manager here: wine draws the frames itself, as Windows does.
for value in Decorated Managed; do
    wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1 ||
        fail "could not set up the prefix"
done
# Wine reads the screen's dpi as its session starts (from wine 9 on; Windows at sign-in): the
# session ends here, for the next program to start one at the new dpi.
set_dpi() {
    wine_run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1 || fail "could not set the screen's dpi"
    timeout 20 "$RUN" "$PREFIX" wineserver -k 2>/dev/null
    timeout 20 "$RUN" "$PREFIX" wineserver -w 2>/dev/null
}
set_dpi 96

# --- the files --------------------------------------------------------------------

# Windows-1251 text with CR LF breaks, Cyrillic and the one undefined byte 0x98.
cp1251() { printf '%s' "$1" | iconv -f UTF-8 -t CP1251; }
{
    cp1251 $'Заказ № 7\r\nцена '
    printf '\x98'
    cp1251 $' руб.\r\nконец'
} >"$TMP/order.daxo"
# The last character is not in the code page: it enters, and is written, as "?".
TYPED="Щука ёж 中"
KEPT="Щука ёж ?"
{
    cat "$TMP/order.daxo"
    cp1251 " $KEPT"
} >"$TMP/expected.daxo"
WIN_TMP="Z:${TMP//\//\\}"
ORDER="$WIN_TMP\\order.daxo"
SHOWN=$'Заказ № 7\\r\\nцена \u0098 руб.\\r\\nконец'

# --- start-up ---------------------------------------------------------------------

step "starting Ovrestal.exe"
wine_run "$PROGRAM" >"$TMP/app.log" 2>&1 &
APP_PID=$!
form_up() { [[ -n $(field window OvrestalForm Ovrestal 4) ]]; }
poll 120 form_up || fail "no window titled Ovrestal within 120 s"
screenshot started

step "the window: title, outer place and size as stored"
[[ $(field window OvrestalForm Ovrestal 4) == "192 114 513 403" ]] ||
    fail "window at $(field window OvrestalForm Ovrestal 4)"

step "the controls: classes, texts and places as stored, the focus on the close button"
expect_control() {
    local got
    got=$(field control "$1" "$2" 4)
    [[ $got == "$3" ]] || fail "$1 \"$2\" at \"$got\", not \"$3\""
}
expect_control Button "&Close" "408 328 75 25"
expect_control Button "Открыть Daxo" "360 120 123 25"
expect_control Edit "" "8 112 321 97"
expect_control Button "Изменить данные" "64 240 129 25"
label=$(field control Static "Введите новые данные о флексе:" 4)
[[ $label == "16 56 "* ]] || fail "the label at \"$label\""
read -r _ _ first_width _ <<<"$label"
poll 10 eval '[[ $(focused_text) == "Button|&Close" ]]' || fail "focus on $(focused_text)"

step "Tab goes through the controls in the stored order and back"
for expected in "Button|Открыть Daxo" "Edit|" "Button|Изменить данные" "Button|&Close"; do
    xdotool key Tab
    poll 10 eval '[[ $(focused_text) == "$expected" ]]' ||
        fail "after Tab the focus is on $(focused_text), not $expected"
done

# --- open ---------------------------------------------------------------------------

step "open through the system's dialog: $ORDER"
click_control Button "Открыть Daxo"
dialog_ready Open ""
screenshot open-dialog
xdotool type --delay 30 -- "$ORDER"
poll 20 eval '[[ $(name_box Open) == "$ORDER" ]]' ||
    fail "the name box holds \"$(name_box Open)\""
xdotool key Return
poll 30 dialog_gone Open || fail "the open dialog stayed"
poll 20 eval '[[ $(field control Edit "*" 3) == "$SHOWN" ]]' ||
    fail "the editor shows \"$(field control Edit "*" 3)\""

step "type Cyrillic at the end of the text"
click_control Edit "*"
xdotool key ctrl+End
# One character at a time, each seen in the editor before the next: a character xdotool
# types by remapping a key reaches wine only once wine has read the new key map, and on a
# busy machine wine may read it after xdotool has put the old one back, so that the key
# comes as none: typed again while the editor still shows the text before it.
typed=""
for ((i = 0; i < ${#TYPED} + 1; i++)); do
    ch=" $TYPED"
    ch=${ch:i:1}
    kept=" $KEPT"
    before=$SHOWN$typed
    typed+=${kept:i:1}
    for attempt in 1 2 3; do
        xdotool type --delay 150 -- "$ch"
        poll 20 eval '[[ $(field control Edit "*" 3) == "$SHOWN$typed" ]]' && break
        [[ $attempt -lt 3 && $(field control Edit "*" 3) == "$before" ]] ||
            fail "after typing \"$ch\" the editor shows \"$(field control Edit "*" 3)\""
        log "  \"$ch\" came as no key: typed again"
    done
done
screenshot typed
step "Escape in the editor changes nothing and closes nothing"
xdotool key Escape
sleep 0.5 # a close would come at once; the checks below poll as well
[[ -n $(field window OvrestalForm Ovrestal 4) ]] || fail "Escape closed the window"
[[ $(field control Edit "*" 3) == "$SHOWN$typed" ]] || fail "Escape changed the text"

# --- save ---------------------------------------------------------------------------

step "save: the save dialog proposes the opened name; the bytes written are the text"
click_control Button "Изменить данные"
dialog_ready "Save As" order.daxo
poll 20 eval '[[ -n $(field control Static "Преобразования завершены!" 4) ]]' ||
    fail "the label does not show the completion message"
read -r lx ly lw _ <<<"$(field control Static "Преобразования завершены!" 4)"
[[ "$lx $ly" == "16 56" ]] && ((lw > 0 && lw != first_width)) ||
    fail "the label is not sized to its new text: $lx $ly $lw (was $first_width wide)"
screenshot save-dialog
xdotool key Return
poll 30 dialog_gone "Save As" || fail "the save dialog stayed"
written_as_expected() { cmp -s "$TMP/order.daxo" "$TMP/expected.daxo"; }
poll 20 written_as_expected ||
    fail "the file holds $(od -An -tx1 "$TMP/order.daxo" | tr -s ' \n' ' ')"

# --- an error box -------------------------------------------------------------------

step "open a file another program holds for writing: the error box"
touch "$TMP/holding"
wine_run "$PROBE" hold "$ORDER" "$WIN_TMP\\holding" >"$TMP/hold.log" 2>&1 &
HOLD_PID=$!
poll 60 grep -q held "$TMP/hold.log" || fail "the file could not be held open"
click_control Button "Открыть Daxo"
dialog_ready Open order.daxo # the last opened name, proposed
xdotool key Return
error_text() { probe | awk -F'\t' '$1 == "control" && $3 ~ /^Cannot open file/ { print $3; exit }'; }
poll 60 eval '[[ -n $(error_text) ]]' || fail "no error box"
screenshot error-box
message=$(error_text)
log "  the box says: $message"
[[ $message == "Cannot open file \"$ORDER\". "*. ]] ||
    fail "the error box says \"$message\""
probe | grep -q $'^window\t#32770\tOvrestal\t' || fail "the error box's caption is not Ovrestal"
xdotool key Return
poll 30 eval '[[ -z $(error_text) ]]' || fail "the error box stayed"
[[ $(field control Edit "*" 3) == "$SHOWN $KEPT" ]] || fail "the editor lost its text"
rm -f -- "$TMP/holding"
poll 30 grep -q released "$TMP/hold.log" || fail "the file was not let go"
wait "$HOLD_PID"
HOLD_PID=

# --- smaller than its controls ----------------------------------------------------

step "made smaller by its frame's corner: scroll bars, and no control moves or grows"
shrunk() { [[ $(probe | awk -F'\t' '$1 == "client" { print $3; exit }') == "hscroll vscroll" ]]; }
# A drag the busy system may take in late is done again, from wherever the corner now is.
for attempt in 1 2 3; do
    read -r wx wy ww wh <<<"$(field window OvrestalForm Ovrestal 4)"
    xdotool mousemove --sync $((wx + ww - 2)) $((wy + wh - 2)) mousedown 1
    for ((i = 1; i <= 10; i++)); do
        xdotool mousemove --sync $((wx + ww - 2 - i * 18)) $((wy + wh - 2 - i * 10))
        sleep 0.05
    done
    xdotool mouseup 1
    poll 10 shrunk && break
done
shrunk || fail "no scroll bars: $(probe | grep '^client')"
expect_control Button "Открыть Daxo" "360 120 123 25"
expect_control Edit "*" "8 112 321 97"
screenshot smaller
step "a click on the vertical bar's arrow scrolls the controls up"
read -r cx cy cw ch <<<"$(probe | awk -F'\t' '$1 == "client" { print $2; exit }')"
xdotool mousemove --sync $((cx + cw + 8)) $((cy + ch - 8)) click 1
scrolled() { [[ $(field control Edit "*" 4) == "8 "[0-9]*" 321 97" && $(field control Edit "*" 4) != "8 112 321 97" ]]; }
poll 20 scrolled || fail "the editor at $(field control Edit "*" 4) after the scroll"

# --- close --------------------------------------------------------------------------

step "Alt+C closes the program"
xdotool key alt+c
ended() { ! kill -0 "$APP_PID" 2>/dev/null; }
poll 30 ended || fail "the program did not end"
APP_PID=

# --- another dpi ------------------------------------------------------------------

step "at 144 dpi, with the file named on the command line: scaled from 96 dpi, the file open"
set_dpi 144
wine_run "$PROGRAM" "$ORDER" >"$TMP/app.log" 2>&1 &
APP_PID=$!
poll 120 form_up || fail "no window titled Ovrestal within 120 s"
poll 20 eval '[[ $(field control Edit "*" 3) == "$SHOWN $KEPT" ]]' ||
    fail "the editor shows \"$(field control Edit "*" 3)\""
[[ $(field window OvrestalForm Ovrestal 4) == "288 171 770 605" ]] ||
    fail "window at $(field window OvrestalForm Ovrestal 4)"
expect_control Button "&Close" "612 492 113 38"
expect_control Edit "*" "12 168 482 146"
label=$(field control Static "Введите новые данные о флексе:" 4)
read -r _ _ lw lh <<<"$label"
((lh >= 30)) || fail "the label's font is not scaled: $label"
screenshot dpi144

step "Space presses the focused button; Cancel in its dialog changes nothing"
poll 10 eval '[[ $(focused_text) == "Button|&Close" ]]' || fail "focus on $(focused_text)"
xdotool key Tab
poll 10 eval '[[ $(focused_text) == "Button|Открыть Daxo" ]]' || fail "focus on $(focused_text)"
xdotool key space
dialog_ready Open order.daxo # the name given on the command line, proposed
xdotool key Escape
poll 30 dialog_gone Open || fail "the open dialog stayed"
[[ $(field control Edit "*" 3) == "$SHOWN $KEPT" ]] || fail "Cancel changed the text"
step "C on a focused button presses the close button"
poll 10 eval '[[ $(focused_text) == "Button|Открыть Daxo" ]]' || fail "focus on $(focused_text)"
xdotool key c
poll 30 ended || fail "the program did not end"
APP_PID=
set_dpi 96

step "Return right after start presses the focused close button"
wine_run "$PROGRAM" >"$TMP/app.log" 2>&1 &
APP_PID=$!
poll 120 form_up || fail "no window titled Ovrestal within 120 s"
poll 10 eval '[[ $(focused_text) == "Button|&Close" ]]' || fail "focus on $(focused_text)"
xdotool key Return
poll 30 ended || fail "the program did not end"
APP_PID=
log "passed"
