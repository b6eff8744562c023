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

# What the program's form stores of its controls (see wineprobe stored), read once the
# prefix is up: one field of the control of that name.
stored_field() {
    awk -F'\t' -v name="$1" -v n="$2" '$1 == "control" && $2 == name { print $n; exit }' "$TMP/stored"
}
# The window class the program makes a control class of.
window_class() {
    case $1 in
    TLabel) echo Static ;;
    TMemo) echo TMemo ;; # the memo is a window of the program's own class
    TButton | TBitBtn) echo Button ;;
    *) fail "no window class known for the control class $1" ;;
    esac
}
# The controls as "window class|text", in their stored tab order.
stored_tab_order() {
    local class text
    awk -F'\t' '$1 == "control" && $6 != "-" { print $6 "\t" $3 "\t" $4 }' "$TMP/stored" |
        sort -n | while IFS=$'\t' read -r _ class text; do echo "$(window_class "$class")|$text"; done
}
# A place "left top width height" at a dpi other than 96, as the system scales it.
scaled() {
    local dpi=$1 value out=()
    for value in $2; do out+=($(((value * dpi + 48) / 96))); done
    echo "${out[*]}"
}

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

step "the form Ovrestal.exe is built from"
wine_run "$PROBE" stored "$PROGRAM" 2>/dev/null | tr -d '\r' >"$TMP/stored"
IFS=$'\t' read -r _ TITLE WINDOW_PLACE < <(grep '^form' "$TMP/stored")
OPEN=$(stored_field Button1 4) CHANGE=$(stored_field Button2 4) PROMPT=$(stored_field Label1 4)
[[ $TITLE == Ovrestal && -n $OPEN && -n $CHANGE && -n $PROMPT ]] ||
    fail "the probe read no form from the program: $(cat "$TMP/stored")"

step "starting Ovrestal.exe"
wine_run "$PROGRAM" >"$TMP/app.log" 2>&1 &
APP_PID=$!
form_up() { [[ -n $(field window OvrestalForm Ovrestal 4) ]]; }
poll 120 form_up || fail "no window titled Ovrestal within 120 s"
screenshot started

step "the window: title, outer place and size as stored"
[[ $(field window OvrestalForm Ovrestal 4) == "$WINDOW_PLACE" ]] ||
    fail "window at $(field window OvrestalForm Ovrestal 4)"

step "the controls: classes, texts and places as stored, the focus on the first in the tab order"
expect_control() {
    local got
    got=$(field control "$1" "$2" 4)
    [[ $got == "$3" ]] || fail "$1 \"$2\" at \"$got\", not \"$3\""
}
# (Split at a separator that is not white space, which read would run together: the
# memo's text is empty.)
grep '^control' "$TMP/stored" | tr '\t' '\037' | while IFS=$'\037' read -r _ name class text place _; do
    class=$(window_class "$class")
    if [[ $class == Static ]]; then # sized to its text
        got=$(field control Static "$text" 4)
        [[ $got == "${place% * *}"* ]] || fail "$name at \"$got\", not at \"${place% * *}\""
    else
        expect_control "$class" "$text" "$place"
    fi
done || exit 1
read -r _ _ first_width _ <<<"$(field control Static "$PROMPT" 4)"
mapfile -t TAB_ORDER < <(stored_tab_order)
poll 10 eval '[[ $(focused_text) == "${TAB_ORDER[0]}" ]]' || fail "focus on $(focused_text)"

step "Tab goes through the controls in the stored order and back"
for expected in "${TAB_ORDER[@]:1}" "${TAB_ORDER[0]}"; do
    xdotool key Tab
    poll 10 eval '[[ $(focused_text) == "$expected" ]]' ||
        fail "after Tab the focus is on $(focused_text), not $expected"
done

# --- open ---------------------------------------------------------------------------

step "open through the system's dialog: $ORDER"
click_control Button "$OPEN"
dialog_ready Open ""
screenshot open-dialog
xdotool type --delay 30 -- "$ORDER"
poll 20 eval '[[ $(name_box Open) == "$ORDER" ]]' ||
    fail "the name box holds \"$(name_box Open)\""
