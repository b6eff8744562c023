#!/usr/bin/env bash
# Takes docs/screenshot-windows.png: the Windows program under wine, in an X server of its
# own with no window manager, a sample DAXO file named on its command line. Wine draws the
# window's frame itself, its caption buttons in its Marlett font (fonts-wine).
# Usage: docs/screenshot-windows.sh [path/to/Ovrestal.exe]   (without a path it builds it)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
output=$top/docs/screenshot-windows.png

if [ $# -ge 1 ]; then
    program=$(realpath "$1")
else
    bash "$top/scripts/deps.sh" windows
    (cd "$top" && cmake --preset windows-x64 >/dev/null &&
        cmake --build --preset windows-x64 --target Ovrestal)
    program=$top/build-windows-x64/src/Ovrestal.exe
fi
[ -f "$program" ] || { echo "no program at $program" >&2; exit 1; }
[ -f /usr/share/wine/fonts/marlett.ttf ] ||
    { echo "wine's Marlett font is missing (fonts-wine): the caption buttons would show letters" >&2; exit 1; }

# The prefix's wine processes go before the X server they draw on.
before_cleanup() { timeout 20 bash "$top/cmake/wine-run.sh" "$work/prefix" wineserver -k 2>/dev/null || true; }
# shellcheck source=docs/screenshot-common.sh
source "$top/docs/screenshot-common.sh"

# Wine draws the frame itself, as Windows does; its caption buttons are glyphs of Marlett,
# which Debian's wine does not find where fonts-wine puts it, but does in the prefix's
# Fonts folder.
run=(env LC_ALL=C.UTF-8 bash "$top/cmake/wine-run.sh" "$work/prefix")
for value in Decorated Managed; do
    "${run[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /d N /f >/dev/null 2>&1
done
cp /usr/share/wine/fonts/marlett.ttf "$work/prefix/drive_c/windows/Fonts/"
"${run[@]}" "$program" "Z:${sample//\//\\}" \
    >"$work/program.log" 2>&1 &
pids+=($!)
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Ovrestal$' | head -n 1)
[ -n "$window" ] || { cat "$work/program.log" >&2; echo "the window did not appear" >&2; exit 1; }
# Active, as a window just started is on Windows: a click on a bare part of it.
xdotool mousemove --window "$window" 250 330 click 1
sleep 2

import -window "$window" "$output"
echo "wrote $output"
