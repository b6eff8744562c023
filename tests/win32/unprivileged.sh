#!/usr/bin/env bash
# Runs a Windows test as root without the rights that override permissions, in a copy of
# the wine prefix whose wine server (which opens files for its programs) starts without
# them too. The test finds a folder it may not add files to, holding a file it may write,
# in OVRESTAL_LOCKED_FOLDER.
#   unprivileged.sh WINE-RUN PREFIX PROGRAM [ARGUMENT...]
set -euo pipefail
run=$1 prefix=$2
shift 2
[ "$(id -u)" -eq 0 ] || { echo "SKIP: run as root, whose overriding rights it drops"; exit 77; }
"$run" "$prefix" cmd.exe /c exit
# Beside the prefix, whose system folder the copy hard-links: /tmp may be another file system.
work=$(mktemp -d "$prefix-copy.XXXXXX")
cleanup() {
    "$run" "$work/prefix" wineserver -k 2>/dev/null || true
    chmod -R u+w "$work"
    rm -rf "$work"
}
trap cleanup EXIT
bash "$(dirname "$0")/copy-prefix.sh" "$prefix" "$work/prefix"
mkdir "$work/locked"
printf 'old text\r\n' >"$work/locked/order.daxo"
chmod 0666 "$work/locked/order.daxo"
chmod 0555 "$work/locked"
OVRESTAL_LOCKED_FOLDER="Z:${work//\//\\}\\locked" \
    setpriv --bounding-set=-dac_override,-dac_read_search,-fowner "$run" "$work/prefix" "$@"
