#!/usr/bin/env bash
# Takes docs/screenshot.png: the window with a sample DAXO file opened through the real dialog.
# Usage: docs/screenshot.sh [path/to/Ovrestal]   (without a path it builds the program first)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
output=$top/docs/screenshot.png

if [ $# -ge 1 ]; then
    program=$(realpath "$1")
else
    bash "$top/scripts/deps.sh" build test
    (cd "$top" && cmake --preset release >/dev/null &&
        cmake --build --preset release --target Ovrestal)
    program=$top/build-release/src/Ovrestal
fi
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }

# shellcheck source=docs/screenshot-common.sh
source "$top/docs/screenshot-common.sh"

env -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 "$program" >"$work/program.log" 2>&1 &
pids+=($!)
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Ovrestal$' | head -n 1)
[ -n "$window" ] || { cat "$work/program.log" >&2; echo "the window did not appear" >&2; exit 1; }
sleep 0.5

# "Открыть Daxo", by the middle of the button in the window's client area.
xdotool mousemove --window "$window" 421 132 click 1
dialog=
for _ in $(seq 100); do
    dialog=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx "$window" | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || { echo "the open dialog did not appear" >&2; exit 1; }
sleep 0.5

# The name box has the focus when the dialog opens.
xdotool type --delay 20 "$sample"
sleep 0.3
xdotool key Return
for _ in $(seq 50); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$dialog" || break
    sleep 0.1
done
# The name box's completer may take the first Return for itself.
if xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$dialog"; then
    xdotool key Return
    sleep 1
fi
sleep 1

import -window "$window" "$output"
echo "wrote $output"
