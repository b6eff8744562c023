#!/usr/bin/env bash
# Runs a Windows test that makes windows in an X server of its own (Xvfb, on a display
# number it picks itself), ended with the test.
#   with-display.sh WINE-RUN PREFIX PROGRAM [ARGUMENT...]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
folder=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$folder"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$folder/display" ] && break
    sleep 0.1
done
[ -s "$folder/display" ] || { echo "Xvfb did not start"; exit 1; }
DISPLAY=:$(head -n 1 "$folder/display") "$@"