xdotool key Return
poll 30 dialog_gone Open || fail "the open dialog stayed"
poll 20 eval '[[ $(field control TMemo "*" 3) == "$SHOWN" ]]' ||
    fail "the editor shows \"$(field control TMemo "*" 3)\""

step "type Cyrillic at the end of the text"
click_control TMemo "*"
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
        poll 20 eval '[[ $(field control TMemo "*" 3) == "$SHOWN$typed" ]]' && break
        [[ $attempt -lt 3 && $(field control TMemo "*" 3) == "$before" ]] ||
            fail "after typing \"$ch\" the editor shows \"$(field control TMemo "*" 3)\""
        log "  \"$ch\" came as no key: typed again"
    done
done
screenshot typed
step "Escape in the editor changes nothing and closes nothing"
xdotool key Escape
sleep 0.5 # a close would come at once; the checks below poll as well
[[ -n $(field window OvrestalForm Ovrestal 4) ]] || fail "Escape closed the window"
[[ $(field control TMemo "*" 3) == "$SHOWN$typed" ]] || fail "Escape changed the text"

step "Shift+Left selects, Ctrl+Z undoes the typing as one step, Ctrl+Y redoes it"
# What another program asks of the memo as of an edit control: one answer a line.
asked() { wine_run "$PROBE" edit Ovrestal "$@" 2>/dev/null | tr -d '\r'; }
answer() { asked | awk -F'\t' -v what="$1" '$1 == what { print $2; exit }'; }
end=$(answer sel | cut -d" " -f2) # the caret, at the end
xdotool key shift+Left shift+Left shift+Left
poll 20 eval '[[ $(answer sel) == "$((end - 3)) $end" ]]' || fail "selected $(answer sel), not the last 3"
xdotool key ctrl+z
poll 20 eval '[[ $(answer text) == "$SHOWN" ]]' || fail "after Ctrl+Z the editor shows \"$(answer text)\""
[[ $(answer modify) == 0 ]] || fail "the text undone to the opened one still reads as modified"
xdotool key ctrl+y
poll 20 eval '[[ $(answer text) == "$SHOWN$typed" ]]' || fail "after Ctrl+Y the editor shows \"$(answer text)\""
[[ $(answer sel) == "$end $end" && $(answer modify) == 1 && $(answer canundo) == 1 ]] ||
    fail "after Ctrl+Y: $(asked | grep -E '^(sel|modify|canundo)' | tr '\n\t' '  ')"

# --- save ---------------------------------------------------------------------------

step "save: the save dialog proposes the opened name; the bytes written are the text"
click_control Button "$CHANGE"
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
click_control Button "$OPEN"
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
[[ $(field control TMemo "*" 3) == "$SHOWN $KEPT" ]] || fail "the editor lost its text"
rm -f -- "$TMP/holding"
poll 30 grep -q released "$TMP/hold.log" || fail "the file was not let go"
wait "$HOLD_PID"
HOLD_PID=

# --- what another program asks of the memo ------------------------------------------

step "an edit control's messages from a second program: rows, selection, replace, undo"
# The rows as shown (the lines here are short: one row each), each with its start, length
# and text; past the last row, -1.
rows=$(asked | awk -F'\t' '$1 == "line" { print $2 "|" $3 "|" $4 "|" $5 "|" $6 }')
[[ $rows == $'0|0|9|0|Заказ № 7\n1|11|11|1|цена \u0098 руб.\n2|24|15|2|конец Щука ёж ?' ]] ||
    fail "the rows: $rows"
[[ $(answer lines) == 3 && $(answer past) == -1 ]] || fail "$(asked | grep -E '^(lines|past)')"
[[ $(answer modify) == 0 ]] || fail "a saved text reads as modified"
asked setsel 0 5 replacesel "Счёт" >/dev/null
[[ $(answer text) == "Счёт № 7"* && $(answer sel) == "4 4" && $(answer modify) == 1 ]] ||
    fail "after EM_SETSEL and EM_REPLACESEL: $(asked | head -4 | tr '\n\t' '  ')"
