#!/usr/bin/env bash
# Runs a Windows test that makes windows in an X server of its own (Xvfb, on a display
# number it picks itself), ended with the test.
#   with-display.sh WINE-RUN PREFIX PROGRAM [ARGUMENT...]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
source "$(dirname "$0")/../../scripts/xvfb.sh"
folder=$(mktemp -d)
cleanup() {
    xvfb_stop
    rm -rf "$folder"
}
trap cleanup EXIT
xvfb_start "$folder"
"$@"