[[ $(asked undo | awk -F'\t' '$1 == "undo" { print $2 }') == 1 ]] || fail "EM_UNDO failed"
[[ $(answer text) == "$SHOWN $KEPT" ]] || fail "EM_UNDO left \"$(answer text)\""
# What a screen reader gets through MSAA: editable text (ROLE_SYSTEM_TEXT, 42) named by
# its label, the text its value, focusable (0x100000) and, with the focus, focused (0x4).
click_control TMemo "*"
[[ $(answer "accessible role") == 42 ]] || fail "the accessible role is $(answer "accessible role")"
[[ $(answer "accessible name") == "Преобразования завершены!" ]] ||
    fail "the accessible name is \"$(answer "accessible name")\""
[[ $(answer "accessible value") == "$SHOWN $KEPT" ]] ||
    fail "the accessible value is \"$(answer "accessible value")\""
[[ $(answer "accessible state") == 0x100004 ]] ||
    fail "the accessible states are $(answer "accessible state")"
[[ $(asked setreadonly 1 | awk -F'\t' '$1 == "readonly" { print $2 }') == 1 ]] ||
    fail "EM_SETREADONLY did not make it read-only"
[[ $(answer "accessible state") == 0x100044 ]] ||
    fail "read-only, the accessible states are $(answer "accessible state")"
click_control TMemo "*"
xdotool type --delay 100 -- "x"
sleep 0.5
[[ $(answer text) == "$SHOWN $KEPT" ]] || fail "a read-only memo took a key"
asked setreadonly 0 setmodify 0 >/dev/null

step "UI Automation from a second program: an edit, named by its label, focused, its text"
# What wine's client reaches: wine 8 makes no IUIAutomation and has none of the patterns'
# functions, so its flat client (UiaNodeFromHandle, UiaGetPropertyValue) asks the properties,
# and the pattern properties only where it has them (E_NOTIMPL, 0x80004001, where not). A
# client with IUIAutomation asks the Value and Text patterns too, where it has them (wine 10's
# has neither). The patterns themselves are tested in the program's own window
# (test_win32_uia).
click_control TMemo "*"
xdotool key ctrl+End shift+Left
UIA=$(wine_run "$PROBE" uia Ovrestal 2>/dev/null | tr -d '\r')
log "  the client: $(awk -F'\t' '$1 == "uia client" { print $2 }' <<<"$UIA")"
told() { awk -F'\t' -v what="$1" '$1 == what { print $2; exit }' <<<"$UIA"; }
# The text, or wine's "not implemented" where its client does not have the property.
text_or_unreached() {
    [[ $(told "$1") == "$2" ]] && return 0
    [[ $(told "$1") == "none 0x80004001" ]] && log "  $1: not reached by this wine's client"
}
[[ $(told "uia element") == ok ]] || fail "no UI Automation element: $UIA"
# UIA_EditControlTypeId 50004; the label's caption; focusable and, clicked, focused.
[[ $(told "uia control type") == 50004 && $(told "uia name") == "Преобразования завершены!" &&
    $(told "uia keyboard focusable") == 1 && $(told "uia keyboard focus") == 1 &&
    $(told "uia password") == 0 ]] || fail "the element's properties: $UIA"
text_or_unreached "uia value" "$SHOWN $KEPT" && text_or_unreached "uia read-only" 0 &&
    text_or_unreached "uia value available" 1 && text_or_unreached "uia text available" 1 ||
    fail "the element's Value: $UIA"
if [[ $(told "uia client") == IUIAutomation ]]; then
    text_or_unreached "uia value pattern" "$SHOWN $KEPT" || fail "the Value pattern: $UIA"
    if [[ $(told "uia text pattern") == "none 0x80004001" ]]; then
        log "  uia text pattern: not reached by this wine's client"
    else
        [[ $(told "uia text pattern") == ok && $(told "uia document") == "$SHOWN $KEPT" &&
            $(told "uia selection") == "?" && $(told "uia word") == "Заказ " &&
            $(told "uia next word") == "№"* && $(told "uia line") == "Заказ № 7\r\n" &&
            $(told "uia next line") == "цена "* ]] || fail "the Text pattern: $UIA"
    fi
fi

step "the memo's context menu is the system's edit menu: Select All takes the whole text"
xdotool key ctrl+End
end=$(answer sel | cut -d" " -f2)
point=$(centre_of TMemo "*") || fail "no memo to click"
read -r px py <<<"$point"
xdotool mousemove --sync "$px" "$py" click 3
sleep 1 # the menu opens
xdotool key a # its "Select &All"
poll 20 eval '[[ $(answer sel) == "0 $end" ]]' ||
    fail "after the menu's Select All the selection is $(answer sel), not 0 $end"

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
expect_control Button "$OPEN" "$(stored_field Button1 5)"
expect_control TMemo "*" "$(stored_field Memo1 5)"
screenshot smaller
step "a click on the vertical bar's arrow scrolls the controls up"
read -r cx cy cw ch <<<"$(probe | awk -F'\t' '$1 == "client" { print $2; exit }')"
xdotool mousemove --sync $((cx + cw + 8)) $((cy + ch - 8)) click 1
scrolled() { [[ $(field control TMemo "*" 4) == "8 "[0-9]*" 321 97" && $(field control TMemo "*" 4) != "8 112 321 97" ]]; }
poll 20 scrolled || fail "the editor at $(field control TMemo "*" 4) after the scroll"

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
poll 20 eval '[[ $(field control TMemo "*" 3) == "$SHOWN $KEPT" ]]' ||
    fail "the editor shows \"$(field control TMemo "*" 3)\""
[[ $(field window OvrestalForm Ovrestal 4) == "$(scaled 144 "$WINDOW_PLACE")" ]] ||
    fail "window at $(field window OvrestalForm Ovrestal 4)"
expect_control Button "$(stored_field bbClose 4)" "$(scaled 144 "$(stored_field bbClose 5)")"
expect_control TMemo "*" "$(scaled 144 "$(stored_field Memo1 5)")"
label=$(field control Static "$PROMPT" 4)
read -r _ _ lw lh <<<"$label"
((lh >= 30)) || fail "the label's font is not scaled: $label"
screenshot dpi144

step "Space presses the focused button; Cancel in its dialog changes nothing"
poll 10 eval '[[ $(focused_text) == "${TAB_ORDER[0]}" ]]' || fail "focus on $(focused_text)"
xdotool key Tab
poll 10 eval '[[ $(focused_text) == "${TAB_ORDER[1]}" ]]' || fail "focus on $(focused_text)"
xdotool key space
dialog_ready Open order.daxo # the name given on the command line, proposed
xdotool key Escape
poll 30 dialog_gone Open || fail "the open dialog stayed"
[[ $(field control TMemo "*" 3) == "$SHOWN $KEPT" ]] || fail "Cancel changed the text"
step "C on a focused button presses the close button"
poll 10 eval '[[ $(focused_text) == "${TAB_ORDER[1]}" ]]' || fail "focus on $(focused_text)"
xdotool key c
poll 30 ended || fail "the program did not end"
APP_PID=
set_dpi 96

step "a name ending in '\\' is refused; the save dialog opens on it with no name, and writes nothing"
cp -- "$TMP/order.daxo" "$TMP/before.daxo"
wine_run "$PROGRAM" "$ORDER\\" >"$TMP/app.log" 2>&1 &
APP_PID=$!
poll 120 form_up || fail "no window titled Ovrestal within 120 s"
poll 60 eval '[[ -n $(error_text) ]]' || fail "no error box"
[[ $(error_text) == "Cannot open file \"$ORDER\\\". "*. ]] || fail "the error box says \"$(error_text)\""
xdotool key Return
poll 30 eval '[[ -z $(error_text) ]]' || fail "the error box stayed"
click_control Button "$CHANGE"
poll 60 dialog_shown "Save As" || fail "no dialog \"Save As\""
screenshot save-dialog-folder-name
xdotool key Return
sleep 1
xdotool key Escape
poll 30 dialog_gone "Save As" || fail "the save dialog stayed"
cmp -s -- "$TMP/order.daxo" "$TMP/before.daxo" || fail "the save under $ORDER\\ wrote $ORDER"
xdotool key alt+c
poll 30 ended || fail "the program did not end"
APP_PID=

step "Return right after start presses the focused close button"
wine_run "$PROGRAM" >"$TMP/app.log" 2>&1 &
APP_PID=$!
poll 120 form_up || fail "no window titled Ovrestal within 120 s"
poll 10 eval '[[ $(focused_text) == "${TAB_ORDER[0]}" ]]' || fail "focus on $(focused_text)"
xdotool key Return
poll 30 ended || fail "the program did not end"
APP_PID=
log "passed"
